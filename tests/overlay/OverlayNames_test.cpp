/*
 * Compares the product version text, overlay names and registry keys with spelled-out literals,
 * not with values built from one another, so a version change has to be repeated here by hand.
 */
#include "overlay/OverlayNames.h"

#include <gtest/gtest.h>

namespace {

// Ends in a backslash so that a name can follow directly.
const std::wstring kIdentifiers =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\ShellIconOverlayIdentifiers\\";

TEST(OverlayNames, ExactTexts) {
    EXPECT_EQ(ProductVersionText, L"Marovek Orvandel 2.7.2");
    // A leading space and '!', the suffix straight after the version.
    EXPECT_EQ(RWOverlayName, L" !Marovek Orvandel 2.7.2RW");
    EXPECT_EQ(ROOverlayName, L" !Marovek Orvandel 2.7.2RO");
    EXPECT_EQ(DoneOverlayName, L" !Marovek Orvandel 2.7.2Done");
    EXPECT_EQ(RWOverlayKey, kIdentifiers + L" !Marovek Orvandel 2.7.2RW");
    EXPECT_EQ(ROOverlayKey, kIdentifiers + L" !Marovek Orvandel 2.7.2RO");
    EXPECT_EQ(DoneOverlayKey, kIdentifiers + L" !Marovek Orvandel 2.7.2Done");
    EXPECT_EQ(ClassesKeyPrefix, L"Software\\Classes\\");
}

}  // namespace
