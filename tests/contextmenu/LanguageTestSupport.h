// What the localization tests share: the string table from English, files
// beside the test program, and the built library's language archive.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "contextmenu/Localization.h"
#include "core/Scoped.h"
#include "shellext/Module.h"
#include "util/BuiltinStrings.h"
#include "util/LocalizedStrings.h"

namespace langtest {

using Table = std::vector<std::wstring>;

// A language code as the archive packs it: "ptBR" gives p, t, B, R from the lowest byte up.
inline uint32_t Code(const char* text) {
    uint32_t code = 0;
    for (int i = 0; i < 4 && text[i]; ++i) code |= static_cast<uint32_t>(static_cast<uint8_t>(text[i])) << (8 * i);
    return code;
}

// The table as the set-up leaves it before any language is applied.
inline void StartFromEnglish() {
    WidenBuiltinStrings();
    ResetLocalizedStrings();
}

inline Table CurrentTable() { return Table(LocalizedStrings, LocalizedStrings + LocalizedStringCount); }

// The English table, leaving the current one as it is.
inline Table EnglishTable() {
    const Table current = CurrentTable();
    StartFromEnglish();
    const Table english = CurrentTable();
    std::copy(current.begin(), current.end(), LocalizedStrings);
    return english;
}

// Compares the whole table, naming the ids that differ.
inline void ExpectTable(const Table& expected) {
    for (size_t id = 0; id < LocalizedStringCount; ++id) {
        EXPECT_EQ(LocalizedStrings[id], expected[id]) << "id " << id;
    }
}

inline std::wstring ExePath() {
    wchar_t exe[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    return exe;
}

inline std::wstring BinFolder() {
    const std::wstring exe = ExePath();
    return exe.substr(0, exe.find_last_of(L'\\'));
}

inline bool FileExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The file's bytes; empty when it cannot be read.
inline std::string ReadBytes(const std::wstring& path) {
    ScopedHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    std::string bytes;
    if (!file.valid()) return bytes;
    char chunk[4096];
    DWORD got = 0;
    while (ReadFile(file.get(), chunk, sizeof chunk, &got, nullptr) && got > 0) bytes.append(chunk, got);
    return bytes;
}

// Removes a file now and at the end of the scope (what the code under test
// writes, or what an earlier run left).
class RemovedFile {
public:
    explicit RemovedFile(std::wstring path) : path_(std::move(path)) { DeleteFileW(path_.c_str()); }
    ~RemovedFile() { DeleteFileW(path_.c_str()); }
    RemovedFile(const RemovedFile&) = delete;
    RemovedFile& operator=(const RemovedFile&) = delete;

    const std::wstring& path() const { return path_; }

private:
    std::wstring path_;
};

// A file with the given bytes for the scope.
class TestFile : public RemovedFile {
public:
    TestFile(std::wstring path, const std::string& bytes) : RemovedFile(std::move(path)) {
        ScopedHandle file(CreateFileW(this->path().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        DWORD written = 0;
        EXPECT_TRUE(file.valid() && WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()),
                                              &written, nullptr) && written == bytes.size());
    }
};

// The module whose resources the language loader reads, for the scope.
class ScopedModuleInstance {
public:
    explicit ScopedModuleInstance(HMODULE module) : saved_(ModuleInstance) { ModuleInstance = module; }
    ~ScopedModuleInstance() { ModuleInstance = saved_; }
    ScopedModuleInstance(const ScopedModuleInstance&) = delete;
    ScopedModuleInstance& operator=(const ScopedModuleInstance&) = delete;

private:
    HMODULE saved_;
};

// The built Corvalis.dll in bin/, mapped as a data file for its resources
// (the caller frees it).
inline HMODULE LoadShippedLibrary() {
    return LoadLibraryExW((BinFolder() + L"\\Corvalis.dll").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
}

}  // namespace langtest
