/*
 * Checks how path text is cut into components and joined again. TokenVector splits at a given
 * separator and drops empty tokens. PathVector first looks at the prefix, which decides the
 * separator and may stay together as one token, and then splits the rest. ParseCloudPath gives the
 * parts of a cloud path as named fields. Token lists are compared through a cast to Tokens, which
 * leaves the separator to a check of its own.
 */
#include "util/PathVector.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Tokens = std::vector<std::wstring>;

TEST(PathVector, SplitsByPrefixRules) {
    struct Case {
        std::wstring path;
        Tokens tokens;
        wchar_t separator;
        std::wstring joined;  // all components joined with the separator
    } cases[] = {
        {L"", {}, L'\\', L""},
        {L"C:\\a\\b", {L"C:", L"a", L"b"}, L'\\', L"C:\\a\\b"},
        {L"C:\\", {L"C:"}, L'\\', L"C:"},
        {L"a\\\\b\\", {L"a", L"b"}, L'\\', L"a\\b"},
        {L"\\dir", {L"dir"}, L'\\', L"dir"},
        {L"\\\\srv\\share\\x", {L"\\", L"srv", L"share", L"x"}, L'\\', L"\\\\srv\\share\\x"},
        {L"\\\\\\a", {L"\\", L"a"}, L'\\', L"\\\\a"},
        {L"\\\\", {}, L'\\', L""},
        {L"\\\\?\\C:\\x", {L"\\\\?\\C:", L"x"}, L'\\', L"\\\\?\\C:\\x"},
        {L"\\\\?\\C:", {L"\\\\?\\C:"}, L'\\', L"\\\\?\\C:"},
        {L"\\\\?\\C:\\", {L"\\\\?\\C:"}, L'\\', L"\\\\?\\C:"},
        {L"\\\\?\\C:y", {L"\\\\?\\C:"}, L'\\', L"\\\\?\\C:"},
        {L"\\\\?\\C:yz\\w", {L"\\\\?\\C:", L"z", L"w"}, L'\\', L"\\\\?\\C:\\z\\w"},
        {L"\\\\?\\UNC\\srv\\share", {L"\\\\?\\UNC", L"srv", L"share"}, L'\\', L"\\\\?\\UNC\\srv\\share"},
        {L"\\\\?\\UNC\\sr", {L"\\\\?\\UNC", L"sr"}, L'\\', L"\\\\?\\UNC\\sr"},
        {L"\\\\?\\UNC\\s", {}, L'\\', L""},
        {L"\\\\?\\Volume{0d1a}\\x", {}, L'\\', L""},
        {L"\\\\?\\C", {L"\\", L"?", L"C"}, L'\\', L"\\\\?\\C"},
        {std::wstring(L"C:\\a\0\\b", 7), {L"C:", L"a"}, L'\\', L"C:\\a"},
        {L"cloud:/a/b/c/d/e", {L"cloud://a/b/c", L"d", L"e"}, L'/', L"cloud://a/b/c/d/e"},
        {L"cloud:/a/b/c", {L"cloud://a/b/c"}, L'/', L"cloud://a/b/c"},
        {L"cloud:/a/b", {L"cloud://"}, L'/', L"cloud://"},
        {L"cloud:x/a/b/c", {L"cloud://"}, L'/', L"cloud://"},
        {L"Cloud:/a/b/c", {L"Cloud:/a/b/c"}, L'\\', L"Cloud:/a/b/c"},
    };
    for (const Case& c : cases) {
        PathVector path(c.path);
        EXPECT_EQ(static_cast<const Tokens&>(path), c.tokens) << c.path;
        EXPECT_EQ(path.separator, c.separator) << c.path;
        // Joining need not give back the input: `C:\` returns as `C:`, since no empty token stands
        // for the trailing separator.
        EXPECT_EQ(path.Join(path.separator, 0), c.joined) << c.path;
    }
}

TEST(PathVector, ParseAgainReplacesTokensAndSeparator) {
    // Starts from a cloud path, whose separator is `/`, so that a separator left over from the
    // first parse would show.
    PathVector path(L"cloud:/a/b/c/d");
    path.Parse(L"C:\\x");
    EXPECT_EQ(static_cast<const Tokens&>(path), (Tokens{L"C:", L"x"}));
    EXPECT_EQ(path.separator, L'\\');
}

TEST(TokenVector, JoinTakesAPrefixOfTheTokens) {
    // The tokens are `\`, `srv`, `share` and `x`. The second argument of Join says how many to
    // take, with the UNC marker counted as one; 0 or more than there are means all of them.
    PathVector unc(L"\\\\srv\\share\\x");
    EXPECT_EQ(unc.Join(L'\\', 1), L"\\");
    EXPECT_EQ(unc.Join(L'\\', 2), L"\\\\srv");
    EXPECT_EQ(unc.Join(L'\\', 3), L"\\\\srv\\share");
    EXPECT_EQ(unc.Join(L'\\', 0), L"\\\\srv\\share\\x");
    EXPECT_EQ(unc.Join(L'\\', 4), L"\\\\srv\\share\\x");
    EXPECT_EQ(unc.Join(L'\\', 99), L"\\\\srv\\share\\x");
    EXPECT_EQ(PathVector(L"C:\\a\\b").Join(L'/', 0), L"C:/a/b");
    EXPECT_EQ(PathVector(L"").Join(L'\\', 0), L"");
    EXPECT_EQ(PathVector(L"").Join(L'\\', 3), L"");
}

TEST(TokenVector, SplitsAtItsOwnSeparator) {
    TokenVector tokens(L",a,,b\\c,", L',');
    EXPECT_EQ(static_cast<const Tokens&>(tokens), (Tokens{L"a", L"b\\c"}));
    // Parse replaces the tokens but keeps the separator given at construction, as the next call
    // shows by splitting at commas.
    tokens.Parse(L"x");
    EXPECT_EQ(static_cast<const Tokens&>(tokens), (Tokens{L"x"}));
    tokens.Parse(L",,,");
    EXPECT_TRUE(tokens.empty());
}

TEST(PathVector, EqualsComparesSeparatorAndTokensExactly) {
    PathVector path(L"C:\\Dir\\file");
    EXPECT_TRUE(path.Equals(PathVector(L"C:\\\\Dir\\file\\")));
    // The class does not matter, just the separator and the tokens. In the `/` case below the
    // tokens agree and the separator alone makes the difference.
    EXPECT_TRUE(path.Equals(TokenVector(L"C:\\Dir\\file", L'\\')));
    EXPECT_FALSE(path.Equals(PathVector(L"C:\\dir\\file")));
    EXPECT_FALSE(path.Equals(TokenVector(L"C:/Dir/file", L'/')));
    EXPECT_FALSE(path.Equals(PathVector(L"C:\\Dir")));
    EXPECT_FALSE(path.Equals(PathVector(L"C:\\Dir\\file\\more")));
}

TEST(CloudPath, ParsesWellFormedPathsOnly) {
    // The input has one slash behind `cloud:`, but Prefix writes two. What follows the third
    // component is kept twice, as joined text and as tokens.
    CloudPath cloud = ParseCloudPath(L"cloud:/a/b/c/d/e");
    EXPECT_EQ(cloud.first, L"a");
    EXPECT_EQ(cloud.second, L"b");
    EXPECT_EQ(cloud.third, L"c");
    EXPECT_EQ(cloud.remainder, L"d/e");
    EXPECT_EQ(cloud.remainderTokens, (Tokens{L"d", L"e"}));
    EXPECT_EQ(cloud.Prefix(), L"cloud://a/b/c");

    // Too few components, a missing colon and a drive path: each leaves the fields empty, so
    // Prefix shrinks to its fixed start.
    for (const wchar_t* text : {L"cloud:/a/b", L"cloudy/a/b/c", L"c:\\a\\b\\c\\d"}) {
        CloudPath bad = ParseCloudPath(text);
        EXPECT_TRUE(bad.first.empty() && bad.second.empty() && bad.third.empty() && bad.remainder.empty() &&
                    bad.remainderTokens.empty())
            << text;
        EXPECT_EQ(bad.Prefix(), L"cloud://") << text;
    }

    // This test looks just at the start of the text, so true does not promise a complete path:
    // `cloud:/a/b` begins this way too and still parses to empty fields.
    EXPECT_TRUE(IsCloudPath(L"cloud:"));
    EXPECT_TRUE(IsCloudPath(L"cloud:/x"));
    EXPECT_FALSE(IsCloudPath(L"cloud"));
    EXPECT_FALSE(IsCloudPath(L"Cloud:/x"));
    EXPECT_FALSE(IsCloudPath(L" cloud:/x"));
}

}  // namespace
