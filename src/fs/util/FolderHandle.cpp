/*
 * Handles a folder as a file handle without content: data operations are refused at once with
 * false or 0, while opening and closing stay with FileHandle.
 */
#include "fs/util/Handle.h"
#include "util/utilexternal.h"

FolderHandle::FolderHandle(const std::wstring& path) : FileHandle(path) {}

bool FolderHandle::Seek(uint64_t) { return false; }
bool FolderHandle::SetEndOfFile(uint64_t) { return false; }
uint32_t FolderHandle::Read(void*, uint32_t) { return 0; }
uint32_t FolderHandle::ReadAt(void*, uint32_t, uint64_t, IoResult*) { return 0; }
uint32_t FolderHandle::Write(const void*, uint32_t) { return 0; }
uint32_t FolderHandle::WriteAt(const void*, uint32_t, uint64_t, IoResult*) { return 0; }
bool FolderHandle::CopyFrom(const std::wstring&, uint32_t) { return false; }
uint32_t FolderHandle::GetTypeId() { return kFolderType; }

// RemoveDirectoryW removes only an empty folder, so one with entries needs recursive. The error
// output is written only on failure.
bool FolderHandle::Delete(bool recursive, uint32_t* error) {
    bool removed = recursive ? DeleteTree(entryPath.c_str()) : RemoveDirectoryW(entryPath.c_str()) != FALSE;
    if (removed) return true;
    lastError = GetLastError();
    if (error) *error = lastError;
    return false;
}

// The folder itself and every missing parent.
bool FolderHandle::Create() { return CreateDirectoryTree((entryPath + L"\\").c_str()); }
