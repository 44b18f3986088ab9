/*
 * Checks the exact bytes that Serialize appends to a buffer for the different kinds of value.
 * Encoded runs it on a fresh buffer and returns the content as a string, so the expectations can
 * be plain literals. Dictionary entries are written in byte order of their keys, whatever the
 * order of insertion, which is what lets a parsed input be compared with its own output.
 */
#include "util/Bencode.h"

#include <gtest/gtest.h>

#include <string>

#include "util/BencodeTestSupport.h"

namespace {

using namespace std::string_literals;

// BufferText copies by length, so NUL bytes in the encoding are kept.
std::string Encoded(const BencodedDict& value) {
    ScopedByteBuffer buffer;
    BencodedDict::Serialize(buffer.get(), value);
    return BufferText(buffer.get());
}

TEST(BencodedDictSerialize, KeyOrderAndExactBytes) {
    BencodedDict record;
    record.InsertInt("type", 2);
    record.Insert("owner", BencodedDict::MakeString("user1"));
    record.InsertInt("mode", 1);
    EXPECT_EQ("d4:modei1e5:owner5:user14:typei2ee", Encoded(record));

    // The agent reads its command messages in this form.
    BencodedDict message;
    // The length prefix counts bytes, not characters: the accented letter takes two, which makes
    // 22 bytes for 21 characters.
    message.Insert("path", BencodedDict::MakeString("\\\\server\\share\\f\xC3\xA9.txt"));
    message.InsertInt("last", 1);
    message.InsertInt("action", 3);
    EXPECT_EQ("d6:actioni3e4:lasti1e4:path22:\\\\server\\share\\f\xC3\xA9.txte", Encoded(message));

    BencodedDict share;
    BencodedDict* files = share.Insert("files", BencodedDict::MakeList());
    files->ListValue()->push_back(BencodedDict::MakeString("C:\\a"));
    files->ListValue()->push_back(BencodedDict::MakeString("C:\\b"));
    share.InsertInt("action", 7);
    EXPECT_EQ("d6:actioni7e5:filesl4:C:\\a4:C:\\bee", Encoded(share));

    // A prefix sorts first; bytes compare unsigned.
    BencodedDict keys;
    // Inserted in the reverse of the expected order. As a signed char 0xC3 is negative and would
    // sort before "a".
    keys.InsertInt("\xC3", 3);
    keys.InsertInt("ab", 2);
    keys.InsertInt("a", 1);
    keys.InsertInt("", 0);
    EXPECT_EQ("d0:i0e1:ai1e2:abi2e1:\xC3i3ee", Encoded(keys));
}

TEST(BencodedDictSerialize, ValueForms) {
    BencodedDict none = BencodedDict::MakeInt32(0);
    BencodedDict taken(std::move(none));  // leaves `none` of type none
    BencodedDict withEmptyValues;
    // Insert moves from `none`, which is of type None again afterwards and can serve as a case of
    // its own in the table. None and Null add no bytes, so this dictionary is written as two bare
    // keys.
    withEmptyValues.Insert("n", std::move(none));
    withEmptyValues.Insert("z", BencodedDict::MakeNull());

    struct Case {
        const char* name;
        BencodedDict value;
        // A std::string rather than a C string, because the binary case holds a NUL.
        std::string bytes;
    } cases[] = {
        {"int32 -1", BencodedDict::MakeInt32(-1), "i-1e"},
        {"int32 0", BencodedDict::MakeInt32(0), "i0e"},
        {"int64 min", BencodedDict::MakeInt64(INT64_MIN), "i-9223372036854775808e"},
        {"int64 max", BencodedDict::MakeInt64(INT64_MAX), "i9223372036854775807e"},
        {"bool", BencodedDict::MakeBool(true), "i1e"},
        {"empty string", BencodedDict::MakeString(""), "0:"},
        {"binary string", BencodedDict::MakeString("a\0\xFF"s), "3:a\0\xFF"s},
        {"empty list", BencodedDict::MakeList(), "le"},
        {"empty dictionary", BencodedDict(), "de"},
        {"none and null values write their key alone", std::move(withEmptyValues), "d1:n1:ze"},
        {"none", std::move(none), ""},
        {"null", BencodedDict::MakeNull(), ""},
    };
    for (const Case& c : cases) EXPECT_EQ(c.bytes, Encoded(c.value)) << c.name;
}

TEST(BencodedDictSerialize, AppendsToBuffer) {
    ScopedByteBuffer buffer;
    buffer->Append("xy", 2, 1);
    // Serialize does not clear the buffer, so values can be written one behind the other: `xy`,
    // then `le`, then `i5e`.
    BencodedDict::Serialize(buffer.get(), BencodedDict::MakeList());
    BencodedDict::Serialize(buffer.get(), BencodedDict::MakeInt32(5));
    EXPECT_EQ("xylei5e", BufferText(buffer.get()));
}

TEST(BencodedDictSerialize, ParsedRecordRoundTrips) {
    const std::string inputs[] = {
        "d4:listli-1e0:d1:k3:a\0bee5:owner5:user14:typei2ee"s,
        "d3:a\0b" "i1ee"s,  // the key keeps the bytes after its NUL
        "ll" "le" "de" "ee",
    };
    // Equality can be asked for because the inputs already have their keys in sorted order;
    // unsorted ones would come back rearranged.
    for (const std::string& input : inputs) EXPECT_EQ(input, Encoded(Parsed(input)));
}

TEST(BencodedDictSerialize, DeepValueOnSmallStack) {
    const size_t n = DepthBeyondSmallStack();
    // The dictionary at the bottom makes the walk change container kind at full depth. For n = 2
    // the input is `lld1:ai1eeee`.
    const std::string input = std::string(n, 'l') + "d1:ai1ee" + std::string(n, 'e');
    std::string output;
    // Parsing, writing and the release of the temporary value all take place on the small stack;
    // just the output string outlives the thread.
    bool ran = RunOnSmallStack([&] { output = Encoded(Parsed(input)); });
    ASSERT_TRUE(ran);
    EXPECT_TRUE(output == input);  // not EXPECT_EQ: no 200 KB failure text
}

}  // namespace
