#include "contextmenu/PlaceholderStatus.h"

#include <algorithm>
#include <memory>

#include "fs/util/BencodedRecord.h"
#include "fs/util/Handle.h"
#include "util/PathVector.h"

namespace {

// The streams that hold the status as a bencoded dictionary, tried in this order.
const wchar_t* const kBencodedStatusStreams[] = {L"\\com.marovek.Orvandel", L"\\com.kaltrova.tervane"};
// The older raw record: the percentage in its first four bytes, little-endian.
const wchar_t kRawStatusStream[] = L"\\QMXDOWN";
constexpr uint32_t kRawRecordSize = 8;
constexpr uint32_t kFolderPlaceholder = 2;

std::shared_ptr<TervaneHandle> OpenStatusStream(const std::wstring& path, const wchar_t* stream) {
    std::shared_ptr<TervaneHandle> handle = CreateHandle(PathVector(path + stream), kStreamType);
    handle->Open(kOpenRead, 0);
    return handle->IsOpen() ? handle : nullptr;
}

PlaceholderStatus ReadBencodedStatus(TervaneHandle& stream) {
    PlaceholderStatus status;
    const BencodedDict value = ReadBencodedRecord(stream);
    // A list at the top, or anything unreadable, is no status.
    if (value.type() != BencodedDict::Dict) return status;
    // Only the low 32 bits of either integer count; a status that is no integer reads as 0.
    if (value.Find("qmx_status")) {
        status.percent = RoundPlaceholderPercent(static_cast<uint32_t>(value.GetInt("qmx_status")));
    }
    if (const BencodedDict* type = value.Find("qmx_type")) {
        status.isFolder = static_cast<uint32_t>(type->IntValue()) == kFolderPlaceholder;
    }
    return status;
}

// Bytes 4-7 are read and not used; bytes after the eighth are not read. No folder flag.
PlaceholderStatus ReadRawStatus(TervaneHandle& stream) {
    PlaceholderStatus status;
    uint8_t record[kRawRecordSize];
    std::fill(std::begin(record), std::end(record), 0xFF);
    if (stream.Read(record, kRawRecordSize) != kRawRecordSize) return status;
    const uint32_t value = uint32_t(record[0]) | uint32_t(record[1]) << 8 | uint32_t(record[2]) << 16 |
                           uint32_t(record[3]) << 24;
    status.percent = RoundPlaceholderPercent(value);
    return status;
}

}  // namespace

int32_t RoundPlaceholderPercent(uint32_t value) {
    if (value == 0xFFFFFFFFu) return -1;
    // Rounded on unsigned numbers, then limited as signed: stored values of
    // 2^31 + 2 and more come out negative.
    const int32_t rounded = static_cast<int32_t>(value - value % 5);
    return std::min(rounded, int32_t{100});
}

PlaceholderStatus ReadPlaceholderStatus(std::wstring path) {
    // The first stream that opens decides, even when it yields nothing.
    // Exhausted memory is no missing status: std::bad_alloc goes on to the
    // caller's COM boundary rather than defaults that would draw or decide wrongly.
    for (const wchar_t* stream : kBencodedStatusStreams) {
        if (std::shared_ptr<TervaneHandle> handle = OpenStatusStream(path, stream)) {
            return ReadBencodedStatus(*handle);
        }
    }
    if (std::shared_ptr<TervaneHandle> handle = OpenStatusStream(path, kRawStatusStream)) {
        return ReadRawStatus(*handle);
    }
    return PlaceholderStatus{};
}
