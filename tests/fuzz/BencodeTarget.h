// The bencode parser, with the writer and the value dump behind it: a value
// parsed from any bytes is written, parsed again and written again to the same
// bytes; copies write the same; the dump and the 'D' directive take it whole.
#pragma once

#include <cstring>

#include "fuzz/BencodeMutations.h"
#include "fuzz/GuardedInput.h"
#include "util/Bencode.h"
#include "util/ValueDump.h"
#include "util/string/strfmt.h"

namespace fuzz {

// Records and messages as the agent and the context menu write them, and the
// corner cases of the format.
inline std::vector<std::string> BencodeSeeds() {
    return {
        "d4:modei1e5:owner5:user14:typei2ee",
        "d31:disable_remove_from_all_devicesi1e4:modei0e5:owner8:J\xC3\xBCrgen 4:typei1ee",
        "d10:qmx_statusi47e8:qmx_typei2ee",
        "d10:qmx_statusi-1ee",
        "d6:actioni3e4:lasti1e4:path24:\\\\srv\\share\\Work\\a.txte",
        "d6:actioni7e5:filesl6:C:\\a\\b6:C:\\a\\ce4:lasti1ee",
        "d4:hash2:\n\xFF" "6:secret3:abc3:sigl2:a\nee",
        "d1:ad1:bld1:ci1eeeee",
        "li5i6ee",
        "d1:ai5:1:bi6ee",
        "d1:ai5:abcdefghijkl1:bi6ee",
        "li-0ei007eiei-ei99999999999999999999ee",
        "de",
        "le",
        std::string("d3:a\0bi1e1:bi2ee", 16),
    };
}

class BencodeTarget : public BencodedTarget {
public:
    BencodeTarget() : BencodedTarget(BencodeSeeds()) {}

    std::string Run(const std::string& input) override {
        const char* data = guarded_.Place(input);
        BencodedDict value;
        BencParser parser(data, data + input.size());
        if (!value.Parse(parser)) {
            return value.type() == BencodedDict::None ? std::string() : "a failed parse left a value behind";
        }
        if (value.type() != BencodedDict::List && value.type() != BencodedDict::Dict) {
            return "the parsed top level is neither a list nor a dictionary";
        }
        if (parser.current < data || parser.current > data + input.size()) {
            return "the parser moved outside its input";
        }

        const std::string written = SerializedBytes(value);
        BencodedDict again;
        BencParser reparser(written.data(), written.data() + written.size());
        if (!again.Parse(reparser)) return "what the writer wrote does not parse";
        if (reparser.current != written.data() + written.size()) return "the written value does not end its bytes";
        if (SerializedBytes(again) != written) return "parse, write, parse, write changed the bytes";

        const BencodedDict copy(value);
        if (SerializedBytes(copy) != written) return "a copy writes other bytes";

        std::string failure = CheckDump(value);
        if (!failure.empty()) return failure;
        ReadKnownKeys(value);
        return std::string();
    }

private:
    static std::string CheckDump(const BencodedDict& value) {
        for (bool octal : {false, true}) {
            ScopedByteBuffer buffer;
            buffer->octalEscapes = octal;
            DumpValue(buffer.get(), value, kDumpQuoted);
            const std::string text(reinterpret_cast<const char*>(buffer->data), buffer->length);
            const bool list = value.type() == BencodedDict::List;
            if (text.compare(0, 2, list ? "[ " : "{ ") != 0 || text.size() < 4 ||
                text.compare(text.size() - 2, 2, list ? " ]" : " }") != 0) {
                return "the dump of a container is not enclosed in its brackets";
            }
            if (std::memchr(text.data(), '\0', text.size())) return "the dump holds a NUL byte";
        }
        // The directive, into a small fixed sink and a growable one.
        char small[48];
        const int written = FormatToBuffer(small, sizeof small, "%D|", &value);
        if (written < 0 || size_t(written) >= sizeof small) return "the 'D' directive overran its sink";
        const std::string text = FormatToString("%D", &value);
        if (value.type() == BencodedDict::Dict ? text.compare(0, 2, "{ ") != 0 : text != "invalid") {
            return "the 'D' directive gave an unexpected text";
        }
        return std::string();
    }

    // The lookups the readers make, including text conversion of any bytes.
    static void ReadKnownKeys(const BencodedDict& value) {
        for (const char* key : kKnownKeys) {
            value.GetInt(key);
            if (const BencodedDict* found = value.Find(key)) found->ToWideString();
        }
    }

    GuardedInput guarded_;
};

}  // namespace fuzz
