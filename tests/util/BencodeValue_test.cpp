/*
 * Exercises the bencode value type through lookup, insertion, copy, move and conversion to wide
 * text. Inputs come from Parsed, which records a test failure when a literal does not parse, or
 * from the Make functions. Two rules run through the tests: an operation that takes over a value
 * leaves its source of type None, and a copy shares no payload with its origin. The last test
 * repeats copy, assignment and release at a nesting depth that recursion could not survive on a
 * small stack.
 */
#include "util/Bencode.h"

#include <gtest/gtest.h>

#include <string>

#include "util/BencodeTestSupport.h"

namespace {

using namespace std::string_literals;

// None is a state of its own, reached here through Reset; a default value is already a dictionary
// that can be filled.
TEST(BencodedDict, DefaultIsEmptyDictionary) {
    BencodedDict value;
    ASSERT_EQ(BencodedDict::Dict, value.type());
    EXPECT_TRUE(value.DictValue()->empty());
    value.Reset();
    EXPECT_EQ(BencodedDict::None, value.type());
}

TEST(BencodedDict, FindAndGetInt) {
    // The leading `0:` is a key of length 0, so 7 is stored under the empty key; the others are a
    // = -5, s = "xy" and z = 1.
    BencodedDict value = Parsed("d0:i7e1:ai-5e1:s2:xy1:zi1ee");
    EXPECT_EQ(7, value.GetInt(nullptr));  // the null key is the empty key
    EXPECT_EQ(-5, value.GetInt("a"));
    EXPECT_EQ(0, value.GetInt("s"));  // a string
    EXPECT_EQ(0, value.GetInt("missing"));
    EXPECT_EQ("xy", *value.Find(std::string("s"))->StringValue());
    EXPECT_EQ(nullptr, value.Find("b"));

    // Keys are the same up to their first NUL.
    EXPECT_EQ(value.Find("a"), value.Find("a\0ignored"s));

    BencodedDict list = Parsed("li1ee");
    EXPECT_EQ(nullptr, list.Find("a"));
    EXPECT_EQ(0, list.GetInt("a"));

    // InsertInt keeps -1 as an Int32. Widened without its sign it would read 4294967295.
    BencodedDict small;
    small.InsertInt("n", -1);
    EXPECT_EQ(BencodedDict::Int32, small.Find("n")->type());
    EXPECT_EQ(-1, small.GetInt("n"));  // sign-extended
}

TEST(BencodedDict, InsertKeepsExistingValue) {
    BencodedDict value;
    BencodedDict* first = value.InsertInt("k", 1);
    ASSERT_NE(nullptr, first);
    BencodedDict* again = value.InsertInt("k", 2);
    EXPECT_EQ(first, again);
    EXPECT_EQ(1, value.GetInt("k"));

    BencodedDict replacement = BencodedDict::MakeString("new");
    // A taken key makes Insert answer the entry already there, yet the argument is consumed all
    // the same: a caller cannot go on using `replacement`.
    EXPECT_EQ(first, value.Insert("k", std::move(replacement)));
    EXPECT_EQ(BencodedDict::None, replacement.type());
    EXPECT_EQ(1, value.GetInt("k"));
}

TEST(BencodedDict, InsertedListCanBeFilled) {
    BencodedDict value;
    BencodedDict list = BencodedDict::MakeList();
    BencodedDict* stored = value.Insert("files", std::move(list));
    EXPECT_EQ(BencodedDict::None, list.type());
    ASSERT_NE(nullptr, stored);
    ASSERT_NE(nullptr, stored->ListValue());
    // Filling goes through the stored element because `list` gave its payload to Insert. The
    // lookup at the end shows that both elements reached the dictionary.
    stored->ListValue()->push_back(BencodedDict::MakeString("a"));
    stored->ListValue()->push_back(BencodedDict::MakeString("b"));
    EXPECT_EQ(2u, value.Find("files")->ListValue()->size());
}

TEST(BencodedDict, InsertIntoNonDictionaryReleasesArgument) {
    BencodedDict list = BencodedDict::MakeList();
    BencodedDict element = BencodedDict::MakeString("x");
    // Null reports the refusal, and the argument is emptied even so, which leaves the caller
    // nothing to release.
    EXPECT_EQ(nullptr, list.Insert("k", std::move(element)));
    EXPECT_EQ(BencodedDict::None, element.type());
    EXPECT_EQ(nullptr, list.InsertInt("k", 1));
    EXPECT_TRUE(list.ListValue()->empty());
}

TEST(BencodedDict, CopyIsDeep) {
    // Parses to a = [1, "x"] and d = {k: 2}. With a container of each kind below the top level, a
    // shallow copy would let the changes made through `copy` show up in `original`.
    BencodedDict original = Parsed("d1:ali1e1:xe1:dd1:ki2eee");
    BencodedDict copy(original);
    copy.Find("a")->ListValue()->push_back(BencodedDict::MakeInt64(9));
    copy.Find("d")->InsertInt("new", 3);
    EXPECT_EQ(2u, original.Find("a")->ListValue()->size());
    EXPECT_EQ(nullptr, original.Find("d")->Find("new"));
    EXPECT_EQ("x", *copy.Find("a")->ListValue()->at(1).StringValue());
    // Compares addresses, not texts: the two strings must be separate objects.
    EXPECT_NE(original.Find("a")->ListValue()->at(1).StringValue(), copy.Find("a")->ListValue()->at(1).StringValue());

    BencodedDict assigned = BencodedDict::MakeInt32(1);
    assigned = original;
    EXPECT_EQ(2, assigned.Find("d")->GetInt("k"));
    // Self-assignment must not release the payload before reading it.
    assigned = assigned;
    EXPECT_EQ(2, assigned.Find("d")->GetInt("k"));

    // Scalar kinds copy by value.
    for (const BencodedDict& scalar : {BencodedDict::MakeInt32(-3), BencodedDict::MakeNull(), BencodedDict::MakeBool(true)}) {
        BencodedDict c(scalar);
        EXPECT_EQ(scalar.type(), c.type());
        EXPECT_EQ(scalar.IntValue(), c.IntValue());
        EXPECT_EQ(scalar.BoolValue(), c.BoolValue());
    }
}

TEST(BencodedDict, MoveLeavesSourceNone) {
    BencodedDict source = Parsed("d1:ai1ee");
    BencodedDict target(std::move(source));
    EXPECT_EQ(BencodedDict::None, source.type());
    EXPECT_EQ(1, target.GetInt("a"));

    BencodedDict other = BencodedDict::MakeString("s");
    other = std::move(target);
    EXPECT_EQ(BencodedDict::None, target.type());
    EXPECT_EQ(1, other.GetInt("a"));
}

TEST(BencodedDict, MoveAssignFromOwnChild) {
    // The child lives inside the payload that the assignment releases.
    BencodedDict value = Parsed("d5:childd4:leafi5eee");
    // The child's payload has to be taken out before the outer dictionary is destroyed. Afterwards
    // `value` is {leaf: 5}, one level less deep.
    value = std::move(*value.Find("child"));
    EXPECT_EQ(5, value.GetInt("leaf"));

    BencodedDict list = Parsed("lli1ei2eee");
    // The inner list is first copied into a temporary, so the source no longer depends on `list`:
    // [[1, 2]] becomes [1, 2].
    list = BencodedDict(list.ListValue()->front());
    ASSERT_EQ(2u, list.ListValue()->size());
    EXPECT_EQ(2, list.ListValue()->back().IntValue());
}

TEST(BencodedDict, ToWideString) {
    // C3 A9 is the UTF-8 form of U+00E9, so five bytes become three wide characters. The next case
    // ends at the first NUL, and kinds other than string give an empty text.
    EXPECT_EQ(L"\u00e9t\u00e9", BencodedDict::MakeString("\xC3\xA9t\xC3\xA9").ToWideString());
    EXPECT_EQ(L"ab", BencodedDict::MakeString("ab\0cd"s).ToWideString());
    EXPECT_EQ(L"", BencodedDict::MakeString("").ToWideString());
    EXPECT_EQ(L"", BencodedDict::MakeInt32(5).ToWideString());
    EXPECT_EQ(L"", BencodedDict().ToWideString());
}

TEST(BencodedDict, DeepCopyAndReleaseOnSmallStack) {
    const size_t n = DepthBeyondSmallStack();
    std::string input = std::string(n, 'l') + std::string(n, 'e');
    bool same = false;
    bool ran = RunOnSmallStack([&] {
        // The values live inside the lambda so that their destructors run on the small stack too.
        BencodedDict original = Parsed(input);
        BencodedDict copy(original);
        original.Reset();
        size_t depth = 0;
        // Goes down through the front elements until it meets the empty innermost list. Three
        // lists, `llleee`, allow two steps, hence n - 1.
        for (const BencodedDict* node = &copy; node && !node->ListValue()->empty(); ++depth)
            node = &node->ListValue()->front();
        same = depth == n - 1;
        BencodedDict assigned;
        assigned = copy;
    });
    ASSERT_TRUE(ran);
    EXPECT_TRUE(same);
}

}  // namespace
