// ReadPlaceholderStatus over status streams of each of its three kinds: the
// two bencoded streams and the raw 8-byte record. Whatever the bytes, the
// status is the one the bytes give when parsed in memory.
#pragma once

#include "contextmenu/PlaceholderStatus.h"
#include "fs/util/BencodedRecord.h"
#include "fuzz/BencodeMutations.h"
#include "fuzz/ScratchFile.h"

namespace fuzz {

// Checks a reader against a second computation of the same answer. SetUp makes three files with
// one named stream each; Run then writes the input into one of those streams, reads the status
// back through the file's path and compares it with a status worked out here from the input alone.
// SetUp has to succeed before Run, which writes through the handles it leaves open.
class StatusTarget : public BencodedTarget {
public:
    StatusTarget()
        : BencodedTarget({
              "d10:qmx_statusi47e8:qmx_typei2ee",
              "d10:qmx_statusi100ee",
              "d10:qmx_statusi-5e8:qmx_typei4294967298ee",
              "d10:qmx_status3:1008:qmx_type1:2e",
              "d10:qmx_statusi47e",
              "li5ee",
              std::string("\x1E\0\0\0\0\0\0\0", 8),
              std::string("\xFF\xFF\xFF\xFF\0\0\0\0\x05\0\0\0", 12),
              "",
          }) {}

    bool SetUp(const std::wstring& scratch) override {
        static const wchar_t* const kStreams[] = {L":com.marovek.Orvandel", L":com.kaltrova.tervane", L":QMXDOWN"};
        for (size_t i = 0; i < 3; ++i) {
            placeholders_[i] = scratch + L"\\file" + std::to_wstring(i) + L".mvka";
            ScratchFile placeholder;
            // The file comes first, since CREATE_ALWAYS on it after the stream was made would drop
            // the stream.
            if (!placeholder.Create(placeholders_[i]) || !streams_[i].Create(placeholders_[i] + kStreams[i])) {
                return false;
            }
        }
        return true;
    }

    std::string Run(const std::string& input) override {
        // The first stream twice as often as each of the others.
        static const size_t kStreamOfChoice[] = {0, 0, 1, 2};
        const size_t stream = kStreamOfChoice[ChoiceOf(input, 4)];
        if (!streams_[stream].Replace(input)) return std::string();  // the disk, not the reader

        const PlaceholderStatus status = ReadPlaceholderStatus(placeholders_[stream]);
        // Index 2 is the raw stream in kStreams, so reordering that list means changing this test
        // too.
        const PlaceholderStatus expected = stream == 2 ? RawStatus(input) : BencodedStatus(input);
        if (status.percent != expected.percent || status.isFolder != expected.isFolder) {
            return "the status differs from its bytes read in memory";
        }
        return std::string();
    }

private:
    static PlaceholderStatus RawStatus(const std::string& bytes) {
        PlaceholderStatus status;
        // Short input keeps the default status; from 8 bytes on, only the first four count.
        if (bytes.size() < 8) return status;
        uint32_t value = 0;
        // Lowest byte first: 1E 00 00 00 gives 30. Without the uint8_t cast, a negative char would
        // set the higher bits.
        for (int i = 3; i >= 0; --i) value = value << 8 | uint8_t(bytes[size_t(i)]);
        status.percent = RoundPlaceholderPercent(value);
        return status;
    }

    static PlaceholderStatus BencodedStatus(const std::string& bytes) {
        PlaceholderStatus status;
        if (bytes.empty() || bytes.size() > kMaxRecordSize) return status;
        BencodedDict value;
        BencParser parser(bytes.data(), bytes.data() + bytes.size());
        // A well-formed list such as "li5ee" also keeps the defaults.
        if (!value.Parse(parser) || value.type() != BencodedDict::Dict) return status;
        if (value.Find("qmx_status")) status.percent = RoundPlaceholderPercent(uint32_t(value.GetInt("qmx_status")));
        // The cast keeps the low 32 bits, so 4294967298 counts as 2, a folder.
        status.isFolder = uint32_t(value.GetInt("qmx_type")) == 2;
        return status;
    }

    std::wstring placeholders_[3];
    ScratchFile streams_[3];
};

}  // namespace fuzz
