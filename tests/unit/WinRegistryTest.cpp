/*
 * Checks how TWinRegistry opens keys and reads small binary values from their sub keys, against a
 * registry held in the process. The fixture installs that registry as the IRegistry backend, which
 * TWinRegistry and the direct Reg calls then both reach, while the tests fill it with fixed or
 * produced values. Buffers start with known bytes because a read that finds nothing or fails must
 * leave them as they were. The count of open handles shows whether each sub key was closed again.
 * The last test installs a backend without a registry instead.
 */
#include "registry/WinRegistry.h"

#include "platform/api/Registry.h"
#include "platform/base/Exceptions.h"
#include "support/Fakes.h"

#include <gtest/gtest.h>

#include <array>

using namespace platform;

namespace {

class WinRegistryTest : public ::testing::Test {
protected:
    InProcessRegistry registry;
    // Declared after the registry it refers to: members are destroyed in reverse order, so the
    // registry outlives its use as the backend.
    ScopedBackend<IRegistry> backend {registry};
};

// expectedResult is the number of bytes read; it is not looked at in rows that expect an error.
struct ValueCase {
    const char* label;
    DWORD type;
    std::vector<BYTE> data;
    std::int32_t expectedResult;
    bool expectError;
};

TEST_F(WinRegistryTest, ReadsBinaryValuesThatFitAndRejectsOthers)
{
    // A value must be REG_BINARY and fit the four bytes of the buffer. The dword row has the same
    // data as the first one, so its type alone is refused, and the 8-byte value raises an error
    // instead of being cut short.
    const std::vector<ValueCase> cases = {
        {"4-byte binary", REG_BINARY, {37, 0, 0, 0}, 4, false},
        {"2-byte binary", REG_BINARY, {0x11, 0x22}, 2, false},
        {"empty binary", REG_BINARY, {}, 0, false},
        {"8-byte binary", REG_BINARY, {1, 2, 3, 4, 5, 6, 7, 8}, 0, true},
        {"4-byte dword", REG_DWORD, {37, 0, 0, 0}, 0, true},
        {"string", REG_SZ, {'h', 'i', 0}, 0, true},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.label);
        registry.setValue(HKEY_DYN_DATA, "PerfStats\\StatData", "KERNEL\\CPUUsage", c.type, c.data);
        // Made anew for each case and destroyed at the end of the round, which is why no handle is
        // open after the loop.
        TWinRegistry reg(HKEY_DYN_DATA, "PerfStats");
        std::array<BYTE, 4> buffer = {0xAA, 0xBB, 0xCC, 0xDD};
        if (c.expectError) {
            try {
                reg.ReadSubKeyBinary("StatData", "KERNEL\\CPUUsage", buffer.data(), 4);
                // FAIL returns from the test and throws nothing the handler below would catch.
                FAIL() << "no error raised";
            } catch (const ERegistryException& e) {
                EXPECT_STREQ(e.what(), "Invalid data type for 'KERNEL\\CPUUsage'");
            }
            EXPECT_EQ(buffer, (std::array<BYTE, 4> {0xAA, 0xBB, 0xCC, 0xDD}));
        } else {
            EXPECT_EQ(reg.ReadSubKeyBinary("StatData", "KERNEL\\CPUUsage", buffer.data(), 4),
                      c.expectedResult);
            // The value's bytes laid over the starting ones: the 2-byte case gives 11 22 CC DD,
            // the empty one leaves all four. Data in this branch is at most four bytes long, so
            // the copy stays inside the array.
            std::array<BYTE, 4> expected = {0xAA, 0xBB, 0xCC, 0xDD};
            std::copy(c.data.begin(), c.data.end(), expected.begin());
            EXPECT_EQ(buffer, expected) << "only the value's bytes change";
        }
        // The current key is back and the sub key closed, also after an error.
        EXPECT_EQ(reg.CurrentPath(), "PerfStats");
        // The one handle left is reg's own; two would mean that the sub key stayed open.
        EXPECT_EQ(registry.openHandleCount(), 1u);
    }
    EXPECT_EQ(registry.openHandleCount(), 0u) << "release closes the key";
}

TEST_F(WinRegistryTest, MissingSubKeyOrValueGivesZeroAndLeavesBufferAlone)
{
    registry.setValue(HKEY_DYN_DATA, "PerfStats\\StatData", "KERNEL\\CPUUsage", REG_BINARY,
                      {1, 0, 0, 0});
    TWinRegistry reg(HKEY_DYN_DATA, "PerfStats");
    std::array<BYTE, 4> buffer = {9, 9, 9, 9};
    // Zero is also the result for an empty value, so a caller cannot tell absent from empty by it.
    EXPECT_EQ(reg.ReadSubKeyBinary("NoSuchKey", "KERNEL\\CPUUsage", buffer.data(), 4), 0);
    EXPECT_EQ(reg.ReadSubKeyBinary("StatData", "KERNEL\\Nothing", buffer.data(), 4), 0);
    EXPECT_EQ(buffer, (std::array<BYTE, 4> {9, 9, 9, 9}));
}

// A produced value is made once per read (its size and its data come from the same
// production), and a producer with nothing to give reads as absent: no bytes, no error.
TEST_F(WinRegistryTest, AProducedValueIsMadeOncePerReadAndNothingReadsAsAbsent)
{
    int produced = 0;
    bool present = true;
    // The producer holds both variables by reference, so changing present below takes effect
    // without registering the value again.
    registry.setDynamicValue(HKEY_DYN_DATA, "PerfStats\\StatData", "KERNEL\\CPUUsage", REG_BINARY,
                             4, [&]() -> std::optional<std::vector<BYTE>> {
                                 if (!present)
                                     return std::nullopt;
                                 const auto n = static_cast<BYTE>(++produced);
                                 return std::vector<BYTE> {n, 0, 0, 0};
                             });
    TWinRegistry reg(HKEY_DYN_DATA, "PerfStats");
    std::array<BYTE, 4> buffer = {9, 9, 9, 9};
    // The first read must give 1. If asking for the size and fetching the data each ran the
    // producer, it would give 2.
    for (BYTE expected : {1, 2}) {
        EXPECT_EQ(reg.ReadSubKeyBinary("StatData", "KERNEL\\CPUUsage", buffer.data(), 4), 4);
        EXPECT_EQ(buffer, (std::array<BYTE, 4> {expected, 0, 0, 0}));
    }
    EXPECT_EQ(produced, 2);

    present = false;
    buffer = {9, 9, 9, 9};
    EXPECT_EQ(reg.ReadSubKeyBinary("StatData", "KERNEL\\CPUUsage", buffer.data(), 4), 0);
    EXPECT_EQ(buffer, (std::array<BYTE, 4> {9, 9, 9, 9}));
    present = true;
    EXPECT_EQ(reg.ReadSubKeyBinary("StatData", "KERNEL\\CPUUsage", buffer.data(), 4), 4);
    // The read that found nothing returned before the counter went up, so this production is the
    // third.
    EXPECT_EQ(buffer, (std::array<BYTE, 4> {3, 0, 0, 0}));
    EXPECT_EQ(registry.openHandleCount(), 1u);
}

// Reads through two handles of one key at once, the first closed mid-read: each handle's
// read keeps its own produced value, and a closed handle is gone for every call.
TEST_F(WinRegistryTest, HandlesReadOnTheirOwnAndAClosedOneIsGone)
{
    int produced = 0;
    registry.setDynamicValue(HKEY_DYN_DATA, "PerfStats\\StatData", "KERNEL\\CPUUsage", REG_BINARY,
                             4, [&]() -> std::optional<std::vector<BYTE>> {
                                 const auto n = static_cast<BYTE>(++produced);
                                 return std::vector<BYTE> {n, 0, 0, 0};
                             });
    HKEY first = 0;
    HKEY second = 0;
    // Key names match without regard to case: this opens the same key as the next call, yet under
    // a handle of its own.
    ASSERT_EQ(RegOpenKeyExA(HKEY_DYN_DATA, "perfstats\\statdata", KEY_ALL_ACCESS, &first),
              ERROR_SUCCESS);
    ASSERT_EQ(RegOpenKeyExA(HKEY_DYN_DATA, "PerfStats\\StatData", KEY_ALL_ACCESS, &second),
              ERROR_SUCCESS);
    ASSERT_NE(first, second);
    DWORD size = 0;
    // Without a buffer only the size is asked for, but that already makes the value: 1 for the
    // first handle, 2 for the second.
    ASSERT_EQ(RegQueryValueExA(first, "KERNEL\\CPUUsage", nullptr, nullptr, &size), ERROR_SUCCESS);
    ASSERT_EQ(RegQueryValueExA(second, "kernel\\cpuusage", nullptr, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(produced, 2);
    ASSERT_EQ(RegCloseKey(first), ERROR_SUCCESS);
    std::array<BYTE, 4> data {};
    // The size goes in as the buffer's capacity and comes back as the value's length, so it is set
    // again before each read of data.
    size = 4;
    // Gives the 2 made when this handle asked for the size. A new production would give 3, and
    // closing the first handle must not drop it.
    ASSERT_EQ(RegQueryValueExA(second, "KERNEL\\CPUUsage", nullptr, data.data(), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(data, (std::array<BYTE, 4> {2, 0, 0, 0})) << "the second handle's own read";
    EXPECT_EQ(produced, 2);
    size = 4;
    EXPECT_EQ(RegQueryValueExA(first, "KERNEL\\CPUUsage", nullptr, data.data(), &size),
              ERROR_INVALID_HANDLE);
    // Closing twice fails and leaves the second handle open, as the count of one shows.
    EXPECT_EQ(RegCloseKey(first), ERROR_INVALID_HANDLE);
    EXPECT_EQ(registry.openHandleCount(), 1u);
    ASSERT_EQ(RegCloseKey(second), ERROR_SUCCESS);
    EXPECT_EQ(registry.openHandleCount(), 0u);
}

TEST_F(WinRegistryTest, LeadingBackslashOpensFromTheRoot)
{
    // Two sub keys of the same name, told apart by their value: 1 under the root, 2 under
    // PerfStats.
    registry.setValue(HKEY_DYN_DATA, "StatData", "V", REG_BINARY, {1, 0, 0, 0});
    registry.setValue(HKEY_DYN_DATA, "PerfStats\\StatData", "V", REG_BINARY, {2, 0, 0, 0});
    TWinRegistry reg(HKEY_DYN_DATA, "PerfStats");
    std::int32_t value = 0;
    ASSERT_EQ(reg.ReadSubKeyBinary("\\StatData", "V", &value, 4), 4);
    EXPECT_EQ(value, 1);
    // The read from the root did not move the current key, so the plain name is again looked up
    // under PerfStats.
    ASSERT_EQ(reg.ReadSubKeyBinary("StatData", "V", &value, 4), 4);
    EXPECT_EQ(value, 2);
}

TEST_F(WinRegistryTest, CreatesTheKeyWhenMissingAndStripsItsBackslash)
{
    ASSERT_FALSE(registry.keyExists(HKEY_DYN_DATA, "PerfStats"));
    TWinRegistry reg(HKEY_DYN_DATA, "\\PerfStats");
    EXPECT_TRUE(registry.keyExists(HKEY_DYN_DATA, "PerfStats"));
    EXPECT_NE(reg.CurrentKey(), 0u);
    // The name is kept as it was given; only the key that is created loses the backslash.
    EXPECT_EQ(reg.KeyName(), "\\PerfStats");
}

TEST(WinRegistryWithoutRegistry, OpensNothingAndReadsZero)
{
    // The machine has no registry at all.
    NoRegistry none;
    ScopedBackend<IRegistry> backend(none);
    TWinRegistry reg(HKEY_DYN_DATA, "PerfStats");
    EXPECT_EQ(reg.CurrentKey(), 0u);
    std::int32_t value = 77;
    // No registry reads like a missing value: zero bytes, no exception, and the 77 stays.
    EXPECT_EQ(reg.ReadSubKeyBinary("StatData", "KERNEL\\CPUUsage", &value, 4), 0);
    EXPECT_EQ(value, 77);
}

} // namespace
