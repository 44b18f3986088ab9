// Named entries of a zip archive that lies in memory, read in place.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/StdAfx.h"
#include "util/MemoryStream.h"
#include "util/ResourceData.h"
#include "util/ZipArchiveHandle.h"

// Outcome of ZipArchive::Open; the container's own failures (kDataNotLoaded,
// kDataNotFound, kDataEmpty) are passed on as they are.
constexpr uint32_t kZipOk = 0;
constexpr uint32_t kZipNotAnArchive = 4;
// Outcome of ZipArchive::Read.
constexpr uint32_t kZipEntryNotFound = 1;
constexpr uint32_t kZipInflateFailed = 2;
constexpr uint32_t kZipEntryUnreadable = 3;
// Outcome of ZipArchive::Read when memory ran out: the entry may be readable
// once there is memory again.
constexpr uint32_t kZipNoMemory = 5;

class ZipArchive {
public:
    ZipArchive();
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    // Opens the archive over the container's range and lists its entries; called
    // once, on a new archive. The outcome is in `status` and `entryNames`.
    void Open(std::shared_ptr<DataContainer> data);
    // Inflates the whole entry `name` (a leading '/' is ignored, ASCII letters
    // match in either case) into `out`. False when it cannot be found, opened
    // or inflated; `out` is left untouched when it is not found or cannot be
    // opened. The content is never made larger than the entry's data can
    // yield, whatever its headers claim; an entry that could yield more than
    // 16 MiB is not read. Throws nothing.
    bool Read(const std::wstring& name, std::vector<uint8_t>& out);

private:
    void ListEntries();
    bool ReadEntry(const std::wstring& name, std::vector<uint8_t>& out);

    std::shared_ptr<DataContainer> container;
    UnzipHandle handle;
    MemoryStream stream;

public:
    // Outcome of the last Open or Read.
    uint32_t status;
    // Every entry's name in central-directory order (at most its first 260 bytes).
    std::vector<std::wstring> entryNames;

private:
    // Held by Read for its whole run: minizip keeps one current entry per archive.
    CRITICAL_SECTION lock;
};
