// The byte order of the statistics values: the encoding the registry serves and the
// decoding the tick reads, each against the bytes written out, and the pair round trip.

#include "platform/base/LittleEndian.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>

using namespace platform;

namespace {

TEST(LittleEndian, LowestByteFirstBothWays)
{
    const struct {
        std::int32_t value;
        std::array<BYTE, 4> bytes;
    } cases[] = {
        {0, {0x00, 0x00, 0x00, 0x00}},         {1, {0x01, 0x00, 0x00, 0x00}},
        {100, {0x64, 0x00, 0x00, 0x00}},       {0x12345678, {0x78, 0x56, 0x34, 0x12}},
        {-1, {0xFF, 0xFF, 0xFF, 0xFF}},        {-2, {0xFE, 0xFF, 0xFF, 0xFF}},
        {INT32_MAX, {0xFF, 0xFF, 0xFF, 0x7F}}, {INT32_MIN, {0x00, 0x00, 0x00, 0x80}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(encodeLittleEndian(c.value), c.bytes) << c.value;
        EXPECT_EQ(decodeLittleEndian(c.bytes.data()), c.value) << c.value;
        EXPECT_EQ(decodeLittleEndian(encodeLittleEndian(c.value).data()), c.value) << c.value;
    }
}

} // namespace
