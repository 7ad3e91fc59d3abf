// The chunk reader, the chunk writer, and chunky sequences read back into
// element trees: one small fixture per chunk kind, and damaged chunks refused.
#include <algorithm>
#include <cmath>
#include <functional>

#include "TrevLib/L_DirIni.h"
#include "platform/riff.h"
#include "seqncr_fixture.h"
#include "restore.h"
#include "temp_folder.h"

namespace {

namespace cw = chunkwriter;
using cw::Bytes;
using cw::Timing;

// Each word goes out low byte first, so a chunk header is written here as one number: the id in
// the top byte and the chunk's whole length, header included, in the low bits. 0x01000004 becomes
// the bytes 4, 0, 0, 1, which is a chunk of id 1 holding nothing.
Bytes Raw(std::initializer_list<std::uint32_t> words) {
  Bytes b;
  for (std::uint32_t w : words) plat::AppendLE32(b, w);
  return b;
}

// Inside the tests the plain name Chunk means this fixture, which is why the writer's type is
// spelled cw::Chunk throughout.
class Chunk : public SeqncrFixture {
 protected:
  void SetUp() override {
    SeqncrFixture::SetUp();
    AddRenderer(0);  // draws every type in every dimension
  }
  // Looks into the reader table itself, so a slot left open on a path where making an element
  // failed shows up even though that path returned no slot number to the test.
  static bool AllReadersFree() {
    for (const auto& r : chunk_readers)
      if (r.in_use) return false;
    return true;
  }
  // Starts the item as a sequence and runs a frame; its element or null.
  static LE_SEQNCR_ElementRecord* StartItem(LE_DATA_DataId id, std::uint16_t label = 1) {
    // The result of the start is not looked at: a refused item is recognised by Find returning
    // null after the frame. Tests that start several items give each its own label.
    LE_SEQNCR_Start(id, label);
    Frame();
    return Find(id, label);
  }
  // Makes the sequence a child of a 2D grouping and runs a frame; the child or null.
  static LE_SEQNCR_ElementRecord* StartAsChild(const cw::Chunk& child) {
    // The parent is made 2D by an explicit dimension chunk put before the child, so the child's
    // own placement plays no part in choosing the parent's dimension. Label 50 is what a caller
    // needs to stop the parent again.
    Timing t;
    t.end_mode = 2;
    const LE_DATA_DataId id = Chunky(cw::Grouping(t).Add(cw::Dimension(2)).Add(child));
    LE_SEQNCR_ElementRecord* parent = StartItem(id, 50);
    return parent ? parent->first_child : nullptr;
  }
};

// The reader.

TEST_F(Chunk, ListsEndAtNullIdsShortLengthsAndThePartEnd) {
  struct Case {
    const char* name;
    Bytes bytes;
    std::vector<std::uint8_t> ids;  // entered in turn at the top level
  };
  // Apart from the first case, each stops after id 1 for a different reason. In the fifth the
  // second chunk begins at byte 4 and claims 9 bytes, which would end at 13 in an item of 8; in
  // the last only 2 bytes are left where a header takes 4.
  const Case cases[] = {
      {"three chunks", Raw({0x01000004, 0x02000004, 0x03000004}), {1, 2, 3}},
      {"id 0 ends the list", Raw({0x01000004, 0x00000004, 0x03000004}), {1}},
      {"id 0x80 ends the list", Raw({0x01000004, 0x80000004, 0x03000004}), {1}},
      {"a length of 3 ends the list", Raw({0x01000004, 0x02000003, 0x03000004}), {1}},
      {"a chunk reaching past the source", Raw({0x01000004, 0x02000009}), {1}},
      {"a header cut short", Bytes{4, 0, 0, 1, 4, 0}, {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::uint8_t slot = LE_CHUNK_OpenDataItem(Item(c.bytes, LE_DATA_DataChunky));
    ASSERT_LT(slot, LE_CHUNK_READER_SLOTS);
    std::vector<std::uint8_t> ids;
    // Asking for id 0 accepts whichever chunk comes next, and a return of 0 means the list is
    // over, so it ends the loop.
    while (std::uint8_t id = LE_CHUNK_Descend(slot, 0, nullptr)) {
      ids.push_back(id);
      // Leaving the chunk moves the reader behind it; without this the next descend would look for
      // a chunk inside the current one.
      LE_CHUNK_Ascend(slot);
    }
    EXPECT_EQ(ids, c.ids);
    LE_CHUNK_Close(slot);
  }
}

TEST_F(Chunk, DescendFindsAnIdInsideItsParentOnly) {
  // Outer chunk holding ids 5 and 6; then id 7 outside it.
  const Bytes bytes = Raw({0x01000014, 0x05000008, 0xAAAAAAAA, 0x06000008, 0xBBBBBBBB, 0x07000004});
  // The outer chunk is 0x14 = 20 bytes: its 4-byte header and two chunks of 8. Id 7 therefore
  // begins at byte 20, just outside.
  const std::uint8_t slot = LE_CHUNK_OpenDataItem(Item(bytes, LE_DATA_DataChunky));
  std::uint32_t length = 0;
  ASSERT_EQ(LE_CHUNK_Descend(slot, 0, &length), 1);
  // The reported length leaves out the header: 20 - 4 = 16.
  EXPECT_EQ(length, 16u);
  // Descending by id steps over chunks with other ids, here id 5, at the same level.
  EXPECT_EQ(LE_CHUNK_Descend(slot, 6, &length), 6);
  EXPECT_EQ(length, 4u);
  std::uint32_t word = 0;
  EXPECT_EQ(LE_CHUNK_ReadBytes(slot, &word, 8), 4u);  // no more than the chunk holds
  EXPECT_EQ(word, 0xBBBBBBBBu);
  LE_CHUNK_Ascend(slot);
  // The outer chunk has nothing left after id 6, and the search must not run on into the bytes
  // behind it, where an id 7 does exist.
  EXPECT_EQ(LE_CHUNK_Descend(slot, 7, nullptr), 0);
  // The failed descend entered no level, so this single ascend leaves the outer chunk and puts the
  // reader at byte 20.
  LE_CHUNK_Ascend(slot);
  EXPECT_EQ(LE_CHUNK_Descend(slot, 7, nullptr), 7);
  LE_CHUNK_Close(slot);
}

TEST_F(Chunk, ChunksNestSevenLevelsDeep) {
  Bytes bytes;
  // Each pass wraps what exists so far in one more header, so the lengths grow 4, 8, 12 up to 32
  // and the innermost chunk is an empty one.
  for (int level = 0; level < 8; ++level) {
    const Bytes inner = bytes;
    bytes = Raw({0x01000000u | static_cast<std::uint32_t>(4 + inner.size())});
    bytes.insert(bytes.end(), inner.begin(), inner.end());
  }
  const std::uint8_t slot = LE_CHUNK_OpenDataItem(Item(bytes, LE_DATA_DataChunky));
  for (int level = 0; level < 7; ++level) EXPECT_EQ(LE_CHUNK_Descend(slot, 0, nullptr), 1) << level;
  // The eighth chunk is there and well formed, so it is the depth limit that refuses it and not
  // the data.
  EXPECT_EQ(LE_CHUNK_Descend(slot, 0, nullptr), 0);
  LE_CHUNK_Close(slot);
}

TEST_F(Chunk, PositionsStayInsideTheCurrentChunk) {
  // The first chunk covers bytes 0 to 12: a header and two words. The second begins at 12, so a
  // reader that ignored the chunk's end would have real bytes to run into.
  const Bytes bytes = Raw({0x0100000C, 1, 2, 0x02000004});
  const std::uint8_t slot = LE_CHUNK_OpenDataItem(Item(bytes, LE_DATA_DataChunky));
  ASSERT_EQ(LE_CHUNK_Descend(slot, 0, nullptr), 1);
  EXPECT_EQ(LE_CHUNK_GetPosition(slot), 4u);
  EXPECT_EQ(LE_CHUNK_SetPosition(slot, 12), 1);  // exactly the end
  EXPECT_EQ(LE_CHUNK_SetPosition(slot, 13), 0);
  // Position 3 lies in the chunk's own header; 4, just behind the header, is the position the
  // descend left.
  EXPECT_EQ(LE_CHUNK_SetPosition(slot, 3), 0);
  // Starts at 7 so that the 0 expected below can only have been written by the call.
  std::uint32_t count = 7;
  EXPECT_EQ(LE_CHUNK_ReadPointer(slot, 4, &count), nullptr);  // nothing left at the end
  EXPECT_EQ(count, 0u);
  // From 8 there are 12 - 8 = 4 bytes left, so the request for 100 is cut down to 4 and still
  // succeeds. Callers have to go by the count they get back.
  LE_CHUNK_SetPosition(slot, 8);
  const void* p = LE_CHUNK_ReadPointer(slot, 100, &count);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(count, 4u);
  EXPECT_EQ(LE_CHUNK_Ascend(slot), 1);
  EXPECT_EQ(LE_CHUNK_Ascend(slot), 0);  // not inside a chunk
  LE_CHUNK_Close(slot);
}

// Slot numbers and failure codes share one return value, which is why other tests compare the
// result with LE_CHUNK_READER_SLOTS before using it as a slot.
TEST_F(Chunk, OpeningReportsWhyItFailed) {
  const LE_DATA_DataId id = Item(Raw({0x01000004}), LE_DATA_DataChunky);
  std::uint8_t slots[4];
  // One item may be read by several readers at once. These four take every slot, so the fifth open
  // fails for want of a slot and not because of the item.
  for (std::uint8_t& s : slots) s = LE_CHUNK_OpenDataItem(id);
  EXPECT_EQ(slots[3], 3);
  EXPECT_EQ(LE_CHUNK_OpenDataItem(id), LE_CHUNK_NO_FREE_SLOT);
  for (std::uint8_t s : slots) EXPECT_EQ(LE_CHUNK_Close(s), 1);
  // Slot 2 was closed by the loop above and 9 is no slot at all; both are answered with 0.
  EXPECT_EQ(LE_CHUNK_Close(2), 0);
  EXPECT_EQ(LE_CHUNK_Close(9), 0);
  EXPECT_EQ(LE_CHUNK_OpenDataItem(LE_DATA_IdFromGroupItem(16, 299)), LE_CHUNK_SOURCE_FAILED);
  EXPECT_EQ(LE_CHUNK_OpenFile("no such file.cnk"), LE_CHUNK_SOURCE_FAILED);
  EXPECT_TRUE(AllReadersFree());
  // The item stays locked while a reader reads it.
  const std::uint16_t base = LE_DATA_GetLockCount(id);
  // The count is compared with the one taken just before, so the check holds whatever locks the
  // item already carries.
  const std::uint8_t s = LE_CHUNK_OpenDataItem(id);
  EXPECT_EQ(LE_DATA_GetLockCount(id), base + 1);
  LE_CHUNK_Close(s);
  EXPECT_EQ(LE_DATA_GetLockCount(id), base);
  LI_CHUNK_RemoveSystem();
  EXPECT_EQ(LE_CHUNK_OpenDataItem(id), LE_CHUNK_READER_DOWN);
  // The reader system is shared state, so it is brought up again for whatever runs after the
  // check.
  LI_CHUNK_InitSystem();
}

TEST_F(Chunk, AFileSourceHandsOutAtMostOneBufferAtATime) {
  TempFolder folder;
  // The header announces 3004 bytes: its own 4 and 3000 of content. The resize keeps the header
  // and fills the rest with 0x5A.
  Bytes bytes = Raw({0x01000000u | 3004});
  bytes.resize(3004, 0x5A);
  folder.Write("big.cnk", std::string(bytes.begin(), bytes.end()));
  const std::string name = folder.game_path() + "big.cnk";
  const std::uint8_t slot = LE_CHUNK_OpenFile(name.c_str());
  ASSERT_LT(slot, LE_CHUNK_READER_SLOTS);
  ASSERT_EQ(LE_CHUNK_Descend(slot, 0, nullptr), 1);
  std::uint32_t count = 0;
  // A pointer can only reach as far as the reader's buffer is filled. The request for 2000 bytes
  // is therefore answered with LE_CHUNK_FILE_BUFFER_SIZE, and a caller wanting more must ask
  // again.
  const auto* p = static_cast<const std::uint8_t*>(LE_CHUNK_ReadPointer(slot, 2000, &count));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(count, LE_CHUNK_FILE_BUFFER_SIZE);
  EXPECT_EQ(p[0], 0x5A);
  Bytes rest(3000);
  // Copying is not bound to one buffer: a single call delivers all that remains, beginning where
  // the pointer read stopped.
  EXPECT_EQ(LE_CHUNK_ReadBytes(slot, rest.data(), 3000), 3000u - LE_CHUNK_FILE_BUFFER_SIZE);
  LE_CHUNK_Close(slot);
}

// The writer.

TEST_F(Chunk, TheWriterRefusesValuesOutsideTheirFields) {
  // Each case starts again from this good timing and changes one field, so a refusal can be put
  // down to that field alone.
  Timing ok;
  EXPECT_TRUE(cw::Grouping(ok).valid());
  Timing t = ok;
  // 64 is 2 to the 6th, one more than six bits can hold; the end mode of 4 below is likewise one
  // more than two bits can hold.
  t.frame_step = 64;
  EXPECT_FALSE(cw::Grouping(t).valid());
  t = ok;
  t.end_mode = 4;
  EXPECT_FALSE(cw::Grouping(t).valid());
  t = ok;
  // 0x800000 is one above the largest signed 24-bit number, while the -0x800000 used for the end
  // below is exactly the smallest one and so is accepted.
  t.start = 0x800000;
  EXPECT_FALSE(cw::Grouping(t).valid());
  t = ok;
  t.end = -0x800000;
  EXPECT_TRUE(cw::Grouping(t).valid());
  EXPECT_FALSE(cw::FileName("x", 6).valid());
  // A bad sub-chunk spoils its parent; an overlong chunk writes nothing.
  EXPECT_TRUE(cw::Grouping(ok).Add(cw::Grouping(t)).Encode().size() == 32);
  // File name number 0 is refused just as 6 is. The failure reaches the parent, whose encoding is
  // empty instead of merely lacking the name. In the line above, t is valid again, so two
  // groupings of 16 bytes give 32.
  EXPECT_TRUE(cw::Grouping(ok).Add(cw::FileName("x", 0)).Encode().empty());
  // The content alone fills the longest permitted chunk, so with the grouping's own header in
  // front it is too long.
  EXPECT_TRUE(cw::Grouping(ok).AddBytes(Bytes(cw::kMaxChunkLength, 0)).Encode().empty());
}

TEST_F(Chunk, TheWriterLaysOutTheMousePointerGroupByteForByte) {
  Timing t;
  t.frame_step = 1;
  t.parent_clock = true;
  t.end_mode = 3;
  const Bytes bytes = cw::Grouping(t).Add(cw::Dimension(2)).Encode();
  // The 21 bytes are a grouping of 16 and a dimension chunk of 5, its header and one byte of
  // content.
  EXPECT_EQ(bytes, Bytes(seqncr_pointer_sequence, seqncr_pointer_sequence + 21));
}

// One fixture per chunk kind, read back into the tree.

TEST_F(Chunk, GroupingsTakeTheirDimensionFromTheirFirstPlacement) {
  struct Case {
    const char* name;
    cw::Chunk sub;
    int dimension;  // -1: not made
  };
  const Case cases[] = {
      {"2D bounds", cw::Bounds2D(0, 0, 1, 1), 2},
      {"2D offset", cw::Offset2D(1, 1), 2},
      {"3D offset", cw::Offset3D(1, 1, 1), 3},
      {"mesh frames", cw::MeshFrames(1, 2, 0.5f), 3},
      {"dimension 3", cw::Dimension(3), 3},
      {"dimension 0", cw::Dimension(0), 0},
      {"no placement keeps the parent's", cw::NotifyCode(0), 0},
      {"dimension 1 does not exist", cw::Dimension(1), -1},
      {"dimension 4 does not exist", cw::Dimension(4), -1},
  };
  // Every case gets its own label, so Find cannot return an element left over from an earlier
  // case.
  std::uint16_t label = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Timing t;
    const LE_SEQNCR_ElementRecord* e = StartItem(Chunky(cw::Grouping(t).Add(c.sub)), label++);
    if (c.dimension < 0) {
      EXPECT_EQ(e, nullptr);
    } else {
      ASSERT_NE(e, nullptr);
      EXPECT_EQ(e->dimension, c.dimension);
      // An element has a position record exactly when it has a dimension. Code that asks for the
      // 2D or 3D position must check the dimension first, as 0 is a valid one.
      EXPECT_EQ(e->position_record != nullptr, c.dimension != 0);
    }
  }
}

TEST_F(Chunk, CommonHeaderAndStartOptionsFillTheElement) {
  // The data asks for label 9, frame step 7 and notify code 6. The first start overrides only the
  // label, with 4; the full start further down overrides the other two as well.
  Timing t;
  t.start = -3;
  t.label = 9;
  t.end = 0;
  t.frame_step = 7;
  t.parent_clock = true;
  t.end_word_bit31 = true;
  t.end_mode = 2;
  t.only_visible = true;
  const LE_DATA_DataId id = Chunky(cw::Grouping(t).Add(cw::NotifyCode(6)).Add(cw::Dope(true)));
  LE_SEQNCR_ElementRecord* e = StartItem(id, 4);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->start_offset, -3);
  EXPECT_EQ(e->label, 4);  // the command's label
  // The end of 0 in the data is not taken as time 0: the element gets LE_SEQNCR_NEVER.
  EXPECT_EQ(e->end_time, LE_SEQNCR_NEVER);
  EXPECT_EQ(e->frame_step, 7);
  EXPECT_EQ(e->end_mode, 2);
  EXPECT_EQ(e->notify_code, 6);
  const std::uint32_t data_flags = LE_SEQNCR_FLAG_PARENT_CLOCK | LE_SEQNCR_FLAG_DATA_BIT | LE_SEQNCR_FLAG_ONLY_VISIBLE |
                                   LE_SEQNCR_FLAG_OUTLINE;
  // Only the bits named above are compared, since the element may carry further flags that do not
  // come from its data.
  EXPECT_EQ(e->flags & data_flags, data_flags);
  // The start's frame step, clock mode, notify code and flags win over the data.
  LE_SEQNCR_StartFull(id, 5, LED_EI, 0, 0, 0, LED_EI, 0, 0, 0, nullptr, 0, 8, 1, 3, 1, 0, 0, nullptr, 0, 0, 2, 0, 1);
  Frame();
  e = Find(id, 5);
  ASSERT_NE(e, nullptr);
  // The long start call passes its values by position: its 3 comes back as the frame step, its 8
  // as the notify code and its 2 as the release mode.
  EXPECT_EQ(e->frame_step, 3);
  EXPECT_EQ(e->notify_code, 8);
  EXPECT_EQ(e->flags & LE_SEQNCR_FLAG_PARENT_CLOCK, 0u);
  EXPECT_NE(e->flags & LE_SEQNCR_FLAG_EVERY_TICK, 0u);
  EXPECT_NE(e->flags & LE_SEQNCR_FLAG_ABSOLUTE_IDS, 0u);
  // The release mode is a small number inside the flags word. It has to be masked and compared as
  // a whole, since a test for non-zero would not tell one mode from another.
  EXPECT_EQ(e->flags & LE_SEQNCR_FLAG_RELEASE_MASK, 2u << LE_SEQNCR_RELEASE_SHIFT);
}

TEST_F(Chunk, BitmapsTakeTheirBoundsFromThePictureOrTheData) {
  const LE_DATA_DataId picture = BitmapItem(10, 20, 3, 4);
  // Started directly by a command: without the picture's own offset.
  const LE_SEQNCR_ElementRecord* e = StartItem(picture);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->type, LE_SEQNCR_TYPE_2DBITMAP);
  EXPECT_EQ(e->end_mode, LE_SEQNCR_END_HOLD);
  plat::Rect b = LE_SEQNCR_Position2D(e)->bounds;
  // The picture is 10 by 20 with an offset of 3, 4, so the offset would show here as 3, 4, 13, 24,
  // the result expected for the child below.
  EXPECT_EQ(std::vector<int>({b.left, b.top, b.right, b.bottom}), std::vector<int>({0, 0, 10, 20}));
  // As a child inside a sequence: with it; the data ID is relative to the sequence's file.
  Timing t;
  // Rel gives the ID as a sequence stores it, relative to its own file; reading it back must give
  // the full ID again.
  e = StartAsChild(cw::Bitmap(t, Rel(picture)));
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->content_data_id, picture);
  b = LE_SEQNCR_Position2D(e)->bounds;
  EXPECT_EQ(std::vector<int>({b.left, b.top, b.right, b.bottom}), std::vector<int>({3, 4, 13, 24}));
  LE_SEQNCR_Stop(seqncr_root->first_child->data_id, 50);
  // A bounds sub-chunk wins, and absolute IDs keep their group.
  t.absolute_ids = true;
  // The full ID is passed here without Rel, since the absolute flag tells the reader to take it as
  // it stands.
  e = StartAsChild(cw::Bitmap(t, picture).Add(cw::Bounds2D(-1, -2, 5, 6)));
  ASSERT_NE(e, nullptr);
  // -1 can come only from the bounds chunk: the picture alone would give 0, and its offset 3.
  EXPECT_EQ(LE_SEQNCR_Position2D(e)->bounds.left, -1);
}

TEST_F(Chunk, OnlyTheFirstPlacementOfTheElementsDimensionIsUsed) {
  Timing t;
  t.end_mode = 2;
  const LE_DATA_DataId id = Chunky(cw::Grouping(t)
                                       .Add(cw::Offset3D(9, 9, 9))  // another dimension: passed over
                                       .Add(cw::Transform2D(10, 20, 0, 0, 0, 0, 0))
                                       .Add(cw::Transform2D(99, 99, 0, 0, 2, 2, 0))
                                       .Add(cw::Bounds2D(0, 0, 4, 4)));
  // The 3D offset comes first and makes the grouping 3D, although three 2D placements follow it.
  const LE_SEQNCR_ElementRecord* e = StartItem(id);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->dimension, 3);  // the first placement decides the dimension
  const LE_DATA_DataId id2 = Chunky(
      cw::Grouping(t).Add(cw::Transform2D(10, 20, 0, 0, 0, 0, 0)).Add(cw::Transform2D(99, 99, 0, 0, 2, 2, 0)));
  e = StartItem(id2);
  ASSERT_NE(e, nullptr);
  const LE_SEQNCR_Position2DRecord* p = LE_SEQNCR_Position2D(e);
  // Row 2 of the matrix holds the translation. If the second transform had replaced the first,
  // there would be 99 here, and if both had been applied neither 10 nor 20 would remain.
  EXPECT_EQ(p->local_matrix.m[2][0], 10.0f);
  EXPECT_EQ(p->local_matrix.m[2][1], 20.0f);
  EXPECT_EQ(p->local_matrix.m[0][0], 1.0f);
}

TEST_F(Chunk, IndirectElementsTakeTheirChildrenFromAnotherItem) {
  Timing a, b;
  a.label = 1;
  b.label = 2;
  b.start = 2;
  // The two groupings simply follow each other with no chunk around them: the item that an
  // indirect element names is a bare list of children.
  Bytes list = cw::Grouping(a).Encode();
  const Bytes second = cw::Grouping(b).Encode();
  list.insert(list.end(), second.begin(), second.end());
  const LE_DATA_DataId children = Item(list, LE_DATA_DataChunky);
  Timing t;
  t.end_mode = 2;
  t.parent_clock = true;
  const LE_SEQNCR_ElementRecord* e = StartItem(Chunky(cw::Indirect(t, Rel(children))));
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->child_source, children);
  // Only the child starting at 0 is there after the first frame; the other starts at 2 and appears
  // once the clock has moved on.
  EXPECT_EQ(Children(e), 1);
  // A child's data ID is the item its bytes are in, the list, and not the item of the sequence
  // that named it.
  EXPECT_EQ(e->first_child->data_id, children);
  Frame(2);
  EXPECT_EQ(Children(e), 2);
}

// A looping grouping without end whose indirect element names the grouping's
// own item: the sequence reaches itself, and is cut there, so each update
// makes only a few elements however long it runs.
TEST_F(Chunk, ASequenceThatReachesItselfIsCut) {
  // Stands in for the item's own number, which is not known until the item has been created from
  // these very bytes.
  constexpr std::uint32_t kMarker = 0x7E57;
  Timing loop;
  loop.end = -1;
  loop.end_mode = LE_SEQNCR_END_LOOP;
  Timing child;
  child.end_mode = LE_SEQNCR_END_HOLD;
  const Bytes bytes = cw::Grouping(loop).Add(cw::Dimension(2)).Add(cw::Indirect(child, kMarker)).Encode();
  const LE_DATA_DataId self = Item(bytes, LE_DATA_DataChunky);
  // The indirect element's item number, written once the item has its own.
  auto* data = static_cast<std::uint8_t*>(LE_DATA_UseForWriting(self));
  bool patched = false;
  // The place is found by searching for the marker, so the test does not depend on where the
  // writer puts the field. The bound of i + 4 keeps the four-byte read inside the item.
  for (std::size_t i = 0; i + 4 <= bytes.size() && !patched; ++i) {
    if (plat::GetLE32(data + i) != kMarker) continue;
    plat::PutLE32(data + i, Rel(self));
    patched = true;
  }
  // With the marker still in place the sequence would never reach itself, and the checks below
  // would show nothing about the cut.
  ASSERT_TRUE(patched);
  LE_SEQNCR_Start(self, 1);
  for (int frame = 0; frame < 20; ++frame) {
    // The log is emptied before each frame, so the count covers the elements added in that frame
    // alone and steady growth cannot hide in a total.
    log.clear();
    Frame();
    const auto made = std::count_if(log.begin(), log.end(), [](const std::string& l) { return l.starts_with("add"); });
    EXPECT_LE(made, 3) << "frame " << frame;
  }
  int depth = 0;
  for (const LE_SEQNCR_ElementRecord* e = Find(self, 1); e; e = e->first_child) ++depth;
  EXPECT_GE(depth, 2);  // the grouping and its indirect element
  // A third level is allowed: the grouping met once more below its indirect element, before the
  // cut.
  EXPECT_LE(depth, 3);
}

TEST_F(Chunk, ModelsAndMeshesCarryTheirItems) {
  Timing t;
  const LE_SEQNCR_ElementRecord* model = StartItem(Chunky(cw::Model(t, 0x11, 0x12, 0)), 1);
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->dimension, 3);
  // The stored numbers are relative, and come back as full IDs in group 16.
  EXPECT_EQ(model->content_data_id, LE_DATA_IdFromGroupItem(16, 0x11));
  EXPECT_EQ(LE_SEQNCR_Position3D(model)->further_ids[0], LE_DATA_IdFromGroupItem(16, 0x12));
  // A further item number of 0 means there is none and is kept as LED_EI, not as item 0 of the
  // group.
  EXPECT_EQ(LE_SEQNCR_Position3D(model)->further_ids[1], LED_EI);
  const LE_SEQNCR_ElementRecord* mesh = StartItem(
      Chunky(cw::Mesh(t, 0x13).Add(cw::MeshFrames(4, 5, 0.25f)).Add(cw::BoundsSize3D(2.0f))), 2);
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->type, LE_SEQNCR_TYPE_3DMESH);
  const LE_SEQNCR_Position3DRecord* p = LE_SEQNCR_Position3D(mesh);
  EXPECT_EQ(p->key_frame_a, 4);
  EXPECT_EQ(p->key_frame_b, 5);
  EXPECT_EQ(p->key_blend, 0.25f);
  // One size of 2 gives a box reaching from -2 to 2 around the origin; corners 0 and 7 are
  // checked, one on each side.
  EXPECT_EQ(p->bounds[7].x, 2.0f);
  EXPECT_EQ(p->bounds[0].z, -2.0f);
  const LE_SEQNCR_ElementRecord* preloader = StartItem(Chunky(cw::Preloader(t)), 3);
  ASSERT_NE(preloader, nullptr);
  EXPECT_EQ(preloader->dimension, 0);
}

TEST_F(Chunk, CamerasNeedAPositionAndGetDefaultSettings) {
  Timing t;
  // A camera without a placement takes over dimension 0 from above, and there is no camera of
  // dimension 0. The same chunk with a dimension or an offset added is accepted below.
  EXPECT_EQ(StartItem(Chunky(cw::Camera(t, 2, 3, 4)), 1), nullptr);  // no dimension
  const LE_SEQNCR_ElementRecord* flat = StartItem(Chunky(cw::Camera(t, 2, 3, 4).Add(cw::Dimension(2))), 2);
  ASSERT_NE(flat, nullptr);
  EXPECT_EQ(flat->notify_code, 4);
  EXPECT_EQ(LE_SEQNCR_GetSettingsFloat(flat), 1.0f);
  EXPECT_EQ(LE_SEQNCR_Position2D(flat)->bounds.left, -5);
  // The camera's notify code doubles as the index under which the element is entered in the notify
  // table.
  EXPECT_EQ(seqncr_notify_elements[4], flat);
  const LE_SEQNCR_ElementRecord* deep = StartItem(Chunky(cw::Camera(t, 2, 3, 0).Add(cw::Offset3D(0, 0, 0))), 3);
  ASSERT_NE(deep, nullptr);
  const auto* planes = static_cast<const LE_SEQNCR_Camera3DRecord*>(deep->type_record);
  EXPECT_EQ(planes->near_plane, 2.0f);
  EXPECT_EQ(planes->far_plane, 3.0f);
  // 0.7853982 is a quarter of pi, an angle of 45 degrees in radians; the 2D camera above gets 1 as
  // its default instead.
  EXPECT_NEAR(LE_SEQNCR_GetSettingsFloat(deep), 0.7853982f, 1e-7);
  EXPECT_EQ(LE_SEQNCR_Position3D(deep)->bounds[0].x, -5.0f);
}

TEST_F(Chunk, SoundsOpenTheirWaveOrTheirLastFileName) {
  const LE_DATA_DataId wave = WaveItem(90);
  Timing t;
  const LE_SEQNCR_ElementRecord* e = StartItem(
      Chunky(cw::Sound(t, Rel(wave)).Add(cw::Dimension(0)).Add(cw::Settings(0x56220F28))), 1);
  ASSERT_NE(e, nullptr);
  // The length comes from the wave, as the timing sets no end.
  EXPECT_EQ(e->end_time, 90);
  EXPECT_EQ(e->frame_step, 1);
  // The settings word 0x56220F28 is split up: the low byte 0x28 is the volume, the next, 0x0F, the
  // pan, and the upper half 0x5622 = 22050 the frequency.
  EXPECT_EQ(LE_SEQNCR_GetVolume(e), 0x28);
  EXPECT_EQ(LE_SEQNCR_GetPan(e), 0x0F);
  EXPECT_EQ(LE_SEQNCR_GetFrequency(e), 0x5622);
  EXPECT_NE(static_cast<LE_SOUND_WaveRecord*>(e->type_record)->stream, nullptr);

  TempFolder folder;
  const auto* bytes = static_cast<const std::uint8_t*>(LE_DATA_Use(wave));
  // The item's bytes are a complete wave file, so written out unchanged they give a file of the
  // same length, and the sound opened by name must again end at 90.
  folder.Write("real.wav", std::string(bytes, bytes + LE_DATA_GetCurrentSize(wave)));
  // The folder is searched like the game's own folders.
  Restore<LE_DIRINI_PathListPointer> paths(dirini_global_paths, nullptr);
  // Declared after the Restore object and therefore destroyed before it: the list built by this
  // test is freed first, and only then does the earlier list come back. The other way round, the
  // earlier list would be the one freed.
  struct FreePaths {
    ~FreePaths() { LE_DIRINI_FreePathList(&dirini_global_paths); }
  } free_paths;
  ASSERT_EQ(LE_DIRINI_AddPath(folder.game_path().c_str(), &dirini_global_paths), 1);
  const LE_DATA_DataId by_name = Chunky(
      cw::Sound(t, 0).Add(cw::FileName("missing.wav", 1)).Add(cw::FileName("real.wav", 2)));
  e = StartItem(by_name, 2);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->end_time, 90);
  // No data item is behind a sound opened by file name, so an element's content ID may be LED_EI
  // while its wave is playing.
  EXPECT_EQ(e->content_data_id, LED_EI);
  // Without a file that can be found the sound is not made, nor with a name
  // from outside the game's folders, even of a file that exists.
  EXPECT_EQ(StartItem(Chunky(cw::Sound(t, 0).Add(cw::FileName("missing.wav"))), 3), nullptr);
  EXPECT_EQ(StartItem(Chunky(cw::Sound(t, 0).Add(cw::FileName("..\\..\\elsewhere.wav"))), 4), nullptr);
  EXPECT_EQ(StartItem(Chunky(cw::Sound(t, 0).Add(cw::FileName(folder.game_path() + "real.wav"))), 5), nullptr);
  EXPECT_EQ(StartItem(Chunky(cw::Sound(t, 0).Add(cw::FileName("..\\real.wav"))), 6), nullptr);
  // Nor through a link in the game's folder to a file outside it.
  TempFolder home;
  // The name link.wav has neither a folder nor a step upwards in it, so it can be refused only by
  // looking at where the link leads.
  std::filesystem::create_symlink(folder.path() + "real.wav", home.path() + "link.wav");
  const std::string saved_home = plat::HomeFolder();
  plat::SetHomeFolder(home.path());
  e = StartItem(Chunky(cw::Sound(t, 0).Add(cw::FileName("link.wav"))), 7);
  // The home folder is shared by the whole program, so it is put back before the result is
  // checked.
  plat::SetHomeFolder(saved_home);
  EXPECT_EQ(e, nullptr);
}

TEST_F(Chunk, TweekersBlendTheirTwoKeysIntoTheirParent) {
  Timing parent;
  parent.end_mode = 2;
  parent.parent_clock = true;
  Timing tweek;
  tweek.end = 10;
  tweek.end_mode = 2;
  tweek.parent_clock = true;
  const LE_DATA_DataId id = Chunky(cw::Grouping(parent)
                                       .Add(cw::Dimension(2))
                                       .Add(cw::Tweeker(tweek, 2)
                                                .Add(cw::Offset2D(0, 0))
                                                .Add(cw::NotifyCode(0))  // not a key: another id
                                                .Add(cw::Offset2D(100, 50))));
  // The dimension chunk comes before the tweeker, so the parent is 2D and has a position that the
  // offset keys can act on.
  LE_SEQNCR_ElementRecord* e = StartItem(id);
  ASSERT_NE(e, nullptr);
  EXPECT_NE(e->flags & LE_SEQNCR_FLAG_HAS_TWEEKERS, 0u);
  ASSERT_NE(e->first_child, nullptr);
  // 0x82 is the chunk id of the 2D offset: the first key's id says what the tweeker changes, and
  // only later chunks with the same id count as its keys.
  EXPECT_EQ(e->first_child->tweeker_target, 0x82);
  Frame(5);
  const LE_SEQNCR_Position2DRecord* p = LE_SEQNCR_Position2D(e);
  EXPECT_EQ(p->extra_transform_present, 1);
  // The tweeker is at 5 of its 10, so it has gone half the way from 0, 0 to 100, 50.
  EXPECT_EQ(p->world_matrix.m[2][0], 50.0f);
  EXPECT_EQ(p->world_matrix.m[2][1], 25.0f);
  Frame(5);  // held at its end: key B
  // The pointer taken earlier still serves, because the element keeps its position record from
  // frame to frame.
  EXPECT_EQ(p->world_matrix.m[2][0], 100.0f);

  // Any other mode sets key A; mode 0 takes the extra transform away.
  const LE_DATA_DataId set = Chunky(cw::Grouping(parent)
                                        .Add(cw::Dimension(2))
                                        .Add(cw::Tweeker(tweek, 1).Add(cw::Offset2D(7, 8)).Add(cw::Offset2D(100, 50))));
  e = StartItem(set, 2);
  Frame(5);
  // Blending would give 7 + 93 * 5 / 10 = 53.5 at this time, so a 7 shows that the second key was
  // ignored.
  EXPECT_EQ(LE_SEQNCR_Position2D(e)->world_matrix.m[2][0], 7.0f);
}

TEST_F(Chunk, ASoundTweekerSetsTheStreamVolume) {
  const LE_DATA_DataId wave = WaveItem(600);
  Timing sound;
  sound.end_mode = 1;
  Timing tweek;
  tweek.end = 4;
  tweek.parent_clock = true;
  tweek.end_mode = 2;
  const LE_DATA_DataId id = Chunky(cw::Sound(sound, Rel(wave))
                                       .Add(cw::Dimension(0))
                                       .Add(cw::Tweeker(tweek, 2).Add(cw::Volume(20)).Add(cw::Volume(60))));
  ASSERT_EQ(LE_SOUND_InitRenderer(3), 1);  // plays it, so that its time follows the sound
  LE_SEQNCR_StartXYAfter(id, 1, LED_EI, 0, 0, 0, 0, 0x9);
  Frame();
  LE_SEQNCR_ElementRecord* e = Find(id, 1);
  ASSERT_NE(e, nullptr);
  // The sound's position follows this clock, so it must be moved by hand or the sound would stand
  // still however many frames are run.
  timers_clock += 3;  // 2.88 sixtieths of a second
  Frame(3);
  Frame(1);
  ASSERT_NE(e->first_child, nullptr);
  // The time is the sound's whole sixtieths, 2, and not the 4 that the two frame calls would add.
  // This puts the tweeker at 2 of 4: 20 + 40 * 2 / 4 = 40.
  EXPECT_EQ(e->time, 2);
  const auto* stream = static_cast<LE_SOUND_WaveRecord*>(e->type_record)->stream;
  std::int32_t volume = 0;
  // The volume is read from the playing buffer as well as from the element, since a change kept
  // only in the element would not be heard.
  ASSERT_TRUE(stream->buffer->GetVolume(&volume));
  EXPECT_EQ(volume, LE_SOUND_VolumeToHundredths(40));  // halfway from 20 to 60
  EXPECT_EQ(LE_SEQNCR_GetVolume(e), 40);
}

// A sequence of every kind, written by the tool and read back.

TEST_F(Chunk, ASequenceWrittenByTheToolBecomesTheExpectedTree) {
  const LE_DATA_DataId picture = BitmapItem(8, 8);
  const LE_DATA_DataId wave = WaveItem(600);
  Timing top;
  top.end_mode = 3;
  top.end = 100;
  top.parent_clock = true;
  // Builds the timing for one child. Each label is used once among the children so that a line of
  // the tree can be traced to its chunk, and end mode 2 keeps early children in place while later
  // ones start.
  const auto at = [](std::int32_t start, std::uint8_t label) {
    Timing t;
    t.start = start;
    t.label = label;
    t.end_mode = 2;
    return t;
  };
  const cw::Chunk sequence = cw::Grouping(top)
                                 .Add(cw::Offset2D(10, 10))
                                 .Add(cw::Annotation("authoring text is passed over"))
                                 .Add(cw::Bitmap(at(0, 3), Rel(picture)).Add(cw::Offset2D(1, 1)))
                                 .Add(cw::Grouping(at(0, 1)).Add(cw::Bitmap(at(0, 2), Rel(picture))))
                                 .Add(cw::Sound(at(1, 4), Rel(wave)).Add(cw::Dimension(0)))
                                 .Add(cw::Camera(at(2, 5), 1, 100, 0))
                                 .Add(cw::Grouping(at(3, 6)).Add(cw::Dimension(3)).Add(cw::Mesh(at(0, 7), 0x21)));
  const LE_DATA_DataId id = Chunky(sequence);
  LE_SEQNCR_ElementRecord* e = StartItem(id);
  ASSERT_NE(e, nullptr);
  // The last child starts at 3, so these frames, on top of the one run by StartItem, are enough
  // for all of them to have been made.
  Frames(4);
  // Depth first: type, label and dimension of every element.
  std::vector<std::string> tree;
  // Held in a std::function because the lambda has to call itself. Siblings are handled by the
  // loop and children by the call, so the depth grows only on the way down; it becomes the leading
  // spaces of the line.
  std::function<void(const LE_SEQNCR_ElementRecord*, int)> walk = [&](const LE_SEQNCR_ElementRecord* n, int depth) {
    for (; n; n = n->next_sibling) {
      tree.push_back(std::string(depth, ' ') + std::to_string(n->type) + "/" + std::to_string(n->label) + "/" +
                     std::to_string(n->dimension));
      walk(n->first_child, depth + 1);
    }
  };
  walk(e, 0);
  // Siblings stand here in the order of their labels, not of the data: the bitmap labelled 3 was
  // added before the grouping labelled 1 but comes after it.
  const std::vector<std::string> expected = {
      "1/1/2",              // the top grouping, 2D from its offset
      " 1/1/2", "  3/2/2",  // a grouping holding a bitmap
      " 3/3/2",             // a bitmap
      " 5/4/0",             // a sound without position
      " 7/5/2",             // a camera
      " 1/6/3", "  9/7/3",  // a 3D grouping holding a mesh
  };
  EXPECT_EQ(tree, expected);
  const LE_SEQNCR_ElementRecord* bitmap = e->first_child->next_sibling;
  // The offsets add up along the tree: 10 from the top grouping and 1 from the bitmap.
  EXPECT_EQ(LE_SEQNCR_Position2D(bitmap)->world_matrix.m[2][0], 11.0f);
  EXPECT_TRUE(AllReadersFree());
}

// Damaged data.

TEST_F(Chunk, DamagedChunksAreRefusedCleanly) {
  Timing t;
  const Bytes grouping = cw::Grouping(t).Encode();
  // Appends a sub-chunk to a good grouping and corrects the length in the low two bytes, leaving
  // the id in the top byte alone. A grouping of 16 with a sub-chunk of 8 then says 24, so the only
  // damage is the one inside the sub-chunk.
  const auto with = [&](const Bytes& sub) {
    Bytes b = grouping;
    b.insert(b.end(), sub.begin(), sub.end());
    const std::uint32_t length = static_cast<std::uint32_t>(b.size());
    plat::PutLE16(b.data(), static_cast<std::uint16_t>(length));
    return b;
  };
  const LE_DATA_DataId empty_picture = BitmapItem(0, 5);
  struct Case {
    const char* name;
    Bytes bytes;
  };
  // The cases move inwards: first headers that cannot be read as an element, then good groupings
  // with a bad sub-chunk, then well-formed elements whose content or placement is missing or
  // cannot be used.
  const Case cases[] = {
      {"shorter than a header", Bytes{0x10, 0, 0}},
      {"length below 4", Raw({0x01000003, 0, 0, 0})},
      {"length past the item", Raw({0x01000020, 0, 0, 0})},
      {"end marker", Raw({0x00000010, 0, 0, 0})},
      {"context end marker", Raw({0x80000010, 0, 0, 0})},
      {"unknown element id", Raw({0x0B000010, 0, 0, 0})},
      {"not a sequence chunk", Raw({0x81000005, 2})},
      {"fixed header cut short", Raw({0x0100000C, 0, 0})},
      {"bitmap fixed header cut short", Raw({0x03000010, 0, 0, 0})},
      {"short 2D offset", with(Raw({0x82000008, 1}))},
      {"short 3D matrix", with(Raw({0x86000008, 1}))},
      {"short volume", with(Raw({0x8E000004}))},
      {"empty dimension", with(Raw({0x81000004}))},
      {"dimension 1", with(cw::Dimension(1).Encode())},
      {"dimension 200", with(cw::Dimension(200).Encode())},
      {"bitmap of no width", cw::Bitmap(t, Rel(empty_picture)).Encode()},
      {"bitmap of a missing item", cw::Bitmap(t, 250).Encode()},
      {"bitmap of a non-bitmap", cw::Bitmap(t, 0).Encode()},
      {"sound of a missing wave", cw::Sound(t, 250).Encode()},
      {"sound without a file", cw::Sound(t, 0).Encode()},
      {"camera without position", cw::Camera(t, 1, 2, 0).Encode()},
      {"video", cw::Video(t, std::array<std::uint8_t, 10>{}.data()).Add(cw::FileName("a.avi")).Encode()},
      {"tweeker key cut short", cw::Tweeker(t, 2).AddBytes(Raw({0x82000008, 0})).Encode()},
  };
  // Taken once before the loop, so a record lost in any case also shows in those after it.
  const int free_elements = LI_SEQNCR_FreeElementCount();
  const int free_2d = LI_SEQNCR_Free2DPositionCount();
  const int free_3d = LI_SEQNCR_Free3DPositionCount();
  std::uint16_t label = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The writer returns no bytes for a chunk it refuses. Such a case would test an empty item
    // instead of the damage it names.
    ASSERT_FALSE(c.bytes.empty());
    const LE_DATA_DataId id = Item(c.bytes, LE_DATA_DataChunky);
    EXPECT_EQ(StartItem(id, label), nullptr);
    // A refusal can come after the element and its position were already taken, so everything must
    // have been returned: the records, the reader and the lock on the item.
    EXPECT_EQ(LI_SEQNCR_FreeElementCount(), free_elements);
    EXPECT_EQ(LI_SEQNCR_Free2DPositionCount(), free_2d);
    EXPECT_EQ(LI_SEQNCR_Free3DPositionCount(), free_3d);
    EXPECT_TRUE(AllReadersFree());
    EXPECT_EQ(LE_DATA_GetLockCount(id), 1);  // only its own
    LE_DATA_FreeItem(id);
    ++label;
  }
}

TEST_F(Chunk, DamageInsideAnElementEndsItsListButKeepsTheElement) {
  Timing t;
  t.end_mode = 2;
  // A child whose length reaches past its parent, after one good child.
  Bytes bytes = cw::Grouping(t).Add(cw::Grouping(t)).Encode();
  // This claims 0x40 = 64 bytes. It will lie at byte 32 of a parent that is 48 long, so it would
  // end at 96.
  const Bytes bad = Raw({0x01000040, 0, 0, 0});
  bytes.insert(bytes.end(), bad.begin(), bad.end());
  // Only the lowest length byte needs changing, since the new total of 16 + 16 + 16 = 48 fits into
  // it.
  bytes[0] = static_cast<std::uint8_t>(bytes.size());
  const LE_SEQNCR_ElementRecord* e = StartItem(Item(bytes, LE_DATA_DataChunky));
  ASSERT_NE(e, nullptr);
  Frames(2);
  EXPECT_EQ(Children(e), 1);
  // A child too short to hold its header is passed over for good.
  Bytes stub = cw::Grouping(t).AddBytes(Raw({0x01000008, 0})).Add(cw::Grouping(t)).Encode();
  // Unlike the overlong child, the short one has a length that can be stepped over, so the list
  // goes on and the one child counted is the good grouping behind it.
  e = StartItem(Item(stub, LE_DATA_DataChunky), 2);
  ASSERT_NE(e, nullptr);
  Frames(2);
  EXPECT_EQ(Children(e), 1);
  EXPECT_TRUE(AllReadersFree());
}

// Preloading and releasing.

TEST_F(Chunk, PreloadingLocksTheBitmapsAndSoundsOfAGrouping) {
  const LE_DATA_DataId picture = BitmapItem(2, 2);
  const LE_DATA_DataId wave = WaveItem(10);
  Timing t;
  const LE_DATA_DataId seq = Chunky(
      cw::Grouping(t).Add(cw::Bitmap(t, Rel(picture))).Add(cw::Sound(t, Rel(wave))).Add(cw::Bitmap(t, Rel(picture))));
  ASSERT_EQ(LE_SEQNCR_PreloadSequence(seq, 1), 1);
  // Every item starts with one lock of its own, and preloading adds one for each use: the picture
  // appears twice and reaches 3, the wave once and reaches 2. The sequence's item is locked too.
  EXPECT_EQ(LE_DATA_GetLockCount(picture), 3);
  EXPECT_EQ(LE_DATA_GetLockCount(wave), 2);
  EXPECT_EQ(LE_DATA_GetLockCount(seq), 2);
  // Releasing walks the same sequence and takes back one lock per use, so it has to match the
  // preload for the counts to return to 1.
  ASSERT_EQ(LE_SEQNCR_ReleaseSequenceData(seq, 1, 0), 1);
  EXPECT_EQ(LE_DATA_GetLockCount(picture), 1);
  EXPECT_EQ(LE_DATA_GetLockCount(wave), 1);
  EXPECT_EQ(LE_DATA_GetLockCount(seq), 1);
  // A chunky item that is not a grouping loads nothing else.
  const LE_DATA_DataId single = Chunky(cw::Bitmap(t, Rel(picture)));
  // The call still reports success, but the count below shows that the picture the chunk names was
  // not locked.
  EXPECT_EQ(LE_SEQNCR_PreloadSequence(single, 1), 1);
  EXPECT_EQ(LE_DATA_GetLockCount(picture), 1);
}

TEST_F(Chunk, AnElementStartedToUnloadLeavesItsItemUnloadedWhenRemovedAPlainOneLeavesItCached) {
  TempFolder folder;
  const Bytes wave = WaveBytes(WaveFields{}, Bytes(600, 0x80));
  folder.Write("clip.wav", std::string(wave.begin(), wave.end()));
  // The item is backed by a file, so its data can be dropped and loaded again; a null data pointer
  // is how the test sees that it is not in memory.
  const LE_DATA_DataId clip = LE_DATA_CreateExternalFileItem((folder.game_path() + "clip.wav").c_str(),
                                                             LE_DATA_DataWave, 0, LE_DATA_GROUP_MEMORY);
  ASSERT_NE(clip, LED_EI);
  LE_SEQNCR_SetStartDefaults(1, 0, 0);  // the game's: preload, keep
  // The cases share one item and run in this order: the plain start leaves it loaded, and the next
  // has to unload data it found already there. A release of -1 selects the default set above.
  const struct {
    const char* how;
    bool released;
    int (*start)(LE_DATA_DataId);
  } cases[] = {
      {"started plainly", false, [](LE_DATA_DataId id) { return LE_SEQNCR_Start(id, 1); }},
      {"started to unload", true,
       [](LE_DATA_DataId id) { return LE_SEQNCR_StartReleased(id, 1, LE_SEQNCR_RELEASE_UNLOAD); }},
      {"placed to unload", true,
       [](LE_DATA_DataId id) { return LE_SEQNCR_StartXYReleased(id, 1, 20, 30, 0, 0, LE_SEQNCR_RELEASE_UNLOAD); }},
      {"placed with the default release", false,
       [](LE_DATA_DataId id) { return LE_SEQNCR_StartXYReleased(id, 1, 20, 30, 0, 0, -1); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    ASSERT_EQ(c.start(clip), 1);
    Frame();
    ASSERT_NE(Find(clip, 1), nullptr);
    EXPECT_NE(LE_DATA_GetPointer(clip), nullptr) << "loaded while it plays";
    LE_SEQNCR_Stop(clip, 1);
    Frame();
    EXPECT_EQ(Find(clip, 1), nullptr);
    // One comparison serves both outcomes: the pointer must be null exactly in the cases that
    // asked for unloading.
    EXPECT_EQ(LE_DATA_GetPointer(clip) == nullptr, c.released);
  }
  // The start defaults are global, so the zeros are set again after the loop.
  LE_SEQNCR_SetStartDefaults(0, 0, 0);
}

TEST_F(Chunk, PreloadingMoreThanTheLimitLocksNothing) {
  const LE_DATA_DataId picture = BitmapItem(2, 2);
  Timing t;
  for (int items : {LE_SEQNCR_PRELOAD_LIMIT - 1, LE_SEQNCR_PRELOAD_LIMIT}) {
    cw::Chunk seq = cw::Grouping(t);
    // The same picture is used throughout; the limit counts uses and not different items.
    for (int i = 0; i < items; ++i) seq.Add(cw::Bitmap(t, Rel(picture)));
    const LE_DATA_DataId id = Chunky(seq);  // with itself: the limit, and one more
    const bool fits = items < LE_SEQNCR_PRELOAD_LIMIT;
    EXPECT_EQ(LE_SEQNCR_PreloadSequence(id, 1), fits ? 1 : 0);
    // When it fits, the picture has its own lock and one per use. When it does not, no part of the
    // sequence may stay locked, not even the uses that came before the limit.
    EXPECT_EQ(LE_DATA_GetLockCount(picture), fits ? 1 + items : 1);
    EXPECT_EQ(LE_DATA_GetLockCount(id), fits ? 2 : 1);
    if (fits) LE_SEQNCR_ReleaseSequenceData(id, 1, 0);
    EXPECT_EQ(LE_DATA_GetLockCount(picture), 1);
  }
}

TEST_F(Chunk, AnAVISequenceItemHoldsOneVideoChunk) {
  // Longer than the 260 bytes a stored name gets, so it must be cut to 259 characters and an
  // ending zero.
  std::string name(300, 'v');
  const plat::Rect rect{1, 2, 3, 4};
  const LE_DATA_DataId id = LE_SEQNCR_CreateAVISequence(name.c_str(), 1, 255, &rect, 0, 1, 1, 1, 0, 0, 0, 0);
  ASSERT_NE(id, LED_EI);
  // The 55 bytes besides the name are 26 of fixed fields, 20 for the bounds chunk, 5 for the
  // dimension chunk and 4 for the file name's header. The length reported below is 4 less, for the
  // outer header.
  EXPECT_EQ(LE_DATA_GetCurrentSize(id), 260u + 55u);
  const std::uint8_t slot = LE_CHUNK_OpenDataItem(id);
  std::uint32_t length = 0;
  ASSERT_EQ(LE_CHUNK_Descend(slot, 0, &length), LE_CHUNK_ID_SEQ_VIDEO);
  EXPECT_EQ(length, 260u + 51u);
  // Descending looks for a sub-chunk at the current position, so the fixed fields have to be
  // stepped over first: 16 bytes shared with other elements and 10 of the video's own.
  LE_CHUNK_SetPosition(slot, 26);
  EXPECT_EQ(LE_CHUNK_Descend(slot, 0, nullptr), LE_CHUNK_ID_2D_BOUNDS);
  LE_CHUNK_Ascend(slot);
  EXPECT_EQ(LE_CHUNK_Descend(slot, 0, nullptr), LE_CHUNK_ID_DIMENSION);
  LE_CHUNK_Ascend(slot);
  ASSERT_EQ(LE_CHUNK_Descend(slot, 0, &length), LE_CHUNK_ID_FILE_NAME_1);
  // One byte larger than the stored name and filled with zeros, so the text is ended even if the
  // stored bytes were not.
  char stored[261] = {};
  EXPECT_EQ(LE_CHUNK_ReadBytes(slot, stored, 261), 260u);
  EXPECT_EQ(std::string(stored), name.substr(0, 259));
  LE_CHUNK_Close(slot);
  const LE_DATA_DataId plain = LE_SEQNCR_CreateAVISequence("a.avi", 1, 255, nullptr, 0, 1, 1, 1, 0, 0, 0, 0);
  // Byte 29 is the top byte of the header at 26, which is the id of the first sub-chunk. Without a
  // rectangle it is 0xFF in place of the bounds id, so no bounds are found there.
  EXPECT_EQ(static_cast<const std::uint8_t*>(LE_DATA_Use(plain))[29], 0xFF);
}

}  // namespace
