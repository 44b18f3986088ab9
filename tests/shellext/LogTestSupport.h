// The machine state a log test touches: the switch ShellExtLog (64-bit view
// of HKEY_LOCAL_MACHINE, restored afterwards) and the log folder under the
// roaming application data (created for the test and removed again).
#pragma once

#include <shlobj.h>

#include <string>
#include <vector>

#include "core/Scoped.h"
#include "shellext/Log.h"
#include "util/ScopedLock.h"

namespace logtest {

constexpr wchar_t kSwitchKey[] = L"Software\\Marovek\\Tervane";
constexpr wchar_t kSwitchValue[] = L"ShellExtLog";

// The FALSE asks the shell for the path only, without creating the application data folder.
inline std::wstring LogFolder() {
    wchar_t folder[MAX_PATH] = {};
    SHGetSpecialFolderPathW(nullptr, folder, CSIDL_APPDATA, FALSE);
    return std::wstring(folder) + L"\\Marovek Orvandel";
}

// A missing file reads as empty text, so ReadMessages gives an empty list for it. All three share
// modes are granted because the logger may still hold the file open for writing.
inline std::wstring ReadFileText(const std::wstring& path) {
    ScopedHandle file(CreateFileW(path.c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) return std::wstring();
    LARGE_INTEGER size{};
    GetFileSizeEx(file.get(), &size);
    // The file is taken as UTF-16, two bytes to a character: 30 bytes give 15 characters, and an
    // odd last byte is dropped.
    std::wstring text(size_t(size.QuadPart / 2), L'\0');
    DWORD read = 0;
    if (!text.empty()) ReadFile(file.get(), &text[0], DWORD(text.size() * 2), &read, nullptr);
    text.resize(read / 2);
    return text;
}

// The lines of a log file without their CR LF; a last line without one is kept.
inline std::vector<std::wstring> ReadLines(const std::wstring& path) {
    std::wstring text = ReadFileText(path);
    std::vector<std::wstring> lines;
    size_t start = 0;
    // For "a", CR LF, "b" the first line ends at 1, the next starts at 3 and is kept without an
    // end. Text that ends in CR LF adds no empty line, since start then equals the size.
    while (start < text.size()) {
        size_t end = text.find(L"\r\n", start);
        if (end == std::wstring::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// The message of a line "time (process:pid) message".
inline std::wstring MessageOf(const std::wstring& line) {
    // The first match ends the process part, so a later ") " stays in the message. "t (p:1) one"
    // has its match at 6 and gives "one"; a line without a match comes back whole.
    size_t close = line.find(L") ");
    return close == std::wstring::npos ? line : line.substr(close + 2);
}

inline std::vector<std::wstring> ReadMessages(const std::wstring& path) {
    std::vector<std::wstring> messages;
    for (const std::wstring& line : ReadLines(path)) messages.push_back(MessageOf(line));
    return messages;
}

// Also true for a folder, which the missing-folder test makes use of.
inline bool FileExists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Builds the logger the way the first class request does.
inline void StartLogger() {
    ScopedLock lock(&LogLock);
    // The pointer from `new` is not kept here: the constructor itself has to set ActiveLogger,
    // through which the tests reach the logger. The check under the lock prevents a second one.
    if (!ActiveLogger) new ShellExtLogger();
}

// Gives a test an empty start, with no log and no old log, and puts the machine's state back at
// the end. The switch is saved before a test can change it.
class LogEnvironment {
public:
    explicit LogEnvironment(const wchar_t* logFileName)
        : folder_(LogFolder()), log_(folder_ + L"\\" + logFileName), old_(log_ + L".old") {
        SaveSwitch();
        // Stays false when the folder was already there, and the destructor then leaves it in
        // place.
        createdFolder_ = CreateDirectoryW(folder_.c_str(), nullptr) != FALSE;
        DeleteFileW(log_.c_str());
        DeleteFileW(old_.c_str());
    }
    ~LogEnvironment() {
        // The logger goes first because it writes its end mark and holds the file open; the folder
        // can only be removed once the files in it are gone.
        DestroyLogger();
        DeleteFileW(log_.c_str());
        DeleteFileW(old_.c_str());
        if (createdFolder_) RemoveDirectoryW(folder_.c_str());
        RestoreSwitch();
    }
    LogEnvironment(const LogEnvironment&) = delete;
    LogEnvironment& operator=(const LogEnvironment&) = delete;

    const std::wstring& folder() const { return folder_; }
    const std::wstring& log() const { return log_; }
    const std::wstring& old() const { return old_; }

    // Creates the key, with its parent, if it is missing. KEY_WOW64_64KEY makes a 32-bit test
    // program write the same view as a 64-bit one.
    void SetSwitch(DWORD type, const void* data, DWORD size) {
        ScopedRegKey key;
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, kSwitchKey, 0, nullptr, 0,
                        KEY_ALL_ACCESS | KEY_WOW64_64KEY, nullptr, key.put(), nullptr);
        RegSetValueExW(key.get(), kSwitchValue, 0, type, static_cast<const BYTE*>(data), size);
    }
    void SetSwitch(DWORD value) { SetSwitch(REG_DWORD, &value, sizeof(value)); }
    void RemoveSwitch() {
        ScopedRegKey key;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSwitchKey, 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY,
                          key.put()) == ERROR_SUCCESS) {
            RegDeleteValueW(key.get(), kSwitchValue);
        }
    }

private:
    // Parent key, key and value are recorded separately, so that RestoreSwitch removes only the
    // levels that were absent before.
    void SaveSwitch() {
        ScopedRegKey parent, key;
        parentExisted_ = RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Marovek", 0,
                                       KEY_READ | KEY_WOW64_64KEY, parent.put()) == ERROR_SUCCESS;
        keyExisted_ = RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSwitchKey, 0, KEY_READ | KEY_WOW64_64KEY,
                                    key.put()) == ERROR_SUCCESS;
        if (!keyExisted_) return;
        DWORD size = 0;
        // The first query fetches the type and size, the second the bytes. They are kept raw, so a
        // value of another type than REG_DWORD is also written back as it was.
        if (RegQueryValueExW(key.get(), kSwitchValue, nullptr, &savedType_, nullptr, &size) !=
            ERROR_SUCCESS) {
            return;
        }
        saved_.resize(size);
        valueExisted_ = RegQueryValueExW(key.get(), kSwitchValue, nullptr, &savedType_,
                                         saved_.data(), &size) == ERROR_SUCCESS;
    }
    void RestoreSwitch() {
        if (valueExisted_) {
            SetSwitch(savedType_, saved_.data(), DWORD(saved_.size()));
            return;
        }
        RemoveSwitch();
        if (!keyExisted_) {
            // A key that still has sub-keys cannot be deleted this way, so the child goes before
            // its parent.
            RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kSwitchKey, KEY_WOW64_64KEY, 0);
            if (!parentExisted_) {
                RegDeleteKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Marovek", KEY_WOW64_64KEY, 0);
            }
        }
    }

    // Members are initialised in the order declared: log_ is built from folder_ and old_ from
    // log_, so this order must stay.
    std::wstring folder_, log_, old_;
    bool createdFolder_ = false;
    bool parentExisted_ = false, keyExisted_ = false, valueExisted_ = false;
    DWORD savedType_ = REG_NONE;
    std::vector<BYTE> saved_;
};

}  // namespace logtest
