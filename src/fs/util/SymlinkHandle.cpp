// A symbolic link entry: it keeps the target it is given and creates nothing.
#include <algorithm>

#include "fs/util/Handle.h"

SymlinkHandle::SymlinkHandle(const std::wstring& path) : FileHandle(path) {}

bool SymlinkHandle::Seek(uint64_t) { return false; }
bool SymlinkHandle::SetEndOfFile(uint64_t) { return false; }
uint32_t SymlinkHandle::Read(void*, uint32_t) { return 0; }
uint32_t SymlinkHandle::ReadAt(void*, uint32_t, uint64_t, IoResult*) { return 0; }
uint32_t SymlinkHandle::WriteAt(const void*, uint32_t, uint64_t, IoResult*) { return 0; }
bool SymlinkHandle::CopyFrom(const std::wstring&, uint32_t) { return false; }
bool SymlinkHandle::Create() { return true; }
uint32_t SymlinkHandle::GetTypeId() { return kSymlinkType; }

// The target is the UTF-16 text in the first count bytes, up to its first NUL.
uint32_t SymlinkHandle::Write(const void* buffer, uint32_t count) {
    if (!buffer) {
        linkTarget.clear();
        return 0;
    }
    const wchar_t* text = static_cast<const wchar_t*>(buffer);
    const size_t chars = count / sizeof(wchar_t);
    linkTarget.assign(text, std::find(text, text + chars, L'\0'));
    return static_cast<uint32_t>(linkTarget.size());
}
