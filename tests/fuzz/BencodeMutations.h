// Mutations of bencoded input by its structure: values of the wrong kind under
// the keys the readers look for, strings of invalid UTF-8, huge integers and
// deeply nested values, written back to bytes by the product's own writer.
#pragma once

#include <string>

#include "fuzz/FuzzTarget.h"
#include "fuzz/Mutations.h"
#include "util/Bencode.h"

namespace fuzz {

// The keys that the readers and the value dump treat specially.
const char* const kKnownKeys[] = {
    "type",     "mode", "owner", "disable_remove_from_all_devices", "qmx_status", "qmx_type", "secret",
    "hash",     "share", "peer", "p", "sig", "action", "path", "last", "files", "", "a", "a\0b",
};

// Fragments for the byte-level mutations, used when a change by structure is not chosen or not
// possible. Many are broken on purpose, and several numbers sit at an integer limit: 4294967295 is
// the largest 32-bit length, and `i9223372036854775808e` is one past the largest signed 64-bit
// value.
inline FormatHints BencodeHints() {
    FormatHints hints;
    hints.tokens = {"i", "e", "l", "d", ":", "0:", "-", "le", "de", "ie", "i-e", "i-0e", "i007e", "i1:",
                    "i5:abcdefghijkl", "1:a", "3:abc", "4294967295:", "18446744073709551616:",
                    "99999999999999999999:", "2147483648:", "i9223372036854775808e", "i-9223372036854775809e",
                    "d1:ai1e1:ai2ee", "4:type", "4:mode", "5:owner", "10:qmx_status", "8:qmx_type", "6:secret",
                    std::string("\0", 1), "\xFF"};
    // Each pair is an opening and its matching end. A dictionary needs a key before its value,
    // hence `d1:a`; `li0e` puts an integer ahead of the nested value.
    hints.nests = {{"l", "e"}, {"d1:a", "e"}, {"li0e", "e"}};
    return hints;
}

// Copies by length, so NUL bytes inside strings survive, and the copy outlives the scoped buffer.
// BencodeTarget compares these bytes to tell whether two values are written alike.
inline std::string SerializedBytes(const BencodedDict& value) {
    ScopedByteBuffer buffer;
    BencodedDict::Serialize(buffer.get(), value);
    return std::string(reinterpret_cast<const char*>(buffer->data), buffer->length);
}

inline BencodedDict RandomString(FuzzRandom& random) {
    std::string bytes;
    switch (random.Below(5)) {
    case 0: bytes = random.Pick(kInvalidUtf8); break;
    case 1: bytes = random.Pick(kInterestingDecimals); break;
    case 2: bytes.assign(random.Skewed(4096), char(random.Below(256))); break;
    // Valid text that mixes characters of one, two, three and four UTF-8 bytes.
    case 3: bytes = "J\xC3\xBCrgen \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80"; break;
    default:
        // Skewed(32) yields 1 to 32, so this branch does not produce an empty string.
        for (size_t i = random.Skewed(32); i > 0; --i) bytes += char(random.Below(256));
        break;
    }
    return BencodedDict::MakeString(bytes);
}

// A chain of `depth` containers, built without recursion.
inline BencodedDict DeepValue(FuzzRandom& random, size_t depth) {
    // Drawn once, so a chain is all lists or all dictionaries.
    const bool lists = random.OneIn(2);
    BencodedDict root = lists ? BencodedDict::MakeList() : BencodedDict();
    BencodedDict* at = &root;
    // The root is the first level, so the loop adds depth - 1 children: depth 3 is written as
    // `llleee` or `d1:ad1:adeee`.
    for (size_t i = 1; i < depth; ++i) {
        BencodedDict child = lists ? BencodedDict::MakeList() : BencodedDict();
        if (lists) {
            at->ListValue()->push_back(std::move(child));
            // Must point at the element stored in the list, since `child` has been moved from and
            // dies at the end of this pass.
            at = &at->ListValue()->back();
        } else {
            at = at->Insert("a", std::move(child));
        }
    }
    return root;
}

// Of nine equal draws, three give integers, two strings, and one each an empty list, an empty
// dictionary, a list of 1 to 8 strings and a deep chain.
inline BencodedDict RandomValue(FuzzRandom& random) {
    switch (random.Below(9)) {
    case 0:
    case 1: {
        const int64_t n = int64_t(InterestingNumber(random));
        return BencodedDict::MakeInt64(random.OneIn(3) ? -n : n);
    }
    case 2: return BencodedDict::MakeInt32(int32_t(InterestingNumber(random)));
    case 3:
    case 4: return RandomString(random);
    case 5: return BencodedDict::MakeList();
    case 6: return BencodedDict();
    case 7: {
        BencodedDict list = BencodedDict::MakeList();
        for (size_t i = random.Skewed(8); i > 0; --i) list.ListValue()->push_back(RandomString(random));
        return list;
    }
    // Between 1 and 5000 levels, shallow ones far more often; the deep ones strain code that
    // recurses once per level.
    default: return DeepValue(random, random.Skewed(5000));
    }
}

// A container of the tree, found by a short random descent.
inline BencodedDict* RandomContainer(FuzzRandom& random, BencodedDict& root) {
    BencodedDict* at = &root;
    // The descent stops with a chance of one in three before each step, so the root itself is
    // often picked. It also stops at a container that holds no other container.
    while (!random.OneIn(3)) {
        std::vector<BencodedDict*> children;
        if (BencodedList* list = at->ListValue()) {
            for (BencodedDict& child : *list)
                if (child.ListValue() || child.DictValue()) children.push_back(&child);
        } else if (BencodedMap* dict = at->DictValue()) {
            for (auto& entry : *dict)
                if (entry.second.ListValue() || entry.second.DictValue()) children.push_back(&entry.second);
        }
        if (children.empty()) break;
        at = children[random.Below(children.size())];
    }
    return at;
}

inline void MutateTree(FuzzRandom& random, BencodedDict& root) {
    BencodedDict* at = RandomContainer(random, root);
    if (BencodedMap* dict = at->DictValue()) {
        // The random string is copied into `key` before the temporary that owns it is destroyed at
        // the end of the statement.
        const std::string key = random.OneIn(4) ? *RandomString(random).StringValue() : random.Pick(kKnownKeys);
        auto found = dict->find(key);
        if (found != dict->end() && random.OneIn(3)) {
            dict->erase(found);
        } else if (found != dict->end()) {
            found->second = RandomValue(random);  // the same key with a value of another kind
        } else {
            dict->emplace(key, RandomValue(random));
        }
    } else if (BencodedList* list = at->ListValue()) {
        // A list that has elements gets one replaced, removed or appended with equal chance: 1/3,
        // then half of the remaining 2/3. An empty list can only grow.
        if (!list->empty() && random.OneIn(3)) {
            (*list)[random.Below(list->size())] = RandomValue(random);
        } else if (!list->empty() && random.OneIn(2)) {
            list->erase(list->begin() + std::ptrdiff_t(random.Below(list->size())));
        } else {
            list->push_back(RandomValue(random));
        }
    }
}

// A well-formed seed changed by its structure; false when the seed does not parse.
inline bool MutateBencodedTree(FuzzRandom& random, std::string& bytes) {
    // `bytes` is overwritten only after a successful parse, so on false the caller still holds the
    // original input to mutate another way.
    BencodedDict value;
    BencParser parser(bytes.data(), bytes.data() + bytes.size());
    if (!value.Parse(parser)) return false;
    // One to four changes, each choosing its container afresh, so a later one may land inside a
    // value that an earlier one added.
    for (size_t i = random.Skewed(4); i > 0; --i) MutateTree(random, value);
    bytes = SerializedBytes(value);
    return true;
}

// A target whose inputs are bencoded: half of them changed by their structure.
class BencodedTarget : public SeededTarget {
protected:
    explicit BencodedTarget(std::vector<std::string> seeds) {
        seeds_ = std::move(seeds);
        hints_ = BencodeHints();
    }

    void MutateFormat(FuzzRandom& random, std::string& bytes) override {
        // The coin is tossed first; a tree mutation that returns false falls through to the byte
        // mutations, so input that does not parse is still changed.
        if (!random.OneIn(2) || !MutateBencodedTree(random, bytes)) MutateBytes(random, bytes, hints_);
    }
};

}  // namespace fuzz
