// The shell's icons behind the placeholder icons, in both Windows-version
// branches: this prefix reports 6.1; a copy of the tool under another name is
// given Windows 10 through Wine's per-program setting.
#include <gtest/gtest.h>

#include <string>

#include "contextmenu/PlaceholderIcon.h"
#include "contextmenu/PlaceholderIconTestSupport.h"
#include "core/Scoped.h"
#include "shellext/DllTestSupport.h"

namespace {

using namespace icontest;

// The version the system really runs, which VerifyVersionInfoW compares with.
RTL_OSVERSIONINFOW RealVersion() {
    RTL_OSVERSIONINFOW version{};
    // RtlGetVersion requires the structure's size to be filled in before the call.
    version.dwOSVersionInfoSize = sizeof version;
    using RtlGetVersionFn = LONG(WINAPI*)(RTL_OSVERSIONINFOW*);
    // Looked up at run time in ntdll, which is loaded in each Windows process. The cast through
    // void* avoids a direct cast between unrelated function types.
    auto get = reinterpret_cast<RtlGetVersionFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion")));
    // Without the function the version stays 0.0, which counts as older than 6.0.
    if (get) get(&version);
    return version;
}

bool RealVersionAtLeast(DWORD minor) {
    const RTL_OSVERSIONINFOW version = RealVersion();
    // A major version above 6 passes whatever its minor number, so 10.0 is at least 6.3, while 6.1
    // passes for 0 and 1 only.
    return version.dwMajorVersion > 6 || (version.dwMajorVersion == 6 && version.dwMinorVersion >= minor);
}

// The stock folder icon at 256 x 256 from its module, as the system names it.
Image StockFolderIcon() {
    SHSTOCKICONINFO info{};
    info.cbSize = sizeof info;
    // An empty image has width 0, so the caller's width check reports the failure.
    if (FAILED(SHGetStockIconInfo(SIID_FOLDER, SHGSI_SYSICONINDEX, &info))) return Image{};
    const ScopedModule module(LoadLibraryW(info.szPath));
    // A negative icon index is a resource id with its sign turned, so -4 would name resource 4.
    const ScopedIcon icon(static_cast<HICON>(
        LoadImageW(module.get(), MAKEINTRESOURCEW(WORD(-info.iIcon)), IMAGE_ICON, 256, 256, 0)));
    return Converted(IconImage(icon.get()));
}

Image JumboFolderIcon() {
    return Converted(ShellImageListIcon(L"Photos.qmx2fldr", FILE_ATTRIBUTE_DIRECTORY, SHIL_JUMBO));
}

Image ShellIconBitmapImage(const std::wstring& name, bool large, bool folder) {
    const BitmapPtr bitmap(GetShellIconBitmap(name, large, folder));
    return BitmapImage(bitmap.get());
}

// What the tool reports when run as `program`.
struct ToolReport {
    std::string versions;  // "1 1 0 0 " for 6.1
    Image folder;
};

// The output starts with eight characters of version answers, then width and height up to a line
// feed, then the raw pixels at four bytes each. Output that does not fit returns early with the
// folder image empty, so the caller's comparison fails.
ToolReport RunTool(const std::wstring& program, const std::wstring& output) {
    ToolReport report;
    EXPECT_EQ(dlltest::RunProcess(L"\"" + program + L"\" \"" + output + L"\""), 0u);
    const std::string text = ReadTestFile(output);
    // The first line feed ends the header; later ones may be pixel bytes.
    const size_t end = text.find('\n');
    if (end == std::string::npos || end < 8) return report;
    report.versions = text.substr(0, 8);
    int width = 0, height = 0;
    if (std::sscanf(text.c_str() + 8, "%d %d", &width, &height) != 2) return report;
    const std::string pixels = text.substr(end + 1);
    // The size must match exactly before the copy below, for example 262144 bytes for 256 x 256.
    if (pixels.size() != size_t(width) * height * 4) return report;
    report.folder = Image{width, height, std::vector<uint32_t>(size_t(width) * height)};
    std::memcpy(report.folder.pixels.data(), pixels.data(), pixels.size());
    return report;
}

// Wine's per-program Windows version, removed again at the end.
class ProgramVersion {
public:
    // Wine picks the setting by the program's file name, so it must exist before that program
    // starts and last until it has ended.
    ProgramVersion(const std::wstring& program, const wchar_t* version)
        : key_(L"Software\\Wine\\AppDefaults\\" + program) {
        ScopedRegKey key;
        EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key_.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.put(),
                                  nullptr),
                  ERROR_SUCCESS);
        // The size is in bytes and includes the terminating null: 12 for win10.
        EXPECT_EQ(RegSetValueExW(key.get(), L"Version", 0, REG_SZ, reinterpret_cast<const BYTE*>(version),
                                 DWORD((wcslen(version) + 1) * sizeof(wchar_t))),
                  ERROR_SUCCESS);
    }
    ~ProgramVersion() {
        RegDeleteTreeW(HKEY_CURRENT_USER, key_.c_str());
        // Removes the key itself in case the call above emptied it but left it in place.
        RegDeleteKeyW(HKEY_CURRENT_USER, key_.c_str());
    }
    // A copy would delete the setting at its own end, while the first object still needs it.
    ProgramVersion(const ProgramVersion&) = delete;
    ProgramVersion& operator=(const ProgramVersion&) = delete;

private:
    std::wstring key_;
};

class ShellIconBitmap : public GdiplusTest {};

TEST_F(ShellIconBitmap, VersionAnswersFollowTheSystem) {
    for (DWORD minor = 0; minor < 4; ++minor) {
        EXPECT_EQ(IsWindowsVersionAtLeast(minor), RealVersionAtLeast(minor)) << "6." << minor;
    }
}

TEST_F(ShellIconBitmap, LargeFolderIconFollowsTheWindowsVersion) {
    const Image stock = StockFolderIcon();
    const Image jumbo = JumboFolderIcon();
    // Without the width checks two empty images would compare as equal.
    ASSERT_EQ(stock.width, 256);
    ASSERT_EQ(jumbo.width, 256);
    // True for 6.0 as well as 6.1: the branch changes at 6.2.
    const bool windows61 = RealVersionAtLeast(0) && !RealVersionAtLeast(2);
    const Image expected = windows61 ? stock : jumbo;
    EXPECT_TRUE(ShellIconBitmapImage(L"C:\\Data\\Photos.qmx2fldr", true, true).pixels == expected.pixels);
}

TEST_F(ShellIconBitmap, FilesAndSmallIconsComeFromTheShellsImageLists) {
    // The expected icons are asked for by bare name, the tested ones by full path, so the folder
    // part must not matter.
    const struct {
        const wchar_t* name;
        bool large, folder;
        Image expected;
    } cases[] = {
        {L"C:\\Data\\report.docx", true, false,
         Converted(ShellImageListIcon(L"report.docx", FILE_ATTRIBUTE_NORMAL, SHIL_JUMBO))},
        {L"C:\\Data\\report.docx", false, false, Converted(ShellSmallIcon(L"report.docx", FILE_ATTRIBUTE_NORMAL))},
        {L"C:\\Data\\Photos.qmx2fldr", false, true,
         Converted(ShellSmallIcon(L"Photos.qmx2fldr", FILE_ATTRIBUTE_DIRECTORY))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name, c.name + wcslen(c.name)) + (c.large ? " large" : " small"));
        const Image image = ShellIconBitmapImage(c.name, c.large, c.folder);
        EXPECT_EQ(image.width, c.large ? 256 : 16);
        EXPECT_EQ(image.height, c.large ? 256 : 16);
        EXPECT_TRUE(image.pixels == c.expected.pixels);
    }
}

TEST_F(ShellIconBitmap, AnotherWindowsVersionTakesTheOtherBranch) {
    if (!RunningUnderWine() || RealVersion().dwMajorVersion != 6 || RealVersion().dwMinorVersion != 1) {
        GTEST_SKIP() << "needs Wine's per-program version over a prefix that reports Windows 6.1";
    }
    const Image stock = StockFolderIcon();
    const Image jumbo = JumboFolderIcon();
    // With equal icons the checks below would pass whichever branch had run.
    ASSERT_FALSE(stock.pixels == jumbo.pixels) << "the two branches would look alike";

    TempDir dir(L"iconversion");
    const std::wstring tool = dlltest::BinFolder() + L"\\tool_ShellIconBitmap.exe";
    const std::wstring copy = dir.Path() + L"\\ShellIconBitmapWin10.exe";
    // The setting goes by file name, so the copy can get another version while the tool keeps the
    // prefix's own.
    ASSERT_TRUE(CopyFileW(tool.c_str(), copy.c_str(), FALSE)) << GetLastError();
    const ProgramVersion windows10(L"ShellIconBitmapWin10.exe", L"win10");

    // Run while the setting exists, which shows that it reaches only the copy.
    const ToolReport asBuilt = RunTool(tool, dir.Path() + L"\\built.out");
    EXPECT_EQ(asBuilt.versions, "1 1 0 0 ");
    EXPECT_TRUE(asBuilt.folder.pixels == stock.pixels) << "Windows 6.1: the stock folder icon";

    const ToolReport asCopy = RunTool(copy, dir.Path() + L"\\copy.out");
    // The third answer, for 6.2, is now 1, and that is where the large folder icon changes its
    // source.
    EXPECT_EQ(asCopy.versions, "1 1 1 0 ");
    EXPECT_EQ(asCopy.folder.width, 256);
    EXPECT_TRUE(asCopy.folder.pixels == jumbo.pixels) << "Windows 10: the image list's folder icon";
}

}  // namespace
