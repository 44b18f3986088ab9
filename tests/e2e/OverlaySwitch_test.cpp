// The host's overlay switch puts back whatever the user had: every type and
// size of value, and no value at all.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/OverlaySwitch.h"

namespace {

// A key of the test's own, so that the real switch is never touched.
constexpr wchar_t kScratchKey[] = L"Software\\TervaneTests\\OverlaySwitch";
constexpr wchar_t kValue[] = L"EnableOverlay";

// One state of the registry value. The default stands for "no value", which differs from a value
// that is present but has no bytes.
struct StoredValue {
    bool present = false;
    DWORD type = REG_NONE;
    std::vector<BYTE> bytes;

    // The type counts too: a REG_DWORD 0 and four zero bytes of REG_BINARY are different values.
    bool operator==(const StoredValue& other) const {
        return present == other.present && type == other.type && bytes == other.bytes;
    }
};

// A missing key and a missing value both come back as not present; a test that cares about the key
// must arrange that itself.
StoredValue Read() {
    StoredValue stored;
    ScopedRegKey key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kScratchKey, 0, KEY_QUERY_VALUE, key.put()) !=
        ERROR_SUCCESS) {
        return stored;
    }
    DWORD size = 0;
    // Without a buffer the query only reports the type and size; the second query below then
    // fetches the bytes.
    if (RegQueryValueExW(key.get(), kValue, nullptr, &stored.type, nullptr, &size) !=
        ERROR_SUCCESS) {
        return stored;
    }
    stored.bytes.resize(size);
    stored.present = RegQueryValueExW(key.get(), kValue, nullptr, &stored.type,
                                      stored.bytes.data(), &size) == ERROR_SUCCESS;
    stored.bytes.resize(size);
    return stored;
}

void Write(const StoredValue& stored) {
    ScopedRegKey key;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kScratchKey, 0, nullptr, 0, KEY_SET_VALUE,
                              nullptr, key.put(), nullptr),
              ERROR_SUCCESS);
    // The key was created above, so this state is an existing key without the value, unlike the
    // missing key of the last test.
    if (!stored.present) {
        RegDeleteValueW(key.get(), kValue);
        return;
    }
    ASSERT_EQ(RegSetValueExW(key.get(), kValue, 0, stored.type,
                             stored.bytes.empty() ? nullptr : stored.bytes.data(),
                             DWORD(stored.bytes.size())),
              ERROR_SUCCESS);
}

StoredValue Value(DWORD type, std::vector<BYTE> bytes) { return {true, type, std::move(bytes)}; }

StoredValue Text(const std::wstring& text) {
    const BYTE* first = reinterpret_cast<const BYTE*>(text.c_str());
    // The terminating null is stored as well: 300 characters become 301 * 2 = 602 bytes.
    return Value(REG_SZ, std::vector<BYTE>(first, first + (text.size() + 1) * sizeof(wchar_t)));
}

class OverlaySwitch : public ::testing::Test {
protected:
    // Clearing first removes what an interrupted run left behind. The result is ignored because
    // the key is normally absent here.
    void SetUp() override { RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\TervaneTests"); }
    void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\TervaneTests"); }
};

TEST_F(OverlaySwitch, PutsBackEveryEarlierValue) {
    std::vector<BYTE> pattern(100000);
    // The byte wraps at 256, and since 7 is odd, all 256 values occur before the pattern repeats,
    // so shifted or cut data would show.
    for (size_t i = 0; i < pattern.size(); ++i) pattern[i] = BYTE(i * 7);
    const struct Case {
        const char* what;
        StoredValue earlier;
    } cases[] = {
        {"no value", StoredValue{}},
        {"DWORD 0", Value(REG_DWORD, {0, 0, 0, 0})},
        {"empty binary", Value(REG_BINARY, {})},
        {"65 bytes", Value(REG_BINARY, std::vector<BYTE>(65, 0xA5))},
        {"a 300-character text", Text(std::wstring(300, L'x'))},
        {"100,000 bytes", Value(REG_BINARY, pattern)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The earlier value must be in place before the switch object is constructed, because the
        // constructor is what saves it.
        Write(c.earlier);
        {
            explorer::ScopedOverlaySwitch overlaySwitch(kScratchKey, kValue);
            ASSERT_TRUE(overlaySwitch.Set(true));
            // A REG_DWORD is stored with its low byte first, so 1 reads back as 1, 0, 0, 0.
            EXPECT_EQ(Read(), Value(REG_DWORD, {1, 0, 0, 0}));
        }
        // The inner block has ended, so the destructor has already restored the value.
        EXPECT_TRUE(Read() == c.earlier);
    }
}

TEST_F(OverlaySwitch, LeavesNoValueWhereTheKeyWasMissing) {
    {
        // SetUp removed the key, so the constructor records "none". Set then creates the key, and
        // the destructor deletes only the value, so the check is on the value and not on the key.
        explorer::ScopedOverlaySwitch overlaySwitch(kScratchKey, kValue);
        ASSERT_TRUE(overlaySwitch.Set(false));
    }
    EXPECT_FALSE(Read().present);
}

}  // namespace
