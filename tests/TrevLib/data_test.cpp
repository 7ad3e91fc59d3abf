// Packed data files: written by the writer and read back, damaged files
// refused, streams inflated in whole and in part.
#include <cstring>
#include <filesystem>

#include "data_fixture.h"

namespace {

using datawriter::Bytes;
using datawriter::Item;

// Each test opens its own data file in this one group, so a test that opens several has to close
// the group or see the open refused in between.
constexpr std::uint16_t kGroup = 2;
constexpr LE_DATA_DataId Id(std::uint32_t item) { return LE_DATA_IdFromGroupItem(kGroup, item); }

void SetU32(Bytes& b, std::size_t at, std::uint32_t v) { plat::PutLE32(b.data() + at, v); }
std::uint32_t GetU32(const Bytes& b, std::size_t at) { return plat::GetLE32(b.data() + at); }
// Index entries follow a 28-byte header and take 16 bytes each: offset at +0, unpacked size at +4,
// type at +8 and packed size at +12. Entry(1) is therefore byte 44. The item count is in the
// header at byte 20.
constexpr std::size_t Entry(std::size_t i) { return 28 + 16 * i; }

TEST_F(DataTest, EveryItemTypeReadsBackByteForByte) {
  // The cache itself, without the conversions of bitmap items.
  std::fill(std::begin(data_after_load_hooks), std::end(data_after_load_hooks), nullptr);
  std::fill(std::begin(data_before_unload_hooks), std::end(data_before_unload_hooks), nullptr);
  std::vector<Item> items;
  // The 1 keeps type 0 from being empty, and the sizes all differ: type 2 gets 1955 bytes. A
  // mixed-up entry would show in size as well as in content.
  for (int type = 0; type < LE_DATA_DATA_TYPE_COUNT; ++type) items.push_back(Item{type, Pattern(1 + 977 * type, type)});
  items.push_back(Item{});                                     // an empty entry in the middle
  items.push_back(Item{LE_DATA_DataWave, Bytes(4 << 20, 0)});  // inflates far past the window
  items.push_back(Item{LE_DATA_DataChunky, Pattern(100000, 7)});
  ASSERT_TRUE(LE_DATA_InitDatafile(Write("all.dat", items).c_str(), kGroup, 0, nullptr));
  // The empty entry takes a node like the others, so the items after it keep their numbers.
  ASSERT_EQ(data_groups[kGroup].count, items.size());

  for (std::uint32_t i = 0; i < items.size(); ++i) {
    SCOPED_TRACE(i);
    // An entry without bytes has nothing to load, and using it gives null.
    if (items[i].bytes.empty()) {
      EXPECT_EQ(LE_DATA_Use(Id(i)), nullptr);
      continue;
    }
    EXPECT_EQ(ItemBytes(Id(i)), items[i].bytes);
    EXPECT_EQ(LE_DATA_GetSize(Id(i)), items[i].bytes.size());
    EXPECT_EQ(LE_DATA_GetType(Id(i)), items[i].type);
  }
}

TEST_F(DataTest, RangesOfAnItemReadStraightFromTheFile) {
  const Bytes big = Pattern(100000, 3);
  ASSERT_TRUE(LE_DATA_InitDatafile(Write("r.dat", {Item{12, big}}).c_str(), kGroup, 0, nullptr));
  struct Case {
    std::uint32_t offset, length, expected;
  };
  // The output window is 12288 bytes. The range from 12280 takes 8 bytes from the first window and
  // 12 from the second, while the one at 99990 has only 10 of its 50 bytes left.
  const Case cases[] = {
      {0, 100000, 100000},  // the whole item
      {100, 50, 50},        // a range well before the end
      {12280, 20, 20},      // across the first output window
      {0, 12288, 12288},    // exactly the first window
      {99990, 50, 10},      // cut at the item's end
      {100000, 10, 0},      // at the end
      {200000, 10, 0},      // past the end
      {5, 0, 0},            // nothing asked for
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    // The extra byte gives every case, even one of length 0, a marker behind its range.
    std::vector<std::uint8_t> out(c.length + 1, 0xEE);
    EXPECT_EQ(LE_DATA_ReadRaw(Id(0), out.data(), c.length, c.offset), c.expected);
    // For an offset such as 200000 the pointer into big would lie outside the vector, so it is not
    // formed when nothing is expected.
    if (c.expected) {
      EXPECT_EQ(0, std::memcmp(out.data(), big.data() + c.offset, c.expected));
    }
    // In a range cut short the marker sits right after the last byte delivered, so this also
    // catches writing the full length asked for.
    EXPECT_EQ(out[c.expected], 0xEE) << "wrote past the range";
  }
  EXPECT_EQ(LE_DATA_GetPointer(Id(0)), nullptr) << "raw reads bypass the cache";
}

TEST_F(DataTest, ExtraNodesStayFreeForLaterItems) {
  // One item from the file and three extra nodes make a group of 4, and the first free number is
  // 1.
  ASSERT_TRUE(LE_DATA_InitDatafile(Write("x.dat", {Item{9, Pattern(10, 1)}}).c_str(), kGroup, 3, nullptr));
  EXPECT_EQ(data_groups[kGroup].count, 4u);
  const LE_DATA_DataId made = LE_DATA_CreateMemoryItem(64, LE_DATA_DataNative, kGroup);
  EXPECT_EQ(made, Id(1));
  EXPECT_EQ(LE_DATA_GetCurrentType(made), LE_DATA_DataNative);
}

TEST_F(DataTest, AMissingFileIsReportedAndLeavesTheGroupClosed) {
  // Returns 0 after a single message box, so the caller can carry on; a damaged header, tested
  // further down, ends the program instead.
  EXPECT_EQ(LE_DATA_InitDatafile("Dat_Est\\nothing_here.dat", kGroup, 0, nullptr), 0);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text,
            "LE_DATA_InitDatafile: Unable to find a data file with name \"Dat_Est\\nothing_here.dat\" in the usual "
            "places.\r\n");
  EXPECT_EQ(data_groups[kGroup].nodes, nullptr);
}

TEST_F(DataTest, DamagedIndexesAreRefusedAndTheGroupStaysClosed) {
  const Bytes good = datawriter::BuildDataFile({Item{9, Pattern(3000, 1)}, Item{12, Pattern(40, 2)}});
  struct Case {
    const char* what;
    void (*damage)(Bytes&);
    std::uint16_t extra_nodes;
  };
  // Several values are chosen to slip past 32-bit or 16-bit sums. 0x10000001 times 16 wraps to 16,
  // an offset of 0xFFFFFFF0 leaves 16 bytes before the wrap, and 0xFFFE extra nodes plus 2 items
  // make 65536, one more than 16 bits can hold.
  const Case cases[] = {
      {"index past the end", [](Bytes& b) { SetU32(b, 20, 1000); }, 0},
      {"count times 16 overflows", [](Bytes& b) { SetU32(b, 20, 0x10000001); }, 0},
      {"more items than a group holds", [](Bytes&) {}, 0xFFFE},
      {"offset past the end", [](Bytes& b) { SetU32(b, Entry(1), static_cast<std::uint32_t>(b.size())); }, 0},
      {"offset plus size overflows", [](Bytes& b) { SetU32(b, Entry(1), 0xFFFFFFF0); }, 0},
      {"compressed size past the end", [](Bytes& b) { SetU32(b, Entry(0) + 12, 0xFFFFFFFF); }, 0},
      {"uncompressed size of 4 GB", [](Bytes& b) { SetU32(b, Entry(0) + 4, 0xFFFFFFFF); }, 0},
      {"a size without a stream", [](Bytes& b) { SetU32(b, Entry(0) + 12, 0); }, 0},
      {"type 18", [](Bytes& b) { SetU32(b, Entry(1) + 8, 18); }, 0},
      {"negative type", [](Bytes& b) { SetU32(b, Entry(1) + 8, 0xFFFFFFFF); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Damage goes into a fresh copy, so each case has one fault and not those of the cases before
    // it.
    Bytes bad = good;
    c.damage(bad);
    // The boxes collect over the whole test; emptying the list lets each case demand exactly one.
    shown.clear();
    EXPECT_EQ(LE_DATA_InitDatafile(WriteBytes("bad.dat", bad).c_str(), kGroup, c.extra_nodes, nullptr), 0);
    EXPECT_EQ(data_groups[kGroup].nodes, nullptr);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].text.find("has a damaged index"), std::string::npos) << shown[0].text;
  }
  // The same file undamaged opens.
  EXPECT_EQ(LE_DATA_InitDatafile(WriteBytes("good.dat", good).c_str(), kGroup, 0, nullptr), 1);
}

TEST_F(DataTest, DamagedStreamsFailTheirLoadWithoutHarm) {
  const Bytes payload = Pattern(50000, 9);
  const Bytes good = datawriter::BuildDataFile({Item{12, payload}, Item{9, Pattern(64, 4)}});
  // Read from the index so that the cases below can aim at bytes inside the first stream, wherever
  // the writer put it.
  const std::uint32_t offset = GetU32(good, Entry(0)), compressed = GetU32(good, Entry(0) + 12);
  struct Case {
    const char* what;
    std::size_t at;
    std::uint32_t value;  // new u32 at byte `at`; or a byte flipped when kFlip
    bool flip;
  };
  // In each case the index still describes a range within the file, so opening succeeds and the
  // fault appears when the item is loaded. The size of 50001 asks for one byte more than the
  // stream yields.
  const Case cases[] = {
      {"compressed size one byte short", Entry(0) + 12, compressed - 1, false},
      {"stream cut in half", Entry(0) + 12, compressed / 2, false},
      {"size larger than the stream holds", Entry(0) + 4, 50001, false},
      {"damaged deflate data", offset + compressed / 2, 0, true},
      {"damaged checksum", offset + compressed - 1, 0, true},
      {"not a zlib header", offset, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes bad = good;
    if (c.flip) {
      // The low four bits of the first zlib byte must be 8, and this turns them into 2. Elsewhere
      // it simply guarantees a different byte.
      bad[c.at] ^= 0x5A;
    } else {
      SetU32(bad, c.at, c.value);
    }
    ASSERT_EQ(LE_DATA_InitDatafile(WriteBytes("s.dat", bad).c_str(), kGroup, 0, nullptr), 1);
    EXPECT_EQ(LE_DATA_Use(Id(0)), nullptr);
    EXPECT_EQ(LE_DATA_GetPointer(Id(0)), nullptr);
    EXPECT_EQ(LE_MEMORY_DataBytesUsed(), 0) << "a failed load keeps no block";
    EXPECT_EQ(ItemBytes(Id(1)), Pattern(64, 4)) << "the rest of the file still reads";
    // The next case writes s.dat again and opens it in the same group.
    LE_DATA_CloseGroup(kGroup);
  }
}

TEST_F(DataTest, AShortStreamStillGivesTheRangeBeforeItsEnd) {
  // 200000 equal bytes, of which the read below wants 16 near the start, so it can finish long
  // before the missing end matters.
  const Bytes payload(200000, 0x41);
  Bytes file = datawriter::BuildDataFile({Item{12, payload}});
  // A zlib stream ends in a 4-byte checksum. All the data is still there, but it can no longer be
  // verified.
  SetU32(file, Entry(0) + 12, GetU32(file, Entry(0) + 12) - 1);  // the checksum's last byte missing
  ASSERT_TRUE(LE_DATA_InitDatafile(WriteBytes("p.dat", file).c_str(), kGroup, 0, nullptr));
  std::uint8_t out[16];
  EXPECT_EQ(LE_DATA_ReadRaw(Id(0), out, sizeof out, 1000), sizeof out);
  EXPECT_EQ(LE_DATA_Use(Id(0)), nullptr) << "the whole item needs the whole stream";
}

using DataDeathTest = DataTest;

// The start cannot go on: exit code 1, the file named and what mends it.
TEST_F(DataDeathTest, DamagedHeadersEndTheStartWithTheirMessage) {
  // Runs each death test in a newly started copy of the program instead of a bare fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The matching below looks at stderr, so the text has to go there and not into the fixture's
  // list.
  plat::SetBoxPresenter(nullptr);  // boxes go to stderr
  const Bytes good = datawriter::BuildDataFile({Item{9, Pattern(10, 1)}});
  struct Case {
    const char* what;
    void (*damage)(Bytes&);
    const char* message;
  };
  // The major version is the 16-bit value at byte 8 and the minor one starts at byte 10. Two bytes
  // of 0xFF read as -1, which the message prints as an unsigned 32-bit number, 4294967295.
  const Case cases[] = {
      {"empty file", [](Bytes& b) { b.clear(); }, "Unable to read full header info from data file"},
      {"27-byte header", [](Bytes& b) { b.resize(27); }, "Unable to read full header info from data file"},
      {"wrong magic", [](Bytes& b) { b[0] = 'X'; }, "Invalid header in data file"},
      {"magic not terminated", [](Bytes& b) { b[6] = '!'; }, "Invalid header in data file"},
      {"version 2.4", [](Bytes& b) { b[10] = 4; }, "is version 2.4, we need 2.3"},
      {"version 1.3", [](Bytes& b) { b[8] = 1; }, "is version 1.3, we need 2.3"},
      {"version -1.3", [](Bytes& b) { b[8] = b[9] = 0xFF; }, "is version 4294967295.3, we need 2.3"},
  };
  for (const Case& c : cases) {
    Bytes bad = good;
    c.damage(bad);
    const std::string path = WriteBytes("h.dat", bad);
    // The exit happens in the child process, so the loop goes on to the next case here.
    EXPECT_EXIT(LE_DATA_InitDatafile(path.c_str(), kGroup, 0, nullptr), ::testing::ExitedWithCode(1),
                std::string(c.message) + ".*rebuild it or reinstall it")
        << c.what;
  }
}

TEST_F(DataTest, TheFileStaysOpenExactlyAsLongAsAnItemIsAttached) {
  // Counts the entries of the Linux descriptor folder. Listing it opens a descriptor too, but that
  // adds the same one to every count and drops out of the comparison.
  auto open_files = [] {
    int n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
    return n;
  };
  const int before = open_files();
  ASSERT_TRUE(LE_DATA_InitDatafile(Write("o.dat", {Item{9, Pattern(8, 1)}, Item{9, Pattern(8, 2)}}).c_str(), kGroup, 0,
                                   nullptr));
  // Both items share one open file, and it is opened before either is loaded.
  EXPECT_EQ(open_files(), before + 1);
  // The other item is still attached, so the file has to stay open for the read that follows.
  EXPECT_EQ(LE_DATA_FreeItem(Id(0)), 1);
  EXPECT_EQ(open_files(), before + 1);
  EXPECT_EQ(ItemBytes(Id(1)), Pattern(8, 2));
  EXPECT_EQ(LE_DATA_FreeItem(Id(1)), 1);
  // Freeing the last attached item closes the file, with no call to LE_DATA_CloseGroup.
  EXPECT_EQ(open_files(), before);
  EXPECT_EQ(LE_DATA_Use(Id(1)), nullptr) << "a freed item is gone";
}

TEST_F(DataTest, FilesAreFoundAlongTheSearchPathsWhateverTheCase) {
  // The lambda turns the bytes into the string that the folder helper takes.
  folder.Write("Dat_Est/dat_main.dat", [] {
    const Bytes b = datawriter::BuildDataFile({Item{9, Pattern(8, 1)}});
    return std::string(b.begin(), b.end());
  }());
  LE_DIRINI_PathListPointer paths = nullptr;
  ASSERT_TRUE(LE_DIRINI_AddPath(folder.game_path().c_str(), &paths));
  // The name differs from the file on disk in case and in its separator, and it is found only
  // relative to the added path.
  EXPECT_EQ(LE_DATA_InitDatafile("DAT_EST\\DAT_MAIN.DAT", kGroup, 0, paths), 1);
  EXPECT_EQ(ItemBytes(Id(0)), Pattern(8, 1));
  // The list still belongs to the caller after the open and is freed here.
  LE_DIRINI_FreePathList(&paths);
}

}  // namespace
