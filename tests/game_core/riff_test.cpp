/*
 * Tests the RIFF writer and reader against one small sample form. The writer appends to a byte
 * vector, and its Close calls must pair with the opened forms and chunks from the inside out. The
 * reader works on a plain buffer: it finds a form, then looks among that form's direct children by
 * id. Overwritten sizes and cut buffers check that lengths are tested before they are followed.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/riff.h"

namespace {

using plat::FourCC;
using plat::RiffChunk;
using plat::RiffReader;
using plat::RiffWriter;

// A form "TEST" holding "ODD1" (3 bytes), a nested form "INNR" with "DAT2", and "LAST".
std::vector<std::uint8_t> SampleForm() {
  std::vector<std::uint8_t> out;
  RiffWriter w(&out);
  EXPECT_TRUE(w.CreateForm(FourCC("TEST")));
  EXPECT_TRUE(w.CreateChunk(FourCC("ODD1")));
  EXPECT_TRUE(w.Write("abc", 3));
  // Close returns the header plus the data, 8 + 3, without the padding byte.
  EXPECT_EQ(w.Close(), 11u);
  EXPECT_TRUE(w.CreateForm(FourCC("INNR")));
  EXPECT_TRUE(w.CreateChunk(FourCC("DAT2")));
  EXPECT_TRUE(w.Write("xy", 2));
  EXPECT_EQ(w.Close(), 10u);
  EXPECT_EQ(w.Close(), 22u);
  EXPECT_TRUE(w.CreateChunk(FourCC("LAST")));
  EXPECT_EQ(w.Close(), 8u);
  // The padding does count in the parent: 12 for the form's header and type, 12 for the padded
  // chunk, 22 and 8. That makes 54 bytes, and the stored size is 46 because it leaves out the
  // first 8.
  EXPECT_EQ(w.Close(), 12u + 12 + 22 + 8);
  return out;
}

TEST(Riff, WriterLaysOutChunksWithSizesAndPadding) {
  std::vector<std::uint8_t> bytes = SampleForm();
  const std::uint8_t expected[] = {
      'R', 'I', 'F', 'F', 46, 0, 0, 0, 'T', 'E', 'S', 'T',  //
      'O', 'D', 'D', '1', 3,  0, 0, 0, 'a', 'b', 'c', 0,    // padded to even
      'R', 'I', 'F', 'F', 14, 0, 0, 0, 'I', 'N', 'N', 'R',  //
      'D', 'A', 'T', '2', 2,  0, 0, 0, 'x', 'y',            //
      'L', 'A', 'S', 'T', 0,  0, 0, 0,
  };
  ASSERT_EQ(bytes.size(), sizeof expected);
  EXPECT_EQ(0, std::memcmp(bytes.data(), expected, sizeof expected));
}

TEST(Riff, ReaderFindsFormsAndChunksAnywhereInTheirParent) {
  std::vector<std::uint8_t> bytes = SampleForm();
  RiffReader r(bytes.data(), bytes.size());
  RiffChunk form, chunk, inner;
  EXPECT_FALSE(r.FindForm(FourCC("NONE"), &form));
  ASSERT_TRUE(r.FindForm(FourCC("TEST"), &form));
  ASSERT_TRUE(r.FindChunk(form, FourCC("LAST"), &chunk));
  EXPECT_EQ(chunk.size, 0u);
  // A nested form has the same id as the outer one, so the fourth argument picks it by its type.
  ASSERT_TRUE(r.FindChunk(form, plat::kRiffId, &inner, FourCC("INNR")));
  ASSERT_TRUE(r.FindChunk(inner, FourCC("DAT2"), &chunk));
  char data[8] = {};
  // A read is cut to what the chunk holds, here 2 of the 8 bytes asked for.
  EXPECT_EQ(r.Read(chunk, 0, data, sizeof data), 2u);
  EXPECT_STREQ(data, "xy");
  // Children of a form are not searched from its parent.
  EXPECT_FALSE(r.FindChunk(form, FourCC("DAT2"), &chunk));
  ASSERT_TRUE(r.FindChunk(form, FourCC("ODD1"), &chunk));
  // From offset 1 two of the three bytes are left. The padding byte is not handed out, so offset 3
  // gives nothing.
  EXPECT_EQ(r.Read(chunk, 1, data, sizeof data), 2u);
  EXPECT_EQ(r.Read(chunk, 3, data, sizeof data), 0u);
  // Searches that find nothing do not mark the reader as broken; bad sizes do.
  EXPECT_FALSE(r.broken());
}

TEST(Riff, ReaderWalksChildrenInFileOrder) {
  std::vector<std::uint8_t> bytes = SampleForm();
  RiffReader r(bytes.data(), bytes.size());
  RiffChunk form, c;
  ASSERT_TRUE(r.FindForm(FourCC("TEST"), &form));
  std::vector<std::uint32_t> ids;
  // A null previous chunk starts the walk. Later calls pass the same object as previous and
  // result, so NextChunk has to be done with the old one before it writes the new.
  for (bool more = r.NextChunk(form, nullptr, &c); more; more = r.NextChunk(form, &c, &c)) ids.push_back(c.id);
  EXPECT_EQ(ids, (std::vector<std::uint32_t>{FourCC("ODD1"), plat::kRiffId, FourCC("LAST")}));
}

// Sizes that run past their parent or the buffer are never followed.
TEST(Riff, SizesAreCheckedAgainstTheBuffer) {
  struct Case {
    const char* what;
    std::size_t offset;  // of the u32 to overwrite
    std::uint32_t value;
  };
  // The buffer allows a form size of 46, so 47 is one too many. Sizes near 2^32 would wrap to
  // small numbers if a header or padding were added in 32 bits: 0xFFFFFFF8 + 8 gives 0. The nested
  // form starts at byte 24, and its size must cover at least the 4 bytes of its type.
  const Case cases[] = {
      {"form larger than the buffer", 4, 47},
      {"form size near 2^32", 4, 0xFFFFFFF8u},
      {"chunk past its form", 16, 40},
      {"chunk size near 2^32", 16, 0xFFFFFFFFu},
      {"nested form too small for its type", 28, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint8_t> bytes = SampleForm();
    plat::PutLE32(bytes.data() + c.offset, c.value);
    RiffReader r(bytes.data(), bytes.size());
    RiffChunk form, chunk;
    // Some cases fail at the form itself and others while walking its chunks. Either way the last
    // chunk is not reached and the reader reports broken.
    if (r.FindForm(FourCC("TEST"), &form)) {
      EXPECT_FALSE(r.FindChunk(form, FourCC("LAST"), &chunk));
    }
    EXPECT_TRUE(r.broken());
  }
}

TEST(Riff, TruncatedBufferHoldsNoForm) {
  std::vector<std::uint8_t> bytes = SampleForm();
  // The stored size asks for the full 54 bytes, so any shorter buffer must be refused.
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    RiffReader r(bytes.data(), n);
    RiffChunk form;
    EXPECT_FALSE(r.FindForm(FourCC("TEST"), &form)) << n;
  }
}

TEST(Riff, WriterRefusesDataOutsideAChunk) {
  std::vector<std::uint8_t> out;
  RiffWriter w(&out);
  EXPECT_FALSE(w.Write("a", 1));
  // With nothing open, Close returns 0 and adds no bytes.
  EXPECT_EQ(w.Close(), 0u);
  EXPECT_TRUE(out.empty());
}

}  // namespace
