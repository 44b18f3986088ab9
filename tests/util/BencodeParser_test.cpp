#include "util/Bencode.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "util/BencodeTestSupport.h"

namespace {

using namespace std::string_literals;

// Parses `input` from a block that ends exactly where the input does.
bool ParseGuarded(const std::string& input, BencodedDict& value) {
    GuardedBytes bytes(input);
    BencParser parser(bytes.begin(), bytes.end());
    return value.Parse(parser);
}

TEST(BencParser, TokensAndPositions) {
    const std::string input = "i-12e4:spamldex";
    GuardedBytes bytes(input);
    BencParser parser(bytes.begin(), bytes.end());
    struct Expected {
        int code;
        size_t dataOffset;  // from the start of the input
        size_t length;
    } expected[] = {
        {IBencParser::Integer, 1, 3}, {IBencParser::String, 7, 4},  {IBencParser::ListStart, 12, 0},
        {IBencParser::DictStart, 13, 0}, {IBencParser::End, 14, 0},
    };
    for (const Expected& e : expected) {
        const char* data = nullptr;
        size_t length = 99;
        ASSERT_EQ(e.code, parser.Next(&data, &length));
        EXPECT_EQ(bytes.begin() + e.dataOffset, data);
        EXPECT_EQ(e.length, length);
    }
    const char* data = bytes.begin();
    size_t length = 99;
    EXPECT_EQ(IBencParser::Malformed, parser.Next(&data, &length));
    EXPECT_EQ(nullptr, data);
    length = 99;
    EXPECT_EQ(IBencParser::Exhausted, parser.Next(&data, &length));
    EXPECT_EQ(0u, length);

    BencParser empty(nullptr, nullptr);
    EXPECT_EQ(IBencParser::Exhausted, empty.Next(&data, &length));
}

TEST(BencodedDictParse, MalformedInputsFailCleanly) {
    const std::string cases[] = {
        "", "e", "i5e", "3:abc", "x", "l", "d",
        "d1:ai1e1:ai2ee",           // duplicate key
        "d3:a\0b" "i1e3:a\0c" "i2ee"s,  // keys equal up to their first NUL
        "d1:ai1e",                  // not closed
        "di1ei2ee",                 // integer key
        "dlei1ee",                  // list key
        "d1:ae",                    // key without value
        "d1:a",                     // key at the end
        "l1:ax1:be",                // stray byte in a list
        "d1:a9:xe",                 // count beyond the input
        "l3:ab",                    // string cut short by the end
        "l5",                       // count at the end
        "l5x",                      // count closed by another byte
        "li", "li-", "li12", "d1:ai5",  // integer tokens at the very end
        "li5i6e",                   // the list is never closed
        "li5:9:abcdefghie",         // 14 bytes behind the 'i': the 'e' is swallowed
        // Counts that a narrower or wrapping count would accept.
        "l4294967296:e",            // 2^32
        "l4294967297:xe",           // 2^32 + 1
        "l18446744073709551615:e",  // 2^64 - 1
        "l18446744073709551616:e",  // 2^64
        "l18446744073709551617:xe", // 2^64 + 1
        "l99999999999999999999999999:e",
    };
    for (const std::string& input : cases) {
        BencodedDict value;
        EXPECT_FALSE(ParseGuarded(input, value)) << input;
        EXPECT_EQ(BencodedDict::None, value.type()) << input;
        EXPECT_EQ(nullptr, value.Find("a")) << input;
        EXPECT_EQ(0, value.GetInt("a")) << input;
    }
}

TEST(BencodedDictParse, ContainersAndTrailingBytes) {
    struct Case {
        std::string input;
        BencodedDict::Type type;
    } cases[] = {
        {"de", BencodedDict::Dict},
        {"le", BencodedDict::List},
        {"de\0\0\0"s, BencodedDict::Dict},
        {"dexyz:1", BencodedDict::Dict},
        {"lei5e", BencodedDict::List},
    };
    for (const Case& c : cases) {
        BencodedDict value;
        ASSERT_TRUE(ParseGuarded(c.input, value)) << c.input;
        EXPECT_EQ(c.type, value.type()) << c.input;
        if (c.type == BencodedDict::Dict) EXPECT_TRUE(value.DictValue()->empty());
        else EXPECT_TRUE(value.ListValue()->empty());
    }
}

TEST(BencodedDictParse, IntegerForms) {
    struct Case {
        std::string input;
        int64_t a;
        int64_t b;  // 0 when the input has no b
    } cases[] = {
        {"d1:ai0ee", 0, 0},
        {"d1:ai-42ee", -42, 0},
        {"d1:ai-0ee", 0, 0},
        {"d1:ai007ee", 7, 0},
        {"d1:aiee", 0, 0},
        {"d1:ai-ee", 0, 0},
        {"d1:ai9223372036854775807ee", LLONG_MAX, 0},
        {"d1:ai-9223372036854775808ee", LLONG_MIN, 0},
        {"d1:ai9223372036854775808ee", LLONG_MAX, 0},
        {"d1:ai-9223372036854775809ee", LLONG_MIN, 0},
        {"d1:ai99999999999999999999ee", LLONG_MAX, 0},
        {"d1:ai-99999999999999999999ee", LLONG_MIN, 0},
        // Closed by ':' with at most 13 bytes behind the 'i'.
        {"d1:ai5:1:bi6ee", 5, 6},
        // More than 13 bytes behind the 'i': the token is those 13 bytes.
        {"d1:ai5:abcdefghijkl1:bi6ee", 5, 6},
        {"d1:ai-123456789012:1:bi6ee", -123456789012, 6},
    };
    for (const Case& c : cases) {
        BencodedDict value;
        ASSERT_TRUE(ParseGuarded(c.input, value)) << c.input;
        ASSERT_NE(nullptr, value.Find("a")) << c.input;
        EXPECT_EQ(BencodedDict::Int64, value.Find("a")->type()) << c.input;
        EXPECT_EQ(c.a, value.GetInt("a")) << c.input;
        EXPECT_EQ(c.b, value.GetInt("b")) << c.input;
    }
}

TEST(BencodedDictParse, ListElementsInOrder) {
    struct Case {
        std::string input;
        std::string shape;  // one letter per element: i integer, s string, l list, d dictionary
    } cases[] = {
        {"li5i6ee", "ii"},
        {"li5:8:abcdefghe", "is"},  // exactly 13 bytes behind the 'i'
        {"li5lee", "il"},
        {"l0:3:a\0be"s, "ss"},
        {"ldelei1e1:xe", "dlis"},
    };
    for (const Case& c : cases) {
        BencodedDict value;
        ASSERT_TRUE(ParseGuarded(c.input, value)) << c.input;
        const BencodedList& list = *value.ListValue();
        ASSERT_EQ(c.shape.size(), list.size()) << c.input;
        for (size_t i = 0; i < list.size(); ++i) {
            const char kinds[] = {'?', 'i', 'i', 's', 'l', 'd'};
            EXPECT_EQ(c.shape[i], kinds[list[i].type() < 6 ? list[i].type() : 0]) << c.input << " at " << i;
        }
    }
    BencodedDict value;
    ASSERT_TRUE(ParseGuarded("li5i6ee", value));
    EXPECT_EQ(5, (*value.ListValue())[0].IntValue());
    EXPECT_EQ(6, (*value.ListValue())[1].IntValue());
    ASSERT_TRUE(ParseGuarded("li5:8:abcdefghe", value));
    EXPECT_EQ("abcdefgh", *(*value.ListValue())[1].StringValue());
    ASSERT_TRUE(ParseGuarded("l0:3:a\0be"s, value));
    EXPECT_EQ("a\0b"s, *(*value.ListValue())[1].StringValue());
}

TEST(BencodedDictParse, NestedRecordAndReplacedValue) {
    BencodedDict value;
    ASSERT_TRUE(ParseGuarded("d4:listli1ed1:k1:vee5:owner5:user14:typei2ee", value));
    EXPECT_EQ(2, value.GetInt("type"));
    EXPECT_EQ("user1", *value.Find("owner")->StringValue());
    const BencodedList& list = *value.Find("list")->ListValue();
    ASSERT_EQ(2u, list.size());
    EXPECT_EQ(1, list[0].IntValue());
    EXPECT_EQ("v", *list[1].Find("k")->StringValue());

    // A second parse replaces the value; a failed one leaves nothing behind.
    ASSERT_TRUE(ParseGuarded("d1:ai1ee", value));
    EXPECT_EQ(nullptr, value.Find("type"));
    EXPECT_FALSE(ParseGuarded("d1:ai1e", value));
    EXPECT_EQ(BencodedDict::None, value.type());
}

TEST(BencodedDictParse, DeepNestingOnSmallStack) {
    const size_t n = DepthBeyondSmallStack();
    std::string dicts;
    for (size_t i = 0; i < n; ++i) dicts += "d1:a";
    struct Case {
        std::string input;
        bool ok;
        size_t depth;  // containers below the top-level one
    } cases[] = {
        {std::string(n, 'l') + std::string(n, 'e'), true, n - 1},
        {std::string(n, 'l'), false, 0},
        {std::string(n, 'l') + std::string(n - 1, 'e'), false, 0},
        {dicts + "de" + std::string(n, 'e'), true, n},
        {dicts + "de", false, 0},
    };
    for (const Case& c : cases) {
        bool parsed = !c.ok;
        size_t depth = 0;
        bool ran = RunOnSmallStack([&] {
            BencodedDict value;
            parsed = ParseGuarded(c.input, value);
            for (const BencodedDict* node = &value;; ++depth) {
                const BencodedList* list = node->ListValue();
                node = list ? (list->empty() ? nullptr : &list->front()) : node->Find("a");
                if (!node) break;
            }
            // `value` is released here, on the small stack.
        });
        ASSERT_TRUE(ran);
        EXPECT_EQ(c.ok, parsed) << c.input.size();
        EXPECT_EQ(c.depth, depth) << c.input.size();
    }
}

}  // namespace
