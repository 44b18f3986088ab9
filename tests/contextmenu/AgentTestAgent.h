// A stand-in for the agent in tests: its announcing mutex, a pipe server that
// collects whole messages, and a drop list built the way the shell builds one.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/StdAfx.h"

#include <shellapi.h>
#include <shlobj.h>

#include "core/Scoped.h"

constexpr wchar_t kServiceAgentMutex[] = L"Global\\pipetervanecmd_KVD";
constexpr wchar_t kUserAgentMutex[] = L"Local\\pipetervanecmd_KVD";
constexpr wchar_t kServiceAgentPipe[] = L"\\\\.\\pipe\\tervanesvccmd_KVD";
constexpr wchar_t kUserAgentPipe[] = L"\\\\.\\pipe\\tervanecmd_KVD";

// Bound on every wait of the stand-in, so that a fault fails a test instead of hanging it.
constexpr DWORD kAgentWaitMs = 30000;

// A mutex that announces an agent while it lives.
class TestMutex {
public:
    explicit TestMutex(const wchar_t* name) : handle_(CreateMutexW(nullptr, FALSE, name)) {}
    bool valid() const { return handle_.valid(); }

private:
    ScopedHandle handle_;
};

// A CF_HDROP block in GlobalAlloc memory: DROPFILES, then the wide names, each
// ended by a NUL, and one more NUL.
class TestDropList {
public:
    explicit TestDropList(const std::vector<std::wstring>& names) {
        std::wstring list;
        for (const std::wstring& name : names) list += name + L'\0';
        list += L'\0';
        const size_t bytes = sizeof(DROPFILES) + list.size() * sizeof(wchar_t);
        memory_ = GlobalAlloc(GHND, bytes);
        if (!memory_) return;
        auto* block = static_cast<uint8_t*>(GlobalLock(memory_));
        DROPFILES header = {};
        header.pFiles = sizeof(DROPFILES);
        header.fWide = TRUE;
        std::memcpy(block, &header, sizeof header);
        std::memcpy(block + sizeof header, list.data(), list.size() * sizeof(wchar_t));
        GlobalUnlock(memory_);
    }
    ~TestDropList() { if (memory_) GlobalFree(memory_); }
    TestDropList(const TestDropList&) = delete;
    TestDropList& operator=(const TestDropList&) = delete;

    HDROP get() const { return static_cast<HDROP>(memory_); }
    // Hands the block over to whoever frees it next.
    HGLOBAL release() {
        HGLOBAL memory = memory_;
        memory_ = nullptr;
        return memory;
    }

private:
    HGLOBAL memory_ = nullptr;
};

// One instance of the agent's pipe, created listening, so that a client may
// connect before the test waits for it.
class TestAgentPipe {
public:
    explicit TestAgentPipe(const wchar_t* name, bool messageMode = true)
        : pipe_(CreateNamedPipeW(name, PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED,
                                 (messageMode ? PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE
                                              : PIPE_TYPE_BYTE | PIPE_READMODE_BYTE) | PIPE_WAIT,
                                 1, 0, 0, 0, nullptr)),
          event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    ~TestAgentPipe() { if (pending_) CancelIo(pipe_.get()); }

    bool valid() const { return pipe_.valid() && event_.valid(); }

    // True when a client has connected within the wait (it may have left again).
    bool WaitForClient(DWORD waitMs = kAgentWaitMs) {
        if (connected_) return true;
        if (!pending_) {
            OVERLAPPED overlapped = {};
            overlapped_ = overlapped;
            overlapped_.hEvent = event_.get();
            if (ConnectNamedPipe(pipe_.get(), &overlapped_)) return connected_ = true;
            const DWORD error = GetLastError();
            // Already connected, or connected and closed before we looked.
            if (error == ERROR_PIPE_CONNECTED || error == ERROR_NO_DATA) return connected_ = true;
            if (error != ERROR_IO_PENDING) return false;
            pending_ = true;
        }
        if (WaitForSingleObject(event_.get(), waitMs) != WAIT_OBJECT_0) return false;
        pending_ = false;
        DWORD ignored = 0;
        GetOverlappedResult(pipe_.get(), &overlapped_, &ignored, FALSE);
        return connected_ = true;
    }

    // Every message the client writes, each whole, until it closes the pipe.
    // In byte mode every read counts as one. `complete` tells whether the
    // client closed within the waits.
    std::vector<std::string> ReadMessages(bool* complete = nullptr) {
        std::vector<std::string> messages;
        std::string current;
        bool closed = false;
        std::vector<char> chunk(1000);  // smaller than most messages: proves reassembly
        for (;;) {
            OVERLAPPED overlapped = {};
            overlapped.hEvent = event_.get();
            ResetEvent(event_.get());
            if (!ReadFile(pipe_.get(), chunk.data(), static_cast<DWORD>(chunk.size()), nullptr,
                          &overlapped)) {
                const DWORD error = GetLastError();
                if (error != ERROR_IO_PENDING && error != ERROR_MORE_DATA) {
                    closed = error == ERROR_BROKEN_PIPE;
                    break;
                }
            }
            if (WaitForSingleObject(event_.get(), kAgentWaitMs) != WAIT_OBJECT_0) {
                CancelIo(pipe_.get());
                break;
            }
            DWORD got = 0;
            const BOOL whole = GetOverlappedResult(pipe_.get(), &overlapped, &got, FALSE);
            const DWORD error = whole ? 0 : GetLastError();
            current.append(chunk.data(), got);
            if (!whole && error == ERROR_MORE_DATA) continue;
            if (!whole) {
                closed = error == ERROR_BROKEN_PIPE;
                break;
            }
            messages.push_back(current);
            current.clear();
        }
        if (!current.empty()) messages.push_back(current);
        if (complete) *complete = closed;
        return messages;
    }

private:
    ScopedHandle pipe_;
    ScopedHandle event_;
    OVERLAPPED overlapped_ = {};
    bool pending_ = false;
    bool connected_ = false;
};
