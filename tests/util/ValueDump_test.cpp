/*
 * Tests the readable dump of bencoded values: strings are quoted with escapes, printed as hex
 * digits or masked, depending on the key they sit under or the mode passed in. DumpValue writes a
 * value, often one parsed from bencode text, to a byte buffer, and the whole text is compared. The
 * last test reaches the same dump through the formatter's %D directive.
 */
#include "util/ValueDump.h"

#include <gtest/gtest.h>

#include <string>

#include "util/BencodeTestSupport.h"
#include "util/string/strfmt.h"

namespace {

using namespace std::string_literals;

std::string Dump(const BencodedDict& value, bool octal = false) {
    ScopedByteBuffer buffer;
    buffer->octalEscapes = octal;
    DumpValue(buffer.get(), value, kDumpQuoted);
    return BufferText(buffer.get());
}

// Hex drops the leading zero of a byte: 0A FF prints as A and FF, so AFF. AF 0F would print the
// same, so the text cannot be turned back into bytes. Integers ignore the key's mode, and a list
// under a hex key goes back to quoting. A null prints as nothing between its commas.
TEST(DumpValue, Texts) {
    // Built by hand, as bencode has no form for true, false or null.
    BencodedDict flags = BencodedDict::MakeList();
    flags.ListValue()->push_back(BencodedDict::MakeBool(true));
    flags.ListValue()->push_back(BencodedDict::MakeNull());
    flags.ListValue()->push_back(BencodedDict::MakeBool(false));

    // Literals such as \xFF followed by e are split because e is a hex digit and would join the
    // escape.
    struct Case {
        const char* name;
        BencodedDict value;
        std::string text;
    } cases[] = {
        {"empty dictionary", Parsed("de"), "{  }"},
        {"empty list", Parsed("le"), "[  ]"},
        {"empty containers inside", Parsed("d1:ade1:blee"), "{ \"a\": {  }, \"b\": [  ] }"},
        {"hex key", Parsed("d4:mode" "i1e5:owner2:abe"), "{ \"mode\": 1, \"owner\": \"6162\" }"},
        {"hex digits without leading zero", Parsed("d4:hash2:\n\xFF" "e"), "{ \"hash\": \"AFF\" }"},
        {"hex key with an integer", Parsed("d4:hashi-5ee"), "{ \"hash\": -5 }"},
        {"list under a hex key is quoted", Parsed("d3:sigl2:a\nee"), "{ \"sig\": [ \"a\\n\" ] }"},
        {"list of mixed elements", Parsed("d5:itemsli1e2:a\nee"), "{ \"items\": [ 1, \"a\\n\" ] }"},
        {"secret, empty", Parsed("d6:secret0:e"), "{ \"secret\": \"***\" }"},
        {"secret shows no byte", Parsed("d6:secret3:abce"), "{ \"secret\": \"***\" }"},
        {"secret as integer", Parsed("d6:secreti7ee"), "{ \"secret\": 7 }"},
        {"hex and mask only by whole key", Parsed("d5:hashx1:a5:secre1:be"), "{ \"hashx\": \"a\", \"secre\": \"b\" }"},
        {"bool and null", std::move(flags), "[ true, , false ]"},
        {"quoted key", Parsed("d3:a\"bi1ee"), "{ \"a\\\"b\": 1 }"},
        {"64-bit integers", Parsed("li-9223372036854775808ei9223372036854775807ee"),
         "[ -9223372036854775808, 9223372036854775807 ]"},
        {"nested", Parsed("d1:ad1:bld1:ci1eeeee"), "{ \"a\": { \"b\": [ { \"c\": 1 } ] } }"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.text, Dump(c.value)) << c.name;

    // The mode given for the value itself applies to a string at the top.
    ScopedByteBuffer buffer;
    DumpValue(buffer.get(), BencodedDict::MakeString("\x01\xAB"), kDumpHex);
    DumpValue(buffer.get(), BencodedDict::MakeString("pw"), kDumpMasked);
    EXPECT_EQ("\"1AB\"\"***\"", BufferText(buffer.get()));
}

TEST(AppendQuoted, Escapes) {
    struct Case {
        std::string bytes;
        std::string hex;    // octalEscapes false
        std::string octal;  // octalEscapes true
    } cases[] = {
        {"\x01\"\xC3\xA9", "\"\\u0001\\\"\xC3\xA9\"", "\"\\u0001\\\"\xC3\xA9\""},
        {"\b\t\n\f\r\\", "\"\\b\\t\\n\\f\\r\\\\\"", "\"\\b\\t\\n\\f\\r\\\\\""},
        {"a\0b"s, "\"a\\u0000b\"", "\"a\\u0000b\""},
        {"\x1F\x0B\x7F", "\"\\u001f\\u000b\x7F\"", "\"\\u0037\\u0013\x7F\""},
        {"plain text", "\"plain text\"", "\"plain text\""},
        {"", "\"\"", "\"\""},
    };
    for (const Case& c : cases) {
        for (bool octal : {false, true}) {
            ScopedByteBuffer buffer;
            buffer->octalEscapes = octal;
            AppendQuoted(buffer.get(), c.bytes.data(), c.bytes.size());
            EXPECT_EQ(octal ? c.octal : c.hex, BufferText(buffer.get()))
                << c.hex;
        }
    }
    ScopedByteBuffer buffer;
    // A null pointer counts as empty whatever the length says.
    AppendQuoted(buffer.get(), nullptr, 5);
    EXPECT_EQ("\"\"", BufferText(buffer.get()));
}

TEST(DumpValue, DeepNestingOnSmallStack) {
    const size_t n = DepthBeyondSmallStack();
    std::string text;
    bool ran = RunOnSmallStack([&] {
        // value is parsed, dumped and destroyed inside the lambda, so all three have to cope with
        // the small stack; text lives outside to be compared later.
        BencodedDict value = Parsed(std::string(n, 'l') + "d4:hash1:\x01" "e" + std::string(n, 'e'));
        text = Dump(value);
    });
    ASSERT_TRUE(ran);
    std::string opening, closing;
    for (size_t i = 0; i < n; ++i) opening += "[ ";
    for (size_t i = 0; i < n; ++i) closing += " ]";
    EXPECT_TRUE(text == opening + "{ \"hash\": \"1\" }" + closing);  // not EXPECT_EQ: no huge failure text
}

TEST(DumpDirective, ThroughFormatter) {
    BencodedDict record = Parsed("d4:mode" "i1e5:owner2:ab6:secret3:xyze");
    const std::string dump = "{ \"mode\": 1, \"owner\": \"6162\", \"secret\": \"***\" }";
    BencodedDict list = Parsed("li1ee");

    EXPECT_EQ("<" + dump + ">", FormatToString("<%D>", &record));
    EXPECT_EQ("<>", FormatToString("<%D>", static_cast<const BencodedDict*>(nullptr)));
    // The angle brackets come from the format; the directive itself prints the word invalid for a
    // value that is not a dictionary.
    EXPECT_EQ("<invalid>", FormatToString("<%D>", &list));
    // Width and precision do not apply; the arguments after it are read in order.
    BencodedDict empty = Parsed("de");
    EXPECT_EQ("<{  }>", FormatToString("<%20D>", &empty));
    EXPECT_EQ("<" + dump + ">", FormatToString("<%-80.3D>", &record));
    EXPECT_EQ("<invalid> 7", FormatToString("<%20D> %d", &list, 7));

    // In wide output the text is widened byte by byte; a fixed sink cuts it.
    BencodedDict accented = Parsed("d1:k1:\xE9" "e");
    EXPECT_EQ(L"[{ \"k\": \"\u00e9\" }]", FormatToString(L"[%D]", &accented));
    char small[8];
    // Eight bytes hold seven characters and the terminator. The result is the count stored, not
    // the length the full text would need.
    EXPECT_EQ(7, FormatToBuffer(small, sizeof small, "%D", &record));
    EXPECT_EQ("{ \"mode", std::string(small));
}

}  // namespace
