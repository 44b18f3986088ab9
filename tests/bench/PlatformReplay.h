// Hand-written replays of the platform calls that the shared algorithms make:
// exactly the calls, in their order, with their arguments, and nothing else.
// Every path is made up front, so that a replay is the floor that no
// implementation of the algorithm can go below.
#pragma once

#include <string>
#include <vector>

#include "core/StdAfx.h"

namespace bench {

// GetFileAttributesW, read as "an existing entry that is not a folder".
bool ReplayIsFile(const wchar_t* path);

// Reading a root's folder record: the first source that opens (a file, or
// one of two streams of the ID marker), its size asked of the open handle,
// one read, the owner's UTF-8 text converted (its size, then the text) when
// the record names one, and the close.
class RecordReadReplay {
public:
    RecordReadReplay(const std::wstring& root, const std::string& owner);
    void Run() const;

private:
    // The first source that opens, read; INVALID_HANDLE_VALUE when none opens.
    HANDLE OpenAndRead() const;

    std::wstring folderType_, idStream_, typeStream_;
    std::string owner_;
};

// The synchronised root of a path: one attribute query of the ID marker per
// prefix, shortest first, until a marker is found.
class FindRootReplay {
public:
    explicit FindRootReplay(const std::wstring& path);
    // The index of the prefix that is a root, or -1.
    int Run() const;

private:
    std::vector<std::wstring> markers_;
};

// Reading a placeholder's status: the first of its three streams that opens,
// then its size asked of the open handle and one read (the raw stream: one
// read of 8 bytes).
class StatusReadReplay {
public:
    explicit StatusReadReplay(const std::wstring& placeholder);
    void Run() const;

private:
    std::wstring streams_[3];
};

// The user name query.
void ReplayUserName();

// The per-user overlay switch: open, query and close of its key.
bool ReplayOverlaySwitch();

// The ID marker of a path taken as a root: path + "\.tervane\ID".
std::wstring MarkerOf(const std::wstring& path);

}  // namespace bench
