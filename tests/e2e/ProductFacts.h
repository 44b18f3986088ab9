// What the two libraries publish to Explorer, as the host expects to find
// it: the names and class ids of their registry entries and their overlays.
#pragma once

#include <string>

#include "e2e/SampleFolder.h"

namespace product {

const std::wstring kMenuHandlerName = L"Marovek Orvandel Service 2.7.2";
const std::wstring kMenuClassId = L"{3D71C205-B71E-0002-0702-B04F19D6E853}";
const std::wstring kIconClassId = L"{3D71C206-B71E-0002-0702-B04F19D6E853}";
const std::wstring kRWClassId = L"{3D71C202-B71E-0002-0702-B04F19D6E853}";
const std::wstring kROClassId = L"{3D71C203-B71E-0002-0702-B04F19D6E853}";
const std::wstring kDoneClassId = L"{3D71C204-B71E-0002-0702-B04F19D6E853}";

// The file class of placeholder files; the agent associates ".mvka" with it.
const std::wstring kPlaceholderClass = L"Marovek Orvandel";
const std::wstring kPlaceholderExtension = L".mvka";

// Overlay identifiers are named by this text and a suffix.
const std::wstring kOverlayPrefix = L" !Marovek Orvandel 2.7.2";

struct OverlayFacts {
    const wchar_t* suffix;
    const std::wstring* classId;
    const wchar_t* iconFile;  // next to Emberlyn.dll, when installed
    int iconGroup;            // else the position of its icon group in the library
    sample::Overlay overlay;
};

// In the order Explorer asks them: equal priorities, so by name.
const OverlayFacts kOverlays[] = {
    {L"Done", &kDoneClassId, L"done.ico", 0, sample::Overlay::Done},
    {L"RO", &kROClassId, L"ro.ico", 1, sample::Overlay::ReadOnly},
    {L"RW", &kRWClassId, L"rw.ico", 2, sample::Overlay::ReadWrite},
};

inline std::wstring OverlayLabel(sample::Overlay overlay) {
    for (const OverlayFacts& facts : kOverlays) {
        if (facts.overlay == overlay) return facts.suffix;
    }
    return L"none";
}

}  // namespace product
