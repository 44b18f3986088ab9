// Drop blocks made by hand, well formed or not, as any data object may hand
// them over: a DROPFILES header, then the list at pFiles.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/StdAfx.h"

#include <shlobj.h>

namespace droptest {

using Bytes = std::string;

// The bytes of a wide text, NULs included.
inline Bytes Wide(const std::wstring& text) {
    return Bytes(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
}

// The bytes of a text in the ANSI code page, as a narrow list holds it.
inline Bytes Ansi(const std::wstring& text) {
    const int size = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                         nullptr, nullptr);
    Bytes bytes(size > 0 ? size_t(size) : 0, '\0');
    if (size > 0) {
        WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &bytes[0], size, nullptr,
                            nullptr);
    }
    return bytes;
}

// A header whose list starts at pFiles (at or behind the header), the bytes
// between zero, then the list.
inline Bytes DropBlock(DWORD pFiles, bool wide, const Bytes& list) {
    DROPFILES header = {};
    header.pFiles = pFiles;
    header.fWide = wide;
    Bytes block(reinterpret_cast<const char*>(&header), sizeof header);
    if (pFiles > block.size()) block.resize(pFiles, '\0');
    return block + list;
}

// The same block with the header's pFiles set to another offset.
inline Bytes WithListAt(Bytes block, DWORD pFiles) {
    std::memcpy(&block[offsetof(DROPFILES, pFiles)], &pFiles, sizeof pFiles);
    return block;
}

// The usual block: wide names from the end of the header on.
inline Bytes WideDropBlock(const std::wstring& list) { return DropBlock(sizeof(DROPFILES), true, Wide(list)); }

// A moveable global block of exactly these bytes (GlobalSize tells their count).
inline HGLOBAL GlobalCopy(const Bytes& bytes) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    if (block && !bytes.empty()) {
        std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
        GlobalUnlock(block);
    }
    return block;
}

}  // namespace droptest
