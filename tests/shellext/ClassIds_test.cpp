/*
 * Checks that a class id's index lands in the last digits of the first group, as 5 gives 3D71C205,
 * and that the text, binary and lookup forms agree.
 */
#include "shellext/ClassIds.h"

#include <gtest/gtest.h>

#include <objbase.h>

namespace {

TEST(ClassIds, TextsFollowTheTemplate) {
    EXPECT_EQ(FormatClassId(0), L"{3D71C200-B71E-0002-0702-B04F19D6E853}");
    EXPECT_EQ(FormatClassId(5), L"{3D71C205-B71E-0002-0702-B04F19D6E853}");
    EXPECT_EQ(FormatClassId(6), L"{3D71C206-B71E-0002-0702-B04F19D6E853}");
    EXPECT_EQ(FormatExtensionVersion(), L"2.7.2");
}

TEST(ClassIds, TextAndBinaryFormsAgree) {
    for (uint8_t index = 0; index < kClassIdCount; ++index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(ClassIdStrings[index], FormatClassId(index));
        CLSID parsed;
        ASSERT_EQ(CLSIDFromString(ClassIdStrings[index].c_str(), &parsed), S_OK);
        EXPECT_TRUE(IsEqualCLSID(parsed, ClassIdGuid(index)));
        // Trying each pair shows that an id matches its own index and no other.
        for (uint8_t other = 0; other < kClassIdCount; ++other) {
            EXPECT_EQ(IsClassId(parsed, other), other == index);
        }
    }
}

}  // namespace
