#include "shellext/SyncFolder.h"

#include <memory>
#include <vector>

#include "fs/util/Handle.h"
#include "util/Bencode.h"
#include "util/PathVector.h"

namespace {

// A record is a few dozen bytes; anything this large is not one the agent
// wrote, and reading it would only let outside input size our allocation.
constexpr uint64_t kMaxRecordSize = 1u << 20;

struct RecordSource {
    const wchar_t* suffix;
    uint32_t handleType;
};

// Tried in this order; the first that opens is the record, even when empty.
const RecordSource kRecordSources[] = {
    {L"\\.tervane\\FolderType", kFileType},
    {L"\\.tervane\\ID\\com.marovek.Orvandel", kStreamType},
    {L"\\.tervane\\ID\\_TYPE", kStreamType},
};

std::shared_ptr<TervaneHandle> OpenRecordSource(const std::wstring& root) {
    for (const RecordSource& source : kRecordSources) {
        std::shared_ptr<TervaneHandle> handle =
            CreateHandle(PathVector(root + source.suffix), source.handleType);
        handle->Open(kOpenRead, 0);
        if (handle->IsOpen()) return handle;
    }
    return nullptr;
}

// The record's content parsed; a value without keys when it is too large.
BencodedDict ParseRecord(TervaneHandle& handle) {
    BencodedDict value;
    const uint64_t size = handle.GetSize(nullptr);
    if (size > kMaxRecordSize) return value;

    // Bytes a short read leaves out stay zero; the parser sees exactly the buffer.
    std::vector<char> buffer(static_cast<size_t>(size), '\0');
    handle.Read(buffer.data(), static_cast<uint32_t>(buffer.size()));
    BencParser parser(buffer.data(), buffer.data() + buffer.size());
    value.Parse(parser);
    return value;
}

}  // namespace

bool ReadSyncFolderRecord(std::wstring root, SyncFolderRecord& record) {
    std::shared_ptr<TervaneHandle> handle = OpenRecordSource(root);
    if (!handle) return false;

    const BencodedDict value = ParseRecord(*handle);
    // Integers count by their low 32 bits; a key of another kind reads as absent.
    record.type = static_cast<uint32_t>(value.GetInt("type"));
    record.mode = static_cast<uint32_t>(value.GetInt("mode")) != 0;
    record.disableRemoveFromAllDevices =
        static_cast<uint32_t>(value.GetInt("disable_remove_from_all_devices")) != 0;
    const BencodedDict* owner = value.Find("owner");
    record.owner = owner ? owner->ToWideString() : std::wstring();

    handle->Close();
    return true;
}
