// The one log of a library: UTF-16LE lines with time and process tag,
// switched on and off from the registry, rotated by size.
#pragma once

#include <memory>
#include <string>

#include "core/StdAfx.h"
#include "fs/util/Handle.h"

// Guards ActiveLogger and every log operation (re-entrant).
extern CRITICAL_SECTION LogLock;

class ShellExtLogger;
extern ShellExtLogger* ActiveLogger;

// Writes one line when logging is on. The log functions never throw.
void WriteLog(const wchar_t* format, ...);
// Reads the switch, opens or closes the log on a change; answers whether logging is on.
bool RefreshLogSwitch();
// Destroys the logger (process detach).
void DestroyLogger();
// The registry switch: on unless ShellExtLog is a DWORD 0.
bool ReadLogSwitch();

class ShellExtLogger {
public:
    // The caller holds LogLock; the logger registers itself as ActiveLogger,
    // except when memory runs out for its process tag or path.
    ShellExtLogger();
    ~ShellExtLogger();
    ShellExtLogger(const ShellExtLogger&) = delete;
    ShellExtLogger& operator=(const ShellExtLogger&) = delete;

    bool Open();
    void Close();
    void RotateIfLarge();
    void WriteLine(const std::wstring& line);

    std::wstring logPath;
    std::wstring processTag;
    bool enabled = false;
    bool rotating = false;
    bool closing = false;
    std::shared_ptr<TervaneHandle> file;
};

// File name of this library's log ("ShellExtCM.log" or "ShellExtIO.log"),
// defined once by each library.
extern const wchar_t* const LogFileName;
