// Little-endian words: the plain accessors, the checked reader's bounds, and
// the appending writers read back by the reader.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/bytes.h"

namespace {

// Seven bytes, so words of both widths can be made to overhang the end. The high bytes at offset 4
// would expose sign extension: 0xFE, 0xFF must compare equal to 65534, not -2.
const std::uint8_t kBytes[] = {0x01, 0x02, 0x03, 0x04, 0xFE, 0xFF, 0x80};

TEST(Bytes, WordsAreLittleEndian) {
  EXPECT_EQ(plat::GetLE16(kBytes), 0x0201);
  EXPECT_EQ(plat::GetLE32(kBytes), 0x04030201u);
  EXPECT_EQ(plat::GetLE16(kBytes + 4), 0xFFFE);
  std::uint8_t out[4] = {};
  plat::PutLE32(out, 0xA1B2C3D4u);
  EXPECT_EQ(std::vector<std::uint8_t>(out, out + 4), (std::vector<std::uint8_t>{0xD4, 0xC3, 0xB2, 0xA1}));
  plat::PutLE16(out, 0x1234);
  EXPECT_EQ(out[0], 0x34);
  EXPECT_EQ(out[1], 0x12);
  // The four bytes form 0x3F800000, the IEEE single-precision pattern of 1.0.
  EXPECT_EQ(plat::GetLEFloat(std::vector<std::uint8_t>{0x00, 0x00, 0x80, 0x3F}.data()), 1.0f);
}

// Each case starts at an offset and reads one word; a read that would pass
// the end gives 0, moves nothing and fails the reader.
TEST(Bytes, TheReaderNeverReadsPastItsEnd) {
  enum Kind { kU8, kU16, kU32 };
  struct Case {
    std::size_t start;
    Kind kind;
    std::uint32_t value;
    bool ok;
  };
  // Offsets 3, 5 and 6 are the last where four, two and one bytes still fit in seven; one step
  // further fails. Offset 7 is the end itself, which Seek accepts but where no read succeeds.
  const Case cases[] = {
      {0, kU32, 0x04030201u, true}, {3, kU32, 0x80FFFE04u, true}, {4, kU32, 0, false},
      {5, kU16, 0x80FF, true},      {6, kU16, 0, false},          {6, kU8, 0x80, true},
      {7, kU8, 0, false},           {7, kU16, 0, false},          {7, kU32, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "at " << c.start << " kind " << c.kind);
    // A fresh reader for each case, because a failure sticks.
    plat::ByteReader r(kBytes, sizeof kBytes);
    ASSERT_TRUE(r.Seek(c.start));
    const std::uint32_t got = c.kind == kU8 ? r.U8() : c.kind == kU16 ? r.U16() : r.U32();
    EXPECT_EQ(got, c.value);
    EXPECT_EQ(r.ok(), c.ok);
    const std::size_t width = c.kind == kU8 ? 1 : c.kind == kU16 ? 2 : 4;
    EXPECT_EQ(r.position(), c.ok ? c.start + width : c.start);
    if (!c.ok) {
      // After the failures at 4 and 6 a byte is still there (0xFE, 0x80), so a 0 here comes from
      // the failed state, not from the end.
      EXPECT_EQ(r.U8(), 0) << "a failed reader stays failed";
    }
  }
}

TEST(Bytes, CopiesSkipsAndSeeksAreCheckedToo) {
  plat::ByteReader r(kBytes, sizeof kBytes);
  std::uint8_t out[3] = {0xAA, 0xAA, 0xAA};
  EXPECT_TRUE(r.Read(out, 3));
  EXPECT_EQ(out[2], 0x03);
  EXPECT_TRUE(r.Skip(3));
  EXPECT_EQ(r.remaining(), 1u);
  // The first Read left 0x01 here; restoring the marker shows whether the short copy writes even
  // the one byte remaining.
  out[0] = 0xAA;
  EXPECT_FALSE(r.Read(out, 2));
  EXPECT_EQ(out[0], 0xAA) << "a short copy copies nothing";
  EXPECT_FALSE(r.ok());

  plat::ByteReader seek(kBytes, sizeof kBytes);
  EXPECT_TRUE(seek.Seek(sizeof kBytes)) << "the end itself";
  EXPECT_EQ(seek.remaining(), 0u);
  EXPECT_FALSE(seek.Seek(sizeof kBytes + 1));
  // Offset 0 is in range, so only the earlier failure can refuse it.
  EXPECT_FALSE(seek.Seek(0)) << "failed for good";

  plat::ByteReader run(kBytes, sizeof kBytes);
  run.Skip(1);
  EXPECT_EQ(run.Bytes(2), kBytes + 1) << "the bytes in place";
  EXPECT_EQ(run.position(), 3u);
  // Position 3 leaves four bytes, and seven are asked for.
  EXPECT_EQ(run.Bytes(sizeof kBytes), nullptr);
  EXPECT_FALSE(run.ok());

  plat::ByteReader huge(kBytes, sizeof kBytes);
  EXPECT_FALSE(huge.Skip(SIZE_MAX)) << "no wrap-around";
  EXPECT_EQ(huge.Bytes(SIZE_MAX), nullptr);
  plat::ByteReader empty(nullptr, 0);
  EXPECT_EQ(empty.U32(), 0u);
  EXPECT_FALSE(empty.ok());
}

TEST(Bytes, AppendedWordsReadBack) {
  std::vector<std::uint8_t> out;
  plat::AppendLE16(out, 0xBEEF);
  plat::AppendLE32(out, 0xDEADBEEFu);
  plat::AppendLEFloat(out, -2.5f);
  // Two, four and four bytes; asserted because the float check below reads from offset 6.
  ASSERT_EQ(out.size(), 10u);
  plat::ByteReader r(out.data(), out.size());
  EXPECT_EQ(r.U16(), 0xBEEF);
  // The top bit is set, so the same 32 bits read back as a negative number.
  EXPECT_EQ(r.I32(), static_cast<std::int32_t>(0xDEADBEEFu));
  EXPECT_EQ(plat::GetLEFloat(out.data() + 6), -2.5f);
}

}  // namespace
