// ReadSyncFolderRecord over folder records in each of its three sources: the
// FolderType file and the two streams of the ID file. Whatever the bytes, a
// source that opens gives a record with every field written, and the same
// fields as the bytes parsed in memory.
#pragma once

#include "fs/util/BencodedRecord.h"
#include "fuzz/BencodeMutations.h"
#include "fuzz/ScratchFile.h"
#include "shellext/SyncFolder.h"

namespace fuzz {

class RecordTarget : public BencodedTarget {
public:
    RecordTarget()
        : BencodedTarget({
              "d4:modei1e5:owner5:user14:typei2ee",
              "d31:disable_remove_from_all_devicesi1e4:modei1e5:owner0:4:typei2ee",
              "d5:owner8:J\xC3\xBCrgen 4:typei1ee",
              "d4:modei4294967296e4:typei-1ee",
              "d5:owneri5e4:type1:2e",
              std::string("de\0\0\0", 5),
              "d4:mode",
              "",
          }) {}

    bool SetUp(const std::wstring& scratch) override {
        static const wchar_t* const kSources[] = {L"\\.tervane\\FolderType", L"\\.tervane\\ID:com.marovek.Orvandel",
                                                  L"\\.tervane\\ID:_TYPE"};
        for (size_t i = 0; i < 3; ++i) {
            roots_[i] = scratch + L"\\root" + std::to_wstring(i);
            ScratchFile id;
            if (!MakeFolder(roots_[i]) || !MakeFolder(roots_[i] + L"\\.tervane") ||
                !id.Create(roots_[i] + L"\\.tervane\\ID") || !sources_[i].Create(roots_[i] + kSources[i])) {
                return false;
            }
        }
        return true;
    }

    std::string Run(const std::string& input) override {
        // The file twice as often as each stream.
        static const size_t kSourceOfChoice[] = {0, 0, 1, 2};
        const size_t source = kSourceOfChoice[ChoiceOf(input, 4)];
        if (!sources_[source].Replace(input)) return std::string();  // the disk, not the reader

        SyncFolderRecord record;
        record.type = 77;
        record.mode = true;
        record.disableRemoveFromAllDevices = true;
        record.owner = L"not written";
        if (!ReadSyncFolderRecord(roots_[source], record)) return "the record source did not open";

        BencodedDict value;
        BencParser parser(input.data(), input.data() + input.size());
        if (input.size() <= kMaxRecordSize) value.Parse(parser);
        const BencodedDict* owner = value.Find("owner");
        if (record.type != uint32_t(value.GetInt("type")) || record.mode != (uint32_t(value.GetInt("mode")) != 0) ||
            record.disableRemoveFromAllDevices !=
                (uint32_t(value.GetInt("disable_remove_from_all_devices")) != 0) ||
            record.owner != (owner ? owner->ToWideString() : std::wstring())) {
            return "the record differs from its bytes parsed in memory";
        }
        return std::string();
    }

private:
    std::wstring roots_[3];
    ScratchFile sources_[3];
};

}  // namespace fuzz
