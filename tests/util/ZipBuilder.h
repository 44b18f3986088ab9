// Zip archives built in memory with exactly the headers a test asks for, and
// a container over such bytes for ZipArchive::Open.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "util/ResourceData.h"

namespace ziptest {

struct Entry {
    std::string name;
    std::string content;
    bool deflated = false;
    // The size both headers state; by default the content's own.
    int64_t statedSize = -1;
    std::string extra;  // extra-field bytes of both headers
};

inline std::string RawDeflate(const std::string& content) {
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, uLong(content.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.data()));
    z.avail_in = uInt(content.size());
    z.next_out = reinterpret_cast<Bytef*>(&out[0]);
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

inline void Put16(std::string& out, uint32_t value) {
    out += char(value & 0xFF);
    out += char((value >> 8) & 0xFF);
}

inline void Put32(std::string& out, uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

// Local headers with their data, then the central directory and its end record.
inline std::string Build(const std::vector<Entry>& entries) {
    std::string out, central;
    for (const Entry& e : entries) {
        const std::string data = e.deflated ? RawDeflate(e.content) : e.content;
        const uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(e.content.data()), uInt(e.content.size())));
        const uint32_t size = e.statedSize < 0 ? uint32_t(e.content.size()) : uint32_t(e.statedSize);
        const uint32_t offset = uint32_t(out.size());
        auto common = [&](std::string& h) {
            Put16(h, 20);                        // version needed
            Put16(h, 0);                         // flags
            Put16(h, e.deflated ? Z_DEFLATED : 0);
            Put32(h, 0x00210000);                // 1980-01-01 00:00
            Put32(h, crc);
            Put32(h, uint32_t(data.size()));
            Put32(h, size);
            Put16(h, uint32_t(e.name.size()));
            Put16(h, uint32_t(e.extra.size()));
        };
        Put32(out, 0x04034B50);
        common(out);
        out += e.name + e.extra + data;

        Put32(central, 0x02014B50);
        Put16(central, 20);  // version made by
        common(central);
        Put16(central, 0);   // comment length
        Put16(central, 0);   // disk
        Put16(central, 0);   // internal attributes
        Put32(central, 0);   // external attributes
        Put32(central, offset);
        central += e.name + e.extra;
    }
    const uint32_t centralOffset = uint32_t(out.size());
    out += central;
    Put32(out, 0x06054B50);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, uint32_t(entries.size()));
    Put16(out, uint32_t(entries.size()));
    Put32(out, uint32_t(central.size()));
    Put32(out, centralOffset);
    Put16(out, 0);  // comment length
    return out;
}

// A range over bytes that someone else keeps.
class RangeData : public DataContainer {
public:
    RangeData(const void* bytes, size_t count) {
        data = bytes;
        size = count;
        status = kDataLoaded;
    }
    void Release() override {
        data = nullptr;
        size = 0;
    }
};

// A range over bytes that the container keeps.
class MemoryData : public RangeData {
public:
    explicit MemoryData(std::string bytes) : RangeData(nullptr, 0), bytes_(std::move(bytes)) {
        data = bytes_.data();
        size = bytes_.size();
    }

private:
    std::string bytes_;
};

}  // namespace ziptest
