// The data-file writer and the data-set maker: the file layout, the sources'
// syntax and its faults, and builds that repeat byte for byte.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <random>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "temp_folder.h"
#include "tools/datamaker/TextPicture.h"
#include "tools/meshwriter/BoardModel.h"
#include "tools/datamaker/DataSet.h"

namespace {

using datawriter::Bytes;
using datawriter::Item;

// The offset is not checked here, so a caller must know that four bytes follow it.
std::uint32_t U32(const Bytes& b, std::size_t at) { return plat::GetLE32(b.data() + at); }

TEST(DataWriter, HeaderIndexAndStreams) {
  // An empty item between two filled ones shows that it keeps its place in the index and takes no
  // room among the streams.
  const Bytes file = datawriter::BuildDataFile({Item{12, Bytes(53, 7)}, Item{}, Item{17, Bytes{1}}});
  // The header takes 28 bytes and each of the three index entries 16, so the entries start at 28,
  // 44 and 60 and the streams at 76. This must hold before the fixed offsets below are read.
  ASSERT_GE(file.size(), 28u + 3 * 16);
  // The length is given so that the closing zero byte is compared too; without it the string would
  // end at "Trevok".
  EXPECT_EQ(std::string(file.begin(), file.begin() + 7), std::string("Trevok\0", 7));
  EXPECT_EQ(plat::GetLE16(file.data() + 8), 2);
  EXPECT_EQ(plat::GetLE16(file.data() + 10), 3);
  EXPECT_EQ(U32(file, 20), 3u);
  EXPECT_EQ(U32(file, 24), 0u);
  // Entry 0: its stream right after the index, exactly as long as it says.
  EXPECT_EQ(U32(file, 28), 28u + 3 * 16);
  // An entry holds the stream's offset, the unpacked size, the type and the stored length, four
  // bytes each. For entry 0 these are at 28, 32, 36 and 40.
  EXPECT_EQ(U32(file, 32), 53u);
  EXPECT_EQ(U32(file, 36), 12u);
  EXPECT_EQ(file[U32(file, 28)], 0x78) << "a zlib stream";
  // Entry 1 is empty, entry 2 follows entry 0's stream.
  for (std::size_t at = 44; at < 60; ++at) EXPECT_EQ(file[at], 0) << at;
  EXPECT_EQ(U32(file, 60), U32(file, 28) + U32(file, 40));
  // The last stream ends exactly where the file does, so nothing is appended after it.
  EXPECT_EQ(U32(file, 60) + U32(file, 72), file.size());
  EXPECT_THROW(datawriter::BuildDataFile({Item{18, Bytes{1}}}), std::runtime_error);
}

TEST(DataWriter, StreamsAreZlibsOneShotStreamsWhateverCameBefore) {
  // The writer keeps a deflate state a thread: each stream must be the one a
  // fresh state makes, after a large item, a small one or none.
  std::mt19937 random(56);
  Bytes noise(300000), text;
  for (std::uint8_t& b : noise) b = static_cast<std::uint8_t>(random());
  // The phrase is 14 characters long, and its letters move on by 0, 1 or 2 every 997 bytes. The
  // text compresses well without being one endless repeat.
  for (int i = 0; i < 20000; ++i) text.push_back(static_cast<std::uint8_t>("abcab cabbage "[i % 14] + i / 997 % 3));
  // The text and the noise each come twice, after different neighbours: the noise follows one byte
  // and later the long text. Anything left over from the item before would change one of the two
  // streams.
  const std::vector<Bytes> inputs = {Bytes(1, 9), noise, Bytes(70000, 0), text, Bytes{1, 2, 3}, text, noise};
  const auto one_shot = [](const Bytes& in) {
    // compressBound gives the largest size the stream can need. compress2 then writes back the
    // real length, and the buffer is cut to it.
    uLongf size = compressBound(static_cast<uLong>(in.size()));
    Bytes out(size);
    EXPECT_EQ(compress2(out.data(), &size, in.data(), static_cast<uLong>(in.size()), datawriter::kCompressionLevel),
              Z_OK);
    out.resize(size);
    return out;
  };
  const auto check_all = [&] {
    for (std::size_t i = 0; i < inputs.size(); ++i)
      EXPECT_TRUE(datawriter::Compress(inputs[i]) == one_shot(inputs[i])) << i;
  };
  check_all();
  // The new thread begins with a state of its own while this one goes on with a used state, both
  // at the same time. They share the inputs, which are only read.
  std::thread other(check_all);
  check_all();
  // The thread uses the inputs by reference and must finish before they go out of scope.
  // Destroying a thread that was not joined would also end the program.
  other.join();
}

TEST(DataWriter, ItemContents) {
  // A row is a 32-bit key and a 16-bit value, six bytes in all. The key 0x80000000 is given first
  // and must come out last; compared as a signed number it would stay first.
  const Bytes table = datawriter::IndexTable({{0x80000000u, 3}, {5, 1}, {7, 2}});
  EXPECT_EQ(table, (Bytes{5, 0, 0, 0, 1, 0, 7, 0, 0, 0, 2, 0, 0, 0, 0, 0x80, 3, 0})) << "sorted, unsigned";
  // Characters take two bytes, low byte first, and a zero character closes the text, so two
  // characters make six bytes.
  EXPECT_EQ(datawriter::WideText(u"A\u00e9"), (Bytes{'A', 0, 0xE9, 0, 0, 0}));

  const Bytes bmp = datawriter::Bmp24(3, 2, 0x112233);
  // Three pixels take 9 bytes, and a BMP row is padded to a multiple of four, hence 12.
  EXPECT_EQ(bmp.size(), 54u + 2 * 12);
  EXPECT_EQ(bmp[0], 'B');
  EXPECT_EQ(U32(bmp, 2), bmp.size());
  EXPECT_EQ(bmp[28], 24) << "bits per pixel";
  EXPECT_EQ((Bytes{bmp[54], bmp[55], bmp[56]}), (Bytes{0x33, 0x22, 0x11})) << "blue, green, red";

  const Bytes uap = datawriter::Uap(5, 2, 0x112233, -3, 4);
  // That is 16 + 16 + 16 = 48 bytes: a palette entry takes 8, and a row of 5 pixels is filled up
  // to 8. Entry 1 therefore starts at 24, with its opacity in the second half, at 28.
  EXPECT_EQ(uap.size(), 16u + 2 * 8 + 2 * 8) << "header, two palette entries, rows padded to 8";
  EXPECT_EQ(plat::GetLE16(uap.data() + 4), 0xFFFD) << "x offset -3";
  EXPECT_EQ(U32(uap, 28), 255u) << "entry 1 opaque";

  const Bytes wave = datawriter::WaveSilence(60);
  // The size field of a RIFF file leaves out the first 8 bytes, which are the tag and the field
  // itself.
  EXPECT_EQ(U32(wave, 4), wave.size() - 8);
  EXPECT_EQ(U32(wave, 40), 22050u * 2);

  const Bytes seq = datawriter::ChunkySequence(0x50004, 30, 1);
  // A chunk's first word has its type in the top byte and its size in the lower 24 bits. The outer
  // chunk's size covers the whole sequence, child included.
  EXPECT_EQ(U32(seq, 0), (1u << 24) | static_cast<std::uint32_t>(seq.size()));
  EXPECT_EQ(U32(seq, 8) & 0xFFFFFF, 30u);
  // The child starts at 21, right after the outer chunk's own data, and is 20 bytes long. The
  // bitmap's ID is its last word, at 37.
  EXPECT_EQ(U32(seq, 21), (3u << 24) | 20u) << "the bitmap child";
  EXPECT_EQ(U32(seq, 37), 0x50004u);
  // With ID 0 there is no child, and just the 21 bytes of the outer chunk remain.
  EXPECT_EQ(datawriter::ChunkySequence(0).size(), 21u);

  const Bytes hmd = datawriter::HmdTriangle(0xFFFFFF);
  EXPECT_EQ(hmd.size(), 27u * 4);
  EXPECT_EQ(U32(hmd, 4), 0u) << "not mapped";
}

TEST(DataSet, TextTableSyntax) {
  datawriter::TextTable table;
  std::string error;
  // This one text covers a comment, an empty line, each escape, a line ending in carriage return
  // and newline, an empty text and a number in hexadecimal. The carriage return must not end up in
  // text 2.
  ASSERT_TRUE(datawriter::ParseTextTable("# comment\n\n1\tplain\n2\ta\\nb\\tc\\\\d\\x41\\u00e9\r\n3\t\n0x10\thex\n",
                                         &table, &error))
      << error;
  EXPECT_EQ(table[1], u"plain");
  EXPECT_EQ(table[2], u"a\nb\tc\\dA\u00e9");
  EXPECT_EQ(table[3], u"");
  EXPECT_EQ(table[16], u"hex");

  struct Bad {
    const char* text;
    const char* error;
  };
  const Bad bad[] = {{"1 no tab\n", "line 1: expected number<TAB>text"},
                     {"x\ttext\n", "line 1: expected number<TAB>text"},
                     {"1\ta\n1\tb\n", "line 2: text number 1 listed twice"},
                     {"1\tend\\\n", "line 1: escape at the end of the line"},
                     {"1\t\\q\n", "line 1: unknown escape"},
                     {"1\t\\x4\n", "line 1: bad hexadecimal escape"},
                     {"1\t\\u0000\n", "line 1: bad hexadecimal escape"},
                     {"1\t\xC3\n", "line 1: text is not UTF-8"}};
  for (const Bad& b : bad) {
    EXPECT_FALSE(datawriter::ParseTextTable(b.text, &table, &error)) << b.text;
    EXPECT_EQ(error, b.error);
  }
}

TEST(DataSet, ManifestSyntax) {
  std::vector<datawriter::ManifestEntry> entries;
  std::string error;
  ASSERT_TRUE(datawriter::ParseManifest("# c\n0x20001\tuap\t4 5\tnote\n0x30000-0x30002\twave\t6\n", &entries, &error));
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].id, 0x20001u);
  // A single ID is stored as a range of one, so code that walks from id to last_id needs no
  // special case.
  EXPECT_EQ(entries[0].last_id, 0x20001u);
  EXPECT_EQ(entries[0].parameters, (std::vector<std::string>{"4", "5"}));
  EXPECT_EQ(entries[1].last_id, 0x30002u);
  // Comment lines count, so this is the line number an editor shows, not the position among the
  // entries.
  EXPECT_EQ(entries[1].line, 3);

  // In order: an ID that is no number, a missing kind, an ID with nothing above its low 16 bits,
  // one beyond 0xFFFFF, a range that crosses from 0x2xxxx into 0x3xxxx, a range that runs
  // backwards, and two entries that claim the same ID.
  const char* bad[] = {"nonsense\tuap\n",
                       "0x20001\n",
                       "0x00005\tuap\t1 1\n",
                       "0x100000\tuap\t1 1\n",
                       "0x20005-0x30001\tuap\t1 1\n",
                       "0x20005-0x20001\tuap\t1 1\n",
                       "0x20001\tuap\t1 1\n0x20000-0x20003\tuap\t1 1\n"};
  for (const char* text : bad) EXPECT_FALSE(datawriter::ParseManifest(text, &entries, &error)) << text;
}

TEST(DataSet, BoardDescriptionSyntax) {
  std::string good;
  for (int g = 0; g < 8; ++g) good += "group\t" + std::to_string(g) + "\t102030\n";
  // Squares 0, 10, 20 and 30 become corners with group -1 and price 0. The others are lots whose
  // group is the square number modulo 8, so square 9 gets group 1.
  for (int s = 0; s < 40; ++s)
    good += "square\t" + std::to_string(s) +
            (s % 10 ? "\tlot\t" + std::to_string(s % 8) + "\t60\n" : "\tcorner\t-1\t0\n");
  meshwriter::BoardDescription board;
  std::string error;
  ASSERT_TRUE(meshwriter::ParseBoard(good, &board, &error)) << error;
  EXPECT_EQ(board.squares[1].kind, "lot");
  EXPECT_EQ(board.squares[9].group, 1);
  EXPECT_EQ(board.group_colour[7], 0x102030u);

  // Each case in place of square 5's line.
  const std::string five = "square\t5\tlot\t5\t60\n";
  const std::string others = good.substr(0, good.find(five)) + good.substr(good.find(five) + five.size());
  const std::pair<const char*, const char*> bad[] = {
      {"", "a square missing"},
      {"square\t5\tlot\t2\t60\nsquare\t5\tlot\t2\t60\n", "square listed twice"},
      {"square\t5\tcastle\t-1\t0\n", "unknown kind"},
      {"square\t5\trailway\t2\t200\n", "a group off a lot"},
      {"square\t5\tlot\t-1\t60\n", "a lot without a group"},
      {"square\t40\tlot\t2\t60\n", "square out of range"},
      {"square\tfive\tlot\t2\t60\n", "not a number"},
      {"square\t5\tlot\n", "too few fields"},
  };
  // With its own line put back at the end, the board parses. The refusals below are therefore due
  // to the changed line and not to its new place.
  ASSERT_TRUE(meshwriter::ParseBoard(others + five, &board, &error)) << error;
  for (const auto& [line, why] : bad) EXPECT_FALSE(meshwriter::ParseBoard(others + line, &board, &error)) << why;
  // The groups run from 0 to 7, so a ninth one is refused even after a complete board.
  EXPECT_FALSE(meshwriter::ParseBoard(good + "group\t8\t102030\n", &board, &error)) << "group out of range";
}

TEST(DataSet, TheGameDataSetIsBuiltAndRepeatsByteForByte) {
  std::vector<datawriter::DataSetFile> first, second;
  std::string error;
  // The spoken clips come from the build's cache (that a clip spoken afresh
  // equals its cached wave is a test of the voices).
  ASSERT_TRUE(
      datawriter::BuildDataSet(ESTATORY_CONTENT_DIR, &first, &error, ESTATORY_VOICE_CACHE_DIR, ESTATORY_RENDERED_DIR))
      << error;
  ASSERT_TRUE(
      datawriter::BuildDataSet(ESTATORY_CONTENT_DIR, &second, &error, ESTATORY_VOICE_CACHE_DIR, ESTATORY_RENDERED_DIR))
      << error;
  // Stopping on a wrong count keeps the loop to the files that are expected.
  ASSERT_EQ(first.size(), 8u);
  for (std::size_t i = 0; i < first.size(); ++i) {
    SCOPED_TRACE(first[i].name);
    EXPECT_TRUE(first[i].bytes == second[i].bytes);
    // The build's own copy is current.
    Bytes built;
    // The files of the build folder are compared as well, so this fails when the content was
    // changed and the game's data not built again.
    ASSERT_TRUE(datawriter::ReadFile(std::string(ESTATORY_GAME_DIR) + "/Dat_Est/" + first[i].name, &built));
    EXPECT_TRUE(built == first[i].bytes);
    // The word at offset 20 is the number of index entries, so no data file may be without one.
    EXPECT_GE(U32(first[i].bytes, 20), 1u);
  }
}

// The spoken clips' file and the rest, made apart, are the files of the
// whole set; made apart, the clips' group holds nothing else, and each part
// answers only for its own entries.
TEST(DataSet, TheSpokenClipsAreMadeApartFromTheRest) {
  TempFolder content;
  content.Write("t.tsv", "7\tOK\n");
  content.Write("speakers.tsv", "host\ten-gb+f2\t155\t60\n");
  // There are two lines for the three IDs that the manifest reserves, so one ID stays without a
  // clip.
  content.Write("lines.tsv", "1\thost\tGo.\n2\thost\tSold!\n");
  const std::string manifest =
      "0x90000\ttexts\tt.tsv\n0x20001\tlabel\t20 10 text=7\tOK\n"
      "0xA0001-0xA0003\tvoice\tlines.tsv speakers.tsv\tclips\n";
  content.Write("manifest.tsv", manifest);
  using datawriter::DataSetPart;
  // The manifest is read again from the folder at each call, so the rewritten ones below take
  // effect without a new folder.
  const auto build = [&](DataSetPart part, std::vector<datawriter::DataSetFile>* files, std::string* error) {
    return datawriter::BuildDataSet(content.path(), files, error, "", "", part);
  };
  std::vector<datawriter::DataSetFile> all, rest, voices;
  std::string error;
  ASSERT_TRUE(build(DataSetPart::kAll, &all, &error)) << error;
  ASSERT_TRUE(build(DataSetPart::kAllButVoices, &rest, &error)) << error;
  ASSERT_TRUE(build(DataSetPart::kVoices, &voices, &error)) << error;
  ASSERT_EQ(voices.size(), 1u);
  EXPECT_EQ(voices[0].name, "dat_lk01.dat");
  // The header and the four index entries, for items 0 to 3, come to 28 + 64 = 92 bytes. The
  // further 1000 can only be reached with sound in the file.
  EXPECT_GT(voices[0].bytes.size(), 28u + 4 * 16 + 1000) << "two spoken clips";
  // One file more in the whole set, together with the search below, shows that the two parts share
  // no file and leave none out.
  ASSERT_EQ(rest.size() + 1, all.size());
  for (const datawriter::DataSetFile& f : all) {
    SCOPED_TRACE(f.name);
    const auto& part = f.name == voices[0].name ? voices : rest;
    const auto same = std::find_if(part.begin(), part.end(), [&](const auto& p) { return p.name == f.name; });
    // The search result is used in the next line, so a missing file has to stop the test here.
    ASSERT_NE(same, part.end());
    EXPECT_TRUE(same->bytes == f.bytes);
  }

  // A rendered placeholder (no packs) concerns the rest only.
  content.Write("manifest.tsv", manifest + "0x60000\trendered\t8 8\tview\n");
  EXPECT_TRUE(build(DataSetPart::kVoices, &voices, &error)) << error;
  EXPECT_FALSE(build(DataSetPart::kAllButVoices, &rest, &error));
  // rfind with position 0 looks at the start alone, so this checks how the message begins and
  // leaves its ending free.
  EXPECT_EQ(error.rfind("manifest.tsv: line 4: a placeholder (rendered)", 0), 0u) << error;

  // Another kind in the clips' group builds only as a whole.
  content.Write("manifest.tsv", manifest + "0xA0005\tlabel\t20 10 text=7\tOK\n");
  // The label's ID lies in the same group as the clips, so both would go into one file. The whole
  // build can make that file, but neither part could make it alone.
  EXPECT_TRUE(build(DataSetPart::kAll, &all, &error)) << error;
  for (DataSetPart part : {DataSetPart::kVoices, DataSetPart::kAllButVoices}) {
    EXPECT_FALSE(build(part, &voices, &error));
    EXPECT_EQ(error.rfind("manifest.tsv: line 4: the data file of spoken clips holds only", 0), 0u) << error;
  }
}

TEST(DataSet, TheCardWordingCoversBothDecks) {
  Bytes text;
  ASSERT_TRUE(datawriter::ReadFile(ESTATORY_CONTENT_DIR "/cards_en.tsv", &text));
  datawriter::TextTable cards;
  std::string error;
  ASSERT_TRUE(datawriter::ParseTextTable(std::string(text.begin(), text.end()), &cards, &error)) << error;
  // The count, together with the check below, leaves room for no other numbers: one deck is 1 to
  // 16 and the other 65 to 80.
  EXPECT_EQ(cards.size(), 32u);
  for (std::uint32_t id = 1; id <= 16; ++id) EXPECT_TRUE(cards.count(id) && cards.count(id + 64)) << id;
}

}  // namespace

namespace {

// Money in the notices has the form the bar, trade and auction screens show,
// "$ N"; the notices' other values (counts, visits, steps) have none.
TEST(DataSet, NoticesShowMoneyInTheScreensForm) {
  Bytes bytes;
  ASSERT_TRUE(datawriter::ReadFile(ESTATORY_CONTENT_DIR "/texts_en.tsv", &bytes));
  datawriter::TextTable texts;
  std::string error;
  ASSERT_TRUE(datawriter::ParseTextTable(std::string(bytes.begin(), bytes.end()), &texts, &error)) << error;
  // The values of each notice the rules fill with money.
  const std::map<std::uint32_t, std::u16string> money = {
      {9, u"3"},  {11, u"13"}, {23, u"1"}, {24, u"3"}, {25, u"3"},  {31, u"3"}, {34, u"1"},
      {37, u"1"}, {38, u"1"},  {39, u"1"}, {40, u"1"}, {45, u"13"}, {57, u"2"}, {58, u"2"},
      {59, u"2"}, {60, u"2"},  {61, u"2"}, {62, u"2"}, {64, u"1"},  {67, u"3"}, {79, u"1"},
  };
  for (std::uint32_t n = 9; n <= 79; ++n) {
    const auto text = texts.find(n);
    // Numbers without a text are passed over, so gaps between 9 and 79 are allowed.
    if (text == texts.end()) continue;
    const std::u16string& t = text->second;
    const auto paid = money.find(n);
    for (std::size_t at = t.find(u'^'); at != std::u16string::npos; at = t.find(u'^', at + 1)) {
      // A caret at the end of the text, or one not followed by 1 to 4, is no placeholder. The
      // length is tested first so that the next character is not read past the end.
      if (at + 1 >= t.size() || t[at + 1] < u'1' || t[at + 1] > u'4') continue;
      const bool is_money = paid != money.end() && paid->second.find(t[at + 1]) != std::u16string::npos;
      // With "$ ^1" the caret is at 2 and the two characters before it are compared. A caret
      // nearer the start has no room for the sign, and at - 2 would wrap round to a huge position.
      const bool signed_ = at >= 2 && t.compare(at - 2, 2, u"$ ") == 0;
      // Equality catches both mistakes: an amount without the sign, and a sign before a count or a
      // visit.
      EXPECT_EQ(signed_, is_money) << "text " << n << ", value ^" << static_cast<char>(t[at + 1]);
    }
  }
}

}  // namespace

namespace {

// Text a screen shows is never drawn below the smallest size it reads at:
// the data build refuses an item that draws smaller, and print drawn small on
// purpose under a ScaledPrint is not counted.
TEST(DataSet, TextTooSmallToReadIsRefused) {
  TempFolder content;
  content.Write("t.tsv", "7\tRoll\n");
  const auto build = [&](const char* points, std::string* error) {
    // Each call writes the manifest anew with another size, so the two builds below differ in
    // nothing but the points.
    content.Write("manifest.tsv", std::string("0x90000\ttexts\tt.tsv\n0x20001\tlabel\t40 16 text=7 points=") + points +
                                      "\tthe roll button\n");
    std::vector<datawriter::DataSetFile> files;
    return datawriter::BuildDataSet(content.path(), &files, error, "", "", datawriter::DataSetPart::kAllButVoices);
  };
  std::string error;
  EXPECT_TRUE(build("8", &error)) << error;
  // 8 passes and 7 does not, which fixes the limit exactly at 8 points.
  EXPECT_FALSE(build("7", &error));
  EXPECT_NE(error.find("item 0x20001 draws \"Roll\" at 7 points"), std::string::npos) << error;
  {
    // The object has a name so that it lives to the closing brace; an unnamed one would be gone
    // before the label is drawn.
    const datawriter::ScaledPrint depiction;
    datawriter::LabelPicture(40, 16, u"Roll", {"Arial", 5, false}, 0, 0xFFFFFF);
  }
  // An empty list also shows that the refused build above left none of its own small texts behind.
  EXPECT_TRUE(datawriter::TakeSmallTexts().empty());
  datawriter::LabelPicture(40, 16, u"Roll", {"Arial", 5, false}, 0, 0xFFFFFF);
  // The same label at the same size is now noted, so it was the ScaledPrint that kept the first
  // one out, and its effect ended with its scope.
  EXPECT_EQ(datawriter::TakeSmallTexts().size(), 1u);
}

}  // namespace
