#include "shellext/SyncFolder.h"

#include <memory>

#include "fs/util/BencodedRecord.h"
#include "fs/util/Handle.h"
#include "util/PathVector.h"

namespace {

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

}  // namespace

bool ReadSyncFolderRecord(std::wstring root, SyncFolderRecord& record) {
    std::shared_ptr<TervaneHandle> handle = OpenRecordSource(root);
    if (!handle) return false;

    const BencodedDict value = ReadBencodedRecord(*handle);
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
