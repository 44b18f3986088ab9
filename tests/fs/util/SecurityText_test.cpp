/*
 * Checks the rewriting of security texts so that accounts appear as full SID strings, and the
 * flattening of a DACL, which drops inherited ACEs that repeat an explicit one and clears the
 * inherited flag on the others. The text functions are driven with literal SDDL, while the ACE
 * helpers get binary ACEs, mostly made by FirstAce through the Win32 converter. The last two tests
 * read from real paths. Functions that work in place report failure by their return value and must
 * then leave the caller's text as it was.
 */
#include "fs/util/SecurityText.h"

#include <gtest/gtest.h>

#include <sddl.h>

#include <string>

#include "core/Scoped.h"
#include "fs/util/TestFiles.h"

namespace {

TEST(SecurityText, NormalizeSddlSids) {
    // In the second row one alias occurs twice and both places are rewritten. Where the result is
    // false, the expected text equals the input.
    struct Case {
        const wchar_t* input;
        const wchar_t* expected;
        bool result;
    } cases[] = {
        {L"D:(A;;FA;;;BA)(A;;FR;;;S-1-5-18)", L"D:(A;;FA;;;S-1-5-32-544)(A;;FR;;;S-1-5-18)", true},
        {L"D:(A;;FA;;;BA)(A;;FR;;;BA)", L"D:(A;;FA;;;S-1-5-32-544)(A;;FR;;;S-1-5-32-544)", true},
        {L"D:(A;;FA;;;SY)(D;;FW;;;WD)", L"D:(A;;FA;;;S-1-5-18)(D;;FW;;;S-1-1-0)", true},
        {L"D:", L"D:", true},
        {L"D:(A;;FA;;;BA", L"D:(A;;FA;;;BA", false},
        {L"not a descriptor (A;;FA;;;BA)", L"not a descriptor (A;;FA;;;BA)", false},
        // "WD" first stands in the rights field: that rewrite is invalid, the text stays.
        {L"D:(A;;RCWD;;;WD)", L"D:(A;;RCWD;;;WD)", false},
    };
    for (const Case& c : cases) {
        // A copy, because the function rewrites its argument in place.
        std::wstring text = c.input;
        EXPECT_EQ(NormalizeSddlSids(text), c.result) << c.input;
        EXPECT_EQ(text, c.expected) << c.input;
    }
}

TEST(SecurityText, FindSidAliases) {
    using List = std::vector<std::wstring>;
    // Only the SID field of each ACE counts. Full S-1- strings are skipped, and aliases come back
    // in the order of the text.
    EXPECT_EQ(FindSidAliases(L"D:(A;;FA;;;BA)(A;;FR;;;S-1-5-18)(A;;FR;;;WD)"), (List{L"BA", L"WD"}));
    // An empty SID field is reported as an empty string, and a further field behind the SID does
    // not hide the alias.
    EXPECT_EQ(FindSidAliases(L"D:(A;;FA;;;)(A;;FR;;;SY;(x))"), (List{L"", L"SY"}));
    // Aliases are recognised in capitals only.
    EXPECT_EQ(FindSidAliases(L"D:(A;;FA;;;ba)"), List{});
    EXPECT_EQ(FindSidAliases(L""), List{});
}

TEST(SecurityText, OwnerGroupAndAliasExpansion) {
    EXPECT_EQ(NormalizeOwnerGroupText(L"O:BA"), L"O:S-1-5-32-544");
    EXPECT_EQ(NormalizeOwnerGroupText(L"G:SY"), L"G:S-1-5-18");
    EXPECT_EQ(NormalizeOwnerGroupText(L"O:S-1-5-18"), L"O:S-1-5-18");
    EXPECT_EQ(NormalizeOwnerGroupText(L""), L"");
    // Too short to hold a prefix and a SID, so it comes back unchanged.
    EXPECT_EQ(NormalizeOwnerGroupText(L"O"), L"O");
    EXPECT_EQ(ExpandSidAlias(L"WD"), L"S-1-1-0");
    // A text that is no alias is returned as it is, so the function can be applied to any SID
    // field.
    EXPECT_EQ(ExpandSidAlias(L"neither"), L"neither");
    EXPECT_EQ(ExpandSidAlias(L""), L"");
}

TEST(SecurityText, FlattenDacl) {
    // The ID flag is gone from every result and the aliases are expanded, while the control flags
    // in front of the first ACE (AI, P) stay.
    struct Case {
        const wchar_t* input;
        const wchar_t* expected;
    } cases[] = {
        // The inherited repeat of the explicit ACE goes; the one behind it
        // stays and loses its inherited flag.
        {L"D:AI(A;;FA;;;BA)(A;ID;FA;;;BA)(A;ID;FR;;;WD)",
         L"D:AI(A;;FA;;;S-1-5-32-544)(A;;FR;;;S-1-1-0)"},
        {L"D:(A;;FA;;;SY)(A;ID;FA;;;SY)(A;ID;FA;;;SY)(A;ID;FR;;;SY)",
         L"D:(A;;FA;;;S-1-5-18)(A;;FR;;;S-1-5-18)"},
        // Same SID and mask but other flags is no repeat.
        {L"D:P(A;OICI;FA;;;SY)(A;ID;FA;;;SY)", L"D:P(A;OICI;FA;;;S-1-5-18)(A;;FA;;;S-1-5-18)"},
        {L"D:(D;;FW;;;WD)(D;ID;FW;;;WD)(A;ID;FR;;;WD)", L"D:(D;;FW;;;S-1-1-0)(A;;FR;;;S-1-1-0)"},
    };
    for (const Case& c : cases) {
        std::wstring text = c.input;
        EXPECT_TRUE(FlattenDacl(text)) << c.input;
        EXPECT_EQ(text, c.expected) << c.input;
    }
}

// Whether the platform turns D:NO_ACCESS_CONTROL into a null DACL.
bool PlatformHasNullDacl() {
    PSECURITY_DESCRIPTOR raw = nullptr;
    // A platform that rejects the text counts as having no null DACL, which makes the test that
    // asks skip.
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:NO_ACCESS_CONTROL", SDDL_REVISION_1,
                                                              &raw, nullptr)) {
        return false;
    }
    // The converter allocates the descriptor with LocalAlloc. Taking ownership only after success
    // means there is something to free.
    LocalPtr<void> descriptor(raw);
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    // A null DACL grants everyone full access, whereas an empty one grants nobody anything, so
    // being present is not enough: the pointer must be null.
    return GetSecurityDescriptorDacl(raw, &present, &dacl, &defaulted) && present && !dacl;
}

TEST(SecurityText, FlattenDaclOfANullDacl) {
    if (!PlatformHasNullDacl()) {
        GTEST_SKIP() << "this platform parses D:NO_ACCESS_CONTROL into an empty DACL (Wine), "
                        "so no null DACL can be given as text";
    }
    std::wstring text = L"D:NO_ACCESS_CONTROL";
    // A null DACL has no ACEs to flatten. The text must survive, since turning it into an empty
    // DACL would reverse its meaning.
    EXPECT_TRUE(FlattenDacl(text));
    EXPECT_EQ(text, L"D:NO_ACCESS_CONTROL");
}

TEST(SecurityText, FlattenDaclWithoutDaclOrInvalid) {
    // Without a DACL nothing is rewritten, so even the alias in O:BA stays unexpanded.
    for (const wchar_t* unchanged : {L"O:BA", L""}) {
        std::wstring text = unchanged;
        EXPECT_TRUE(FlattenDacl(text)) << unchanged;
        EXPECT_EQ(text, unchanged);
    }
    // The ACE breaks off in its SID field: the call fails and the text stays.
    std::wstring broken = L"D:(A;;FA;;;";
    EXPECT_FALSE(FlattenDacl(broken));
    EXPECT_EQ(broken, L"D:(A;;FA;;;");
}

// An ACE of the given SDDL, the first of its DACL.
AceCopy FirstAce(const wchar_t* sddl) {
    PSECURITY_DESCRIPTOR raw = nullptr;
    EXPECT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &raw,
                                                                     nullptr))
        << sddl;
    LocalPtr<void> descriptor(raw);
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    GetSecurityDescriptorDacl(raw, &present, &dacl, &defaulted);
    void* ace = nullptr;
    // No DACL or no ACE gives an empty copy, which Header cannot turn into a usable pointer, so
    // callers pass SDDL with at least one ACE.
    if (!dacl || !GetAce(dacl, 0, &ace)) return {};
    const uint8_t* bytes = static_cast<const uint8_t*>(ace);
    // ACEs vary in length with their SID, so AceSize decides how much is copied. A copy is needed
    // because the descriptor is freed on return.
    return AceCopy(bytes, bytes + static_cast<ACE_HEADER*>(ace)->AceSize);
}

// Points into the buffer of ace and is valid only as long as that lives. A temporary from FirstAce
// lasts until the end of the full expression, which covers the call it is passed to.
const ACE_HEADER* Header(const AceCopy& ace) {
    return reinterpret_cast<const ACE_HEADER*>(ace.data());
}

TEST(SecurityText, ContainsEqualAce) {
    const AceList list = {FirstAce(L"D:(A;;FA;;;SY)"), FirstAce(L"D:(D;CI;FR;;;WD)")};
    EXPECT_TRUE(ContainsEqualAce(Header(FirstAce(L"D:(A;;FA;;;SY)")), list));
    EXPECT_TRUE(ContainsEqualAce(Header(FirstAce(L"D:(D;CI;FR;;;WD)")), list));
    EXPECT_FALSE(ContainsEqualAce(Header(FirstAce(L"D:(A;;FR;;;SY)")), list));  // mask
    EXPECT_FALSE(ContainsEqualAce(Header(FirstAce(L"D:(A;;FA;;;BA)")), list));  // SID
    EXPECT_FALSE(ContainsEqualAce(Header(FirstAce(L"D:(A;CI;FA;;;SY)")), list));  // flags
    EXPECT_FALSE(ContainsEqualAce(Header(FirstAce(L"D:(A;;FA;;;SY)")), AceList{}));

    // Other ACE types compare by type and flags alone. Object ACEs cannot be
    // built from SDDL on every platform, so two headers of type 5 are made here.
    AceCopy objectAce(sizeof(ACE_HEADER) + 4 + 4 + 12, 0);
    AceCopy otherObjectAce = objectAce;
    // Both start with the same type, flags and size, so the changes made below are their only
    // differences.
    for (AceCopy* ace : {&objectAce, &otherObjectAce}) {
        ACE_HEADER* header = reinterpret_cast<ACE_HEADER*>(ace->data());
        header->AceType = ACCESS_ALLOWED_OBJECT_ACE_TYPE;
        header->AceFlags = CONTAINER_INHERIT_ACE;
        header->AceSize = static_cast<WORD>(ace->size());
    }
    otherObjectAce[sizeof(ACE_HEADER)] = 0x55;  // another mask
    otherObjectAce.back() = 0x77;               // and other trailing bytes
    // The ordinary ACE in front has another type and must be passed over; the match comes from the
    // second element.
    EXPECT_TRUE(ContainsEqualAce(Header(objectAce), AceList{list[0], otherObjectAce}));
    // Changes nothing but the flags, which is enough to end the match.
    reinterpret_cast<ACE_HEADER*>(otherObjectAce.data())->AceFlags = 0;
    EXPECT_FALSE(ContainsEqualAce(Header(objectAce), AceList{list[0], otherObjectAce}));
}

TEST(SecurityText, CollectExplicitAcesKeepsOrder) {
    PSECURITY_DESCRIPTOR raw = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(
        L"D:(A;;FR;;;WD)(A;ID;FA;;;SY)(A;;FA;;;BA)", SDDL_REVISION_1, &raw, nullptr));
    // dacl will point into this descriptor, so it has to stay alive while the ACEs are collected.
    LocalPtr<void> descriptor(raw);
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    ASSERT_TRUE(GetSecurityDescriptorDacl(raw, &present, &dacl, &defaulted));
    const AceList aces = CollectExplicitAces(dacl);
    // The inherited ACE in the middle is left out. The other two must keep their order, because
    // Windows evaluates ACEs from first to last.
    ASSERT_EQ(aces.size(), 2u);
    EXPECT_TRUE(ContainsEqualAce(Header(FirstAce(L"D:(A;;FR;;;WD)")), AceList{aces[0]}));
    EXPECT_TRUE(ContainsEqualAce(Header(FirstAce(L"D:(A;;FA;;;BA)")), AceList{aces[1]}));
}

TEST(SecurityText, ReadSecurityTextOfAFile) {
    TempDir dir(L"sectext");
    const std::wstring file = dir.Path() + L"\\f.txt";
    WriteTestFile(file, "x");
    SecurityTexts texts;
    ASSERT_EQ(ReadSecurityText(file, texts), 0u);
    // The owner and group are full SID strings; no alias survives in the DACL.
    EXPECT_EQ(texts.owner.rfind(L"O:S-1-", 0), 0u) << texts.owner;
    EXPECT_EQ(texts.group.rfind(L"G:S-1-", 0), 0u) << texts.group;
    EXPECT_EQ(texts.dacl.rfind(L"D:", 0), 0u) << texts.dacl;
    // FindSidAliases also returns an empty string for an ACE with an empty SID field, so empty
    // entries are accepted and only a real alias fails.
    for (const std::wstring& alias : FindSidAliases(texts.dacl)) EXPECT_TRUE(alias.empty()) << texts.dacl;
}

TEST(SecurityText, ReadSecurityTextOfAMissingFile) {
    TempDir dir(L"sectext");
    SecurityTexts texts;
    // Set beforehand to show that a failed read leaves the structure alone.
    texts.owner = L"kept";
    // Expects some error without fixing which one.
    EXPECT_NE(ReadSecurityText(dir.Path() + L"\\missing\\f.txt", texts), 0u);
    EXPECT_EQ(texts.owner, L"kept");
    EXPECT_TRUE(texts.dacl.empty());
}

}  // namespace
