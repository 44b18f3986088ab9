// Writes what this process's Windows version makes of the shell icon queries:
// a line "v0 v1 v2 v3 width height" with IsWindowsVersionAtLeast(0..3) as 0 or
// 1 and the size of the large folder icon, then that icon's ARGB pixels, top
// row first. Run under a second file name, Wine can give it another version.
//   tool_ShellIconBitmap.exe <output file>
#include <windows.h>

#include <string>

#include "contextmenu/GdiplusUse.h"
#include "contextmenu/PlaceholderIcon.h"

namespace {

std::string Report() {
    std::string report;
    for (DWORD minor = 0; minor < 4; ++minor) report += IsWindowsVersionAtLeast(minor) ? "1 " : "0 ";
    const BitmapPtr folder(GetShellIconBitmap(L"C:\\Data\\Photos.qmx2fldr", true, true));
    const ScopedBitmapLock pixels(folder.get(), Gdiplus::ImageLockModeRead, PixelFormat32bppARGB);
    if (!pixels.locked()) return report + "0 0\n";
    const Gdiplus::BitmapData& data = pixels.data();
    report += std::to_string(data.Width) + " " + std::to_string(data.Height) + "\n";
    for (UINT y = 0; y < data.Height; ++y) {
        report.append(static_cast<const char*>(data.Scan0) + ptrdiff_t(y) * data.Stride, size_t(data.Width) * 4);
    }
    return report;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    AcquireGdiplus();
    const std::string report = Report();
    ReleaseGdiplus();
    HANDLE file = CreateFileA(argv[1], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 3;
    DWORD written = 0;
    const BOOL ok = WriteFile(file, report.data(), DWORD(report.size()), &written, nullptr);
    CloseHandle(file);
    return ok && written == report.size() ? 0 : 4;
}
