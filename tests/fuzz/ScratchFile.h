// A file or named stream in the fuzzer's scratch folder whose whole content is
// replaced for every input through one handle kept open (readers open it with
// sharing, as the agent's files are).
#pragma once

#include <windows.h>

#include <string>

#include "core/Scoped.h"

namespace fuzz {

class ScratchFile {
public:
    bool Create(const std::wstring& path) {
        file_.reset(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
        return file_.valid();
    }

    bool Replace(const std::string& content) {
        LARGE_INTEGER start{};
        if (!SetFilePointerEx(file_.get(), start, nullptr, FILE_BEGIN)) return false;
        DWORD written = 0;
        if (!content.empty() && (!WriteFile(file_.get(), content.data(), DWORD(content.size()), &written, nullptr) ||
                                 written != content.size())) {
            return false;
        }
        return SetEndOfFile(file_.get()) != FALSE;
    }

private:
    ScopedHandle file_;
};

// Creates the folders of a path below an existing scratch folder.
inline bool MakeFolder(const std::wstring& path) {
    return CreateDirectoryW(path.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

// A stable choice among `n` made from the bytes alone, so that a saved input
// runs the same way again.
inline size_t ChoiceOf(const std::string& bytes, size_t n) {
    uint32_t hash = 2166136261u;
    for (unsigned char b : bytes) hash = (hash ^ b) * 16777619u;
    return hash % n;
}

}  // namespace fuzz
