#include "contextmenu/AgentClient.h"

#include <winnetwk.h>

#include "util/utilexternal.h"

uint32_t PipeScope = 0;

namespace {

const wchar_t kUserAgentMutex[] = L"Local\\pipetervanecmd_KVD";
const wchar_t kUserAgentPipe[] = L"\\\\.\\pipe\\tervanecmd_KVD";
const wchar_t kServiceAgentMutex[] = L"Global\\pipetervanecmd_KVD";
const wchar_t kServiceAgentPipe[] = L"\\\\.\\pipe\\tervanesvccmd_KVD";

// Room for the universal name record and the longest path text behind it.
constexpr DWORD kUniversalNameBufferSize = 65544;

}  // namespace

std::wstring GetAgentPipeName(uint32_t scope) {
    if (scope < 2 && MutexExists(kUserAgentMutex)) return kUserAgentPipe;
    if ((scope == 0 || scope == 2) && MutexExists(kServiceAgentMutex)) return kServiceAgentPipe;
    return std::wstring();
}

std::wstring UncPathConverter::ToUncPath(const wchar_t* path) {
    if (path == nullptr) return std::wstring();
    // Heap memory of operator new is aligned for the record's pointer.
    if (buffer_.empty()) buffer_.resize(kUniversalNameBufferSize);
    DWORD size = kUniversalNameBufferSize;
    if (WNetGetUniversalNameW(path, UNIVERSAL_NAME_INFO_LEVEL, buffer_.data(), &size) == NO_ERROR &&
        size != 0) {
        const auto* info = reinterpret_cast<const UNIVERSAL_NAME_INFOW*>(buffer_.data());
        if (info->lpUniversalName != nullptr) return info->lpUniversalName;
    }
    return path;
}
