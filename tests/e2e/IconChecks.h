// The icon Explorer shows for every placeholder of the sample: the icon
// handler of the placeholder file class, asked at the large and the small
// size; its sizes, its faded look and the progress ring at a few points;
// written as PNG files and one contact sheet.
#pragma once

#include <string>
#include <vector>

#include "core/StdAfx.h"

#include <shlguid.h>
#include <shlobj.h>

#include "core/ComPtr.h"
#include "e2e/HostRun.h"
#include "e2e/IconPictures.h"
#include "e2e/ShellRegistry.h"

namespace icons {

constexpr uint32_t kArc = 0xFF00C3FF;
constexpr uint32_t kRing = 0xFFB3B3B3;

// A point on the ring and how far clockwise it lies from where the arc
// starts (2 degrees before twelve o'clock).
struct Probe {
    const wchar_t* name;
    int x, y;
    float degreesFromStart;
};

// The ring of a 256-pixel icon: (53, 53, 143, 143).
const Probe kLargeProbes[] = {{L"top", 124, 53, 2},
                              {L"right", 196, 124, 92},
                              {L"bottom", 124, 196, 182},
                              {L"left", 53, 124, 272}};
// The ring of a 16-pixel icon: (3, 3, 8, 8).
const Probe kSmallProbes[] = {{L"top", 7, 3, 2}, {L"left", 3, 7, 272}};

template <size_t N>
std::wstring ObservedRing(const pictures::Pixels& pixels, const Probe (&probes)[N]) {
    std::wstring text;
    for (const Probe& probe : probes) {
        if (!text.empty()) text += L", ";
        text += std::wstring(probe.name) + L" ";
        if (probe.x >= pixels.width || probe.y >= pixels.height) {
            text += L"outside";
            continue;
        }
        const uint32_t pixel = pixels.At(probe.x, probe.y);
        text += pixel == kArc ? L"arc" : pixel == kRing ? L"ring" : L"-";
    }
    return text;
}

// The blue arc covers percent / 100 x 360 degrees from its start, the grey
// ring the rest; without a ring neither colour is there.
template <size_t N>
std::wstring ExpectedRing(int percent, const Probe (&probes)[N]) {
    std::wstring text;
    for (const Probe& probe : probes) {
        if (!text.empty()) text += L", ";
        text += std::wstring(probe.name) + L" ";
        if (percent < 0) {
            text += L"-";
        } else {
            text += probe.degreesFromStart <= float(percent) * 3.6f ? L"arc" : L"ring";
        }
    }
    return text;
}

// The base icon is faded towards white: every visible pixel that is not the
// ring has each colour at 191 or above.
inline std::wstring Fading(const pictures::Pixels& pixels) {
    int visible = 0, dark = 0;
    for (uint32_t pixel : pixels.argb) {
        if ((pixel >> 24) == 0 || pixel == kArc || pixel == kRing) continue;
        ++visible;
        const uint32_t r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
        if (r < 191 || g < 191 || b < 191) ++dark;
    }
    if (visible == 0) return L"nothing visible";
    return dark == 0 ? L"faded" : std::to_wstring(dark) + L" pixels darker than the fading allows";
}

inline std::wstring ShownPixels(const pictures::Pixels& pixels) {
    if (pixels.argb.empty()) return L"no icon";
    return std::to_wstring(pixels.width) + L"x" + std::to_wstring(pixels.height) + L" " +
           std::to_wstring(pixels.bitsPerPixel) + L"-bit" +
           (pixels.HasAlpha() ? L" with alpha" : L" without alpha");
}

template <size_t N>
void CheckSize(HostRun& run, const wchar_t* size, const pictures::Pixels& pixels, int expectedSize,
               int ring, const Probe (&probes)[N]) {
    const std::wstring side = std::to_wstring(expectedSize);
    run.report.Compare(
        std::wstring(L"  ") + size,
        ShownPixels(pixels) + L"; ring " + ObservedRing(pixels, probes) + L"; " + Fading(pixels),
        side + L"x" + side + L" 32-bit with alpha; ring " + ExpectedRing(ring, probes) +
            L"; faded");
}

// The file name of a placeholder's pictures: its name without ".mvka".
inline std::wstring PictureStem(const std::wstring& path) {
    std::wstring name = path.substr(path.find_last_of(L'\\') + 1);
    return name.substr(0, name.size() - 5);
}

// The two icons Explorer gets for one placeholder, or why there are none.
struct Extracted {
    std::wstring missing;
    std::wstring location;  // what GetIconLocation and Extract answered
    pictures::Pixels large, small;
};

inline Extracted ExtractIcons(const shellreg::Extension& handler, const std::wstring& path) {
    Extracted result;
    ComPtr<IPersistFile> file;
    HRESULT hr = CoCreateInstance(handler.clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IPersistFile,
                                  file.put_void());
    if (FAILED(hr)) {
        result.missing = CreationFailure(L"the icon handler", hr, handler.server);
        return result;
    }
    ComPtr<IExtractIconW> extract;
    hr = file->QueryInterface(IID_IExtractIconW, extract.put_void());
    if (FAILED(hr)) {
        result.missing = L"the icon handler offers no IExtractIconW: " + ShownResult(hr);
        return result;
    }
    const HRESULT loaded = file->Load(path.c_str(), STGM_READ);
    wchar_t location[MAX_PATH] = {};
    int index = 0;
    UINT flags = 0;
    const HRESULT located =
        extract->GetIconLocation(GIL_FORSHELL, location, MAX_PATH, &index, &flags);
    HICON large = nullptr, small = nullptr;
    const UINT sizes = MAKELONG(GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CXSMICON));
    const HRESULT extracted = extract->Extract(location, UINT(index), &large, &small, sizes);
    ScopedIcon largeIcon(large), smallIcon(small);
    result.location = L"Load " + ShownResult(loaded) + L", GetIconLocation " +
                      ShownResult(located) + L" flags " + Hex(flags, 2) + L", Extract " +
                      ShownResult(extracted);
    result.large = pictures::ReadIcon(large);
    result.small = pictures::ReadIcon(small);
    return result;
}

inline void CheckIcons(HostRun& run) {
    std::wstring fileClass;
    const shellreg::Extension handler =
        shellreg::IconHandlerFor(product::kPlaceholderExtension, &fileClass);
    const int perPlaceholder = 3;
    if (!handler.validClassId) {
        run.report.Missing(L"no icon handler is registered for " + product::kPlaceholderExtension,
                           int(std::size(sample::kPlaceholders)) * perPlaceholder);
        return;
    }
    const std::wstring pictureFolder = run.outFolder + L"\\icons";
    CreateDirectoryW(pictureFolder.c_str(), nullptr);
    std::vector<pictures::SheetEntry> sheet;
    int pngFailures = 0;
    for (const sample::Placeholder& placeholder : sample::kPlaceholders) {
        run.report.Info(L"");
        run.report.Info(std::wstring(placeholder.path) + L"  (" + placeholder.description + L")");
        Extracted icons = ExtractIcons(handler, run.sample / placeholder.path);
        if (!icons.missing.empty()) {
            run.report.Missing(icons.missing, perPlaceholder);
            continue;
        }
        run.report.Compare(L"  handler", icons.location,
                           L"Load S_OK, GetIconLocation S_OK flags 0x18, Extract S_OK");
        CheckSize(run, L"large", icons.large, 256, placeholder.ring, kLargeProbes);
        CheckSize(run, L"small", icons.small, GetSystemMetrics(SM_CXSMICON), placeholder.ring,
                  kSmallProbes);
        const std::wstring stem = pictureFolder + L"\\" + PictureStem(placeholder.path);
        if (!pictures::SavePng(icons.large, stem + L"-large.png") ||
            !pictures::SavePng(icons.small, stem + L"-small.png")) {
            ++pngFailures;
        }
        std::wstring name = placeholder.path;
        sheet.push_back({name.substr(name.find_last_of(L'\\') + 1), placeholder.description,
                         std::move(icons.large), std::move(icons.small)});
    }
    if (sheet.empty()) return;
    run.report.Info(L"");
    run.report.Check(pngFailures == 0, L"PNG pictures of " +
                                           std::to_wstring(sheet.size() - size_t(pngFailures)) +
                                           L" placeholders in " + pictureFolder);
    const std::wstring sheetPath = run.outFolder + L"\\contact-sheet.png";
    run.report.Check(
        pictures::SaveContactSheet(
            std::move(sheet), L"Placeholder icons as Explorer shows them (large, small, small x4)",
            sheetPath),
        L"contact sheet " + sheetPath);
}

}  // namespace icons
