// External-file items: made files, type guessing, loading, and saving changes
// back on unload after asking.
#include <cstring>
#include <filesystem>

#include "data_fixture.h"

namespace {

// External items need no data file of their own; they take nodes in this group, which is there
// once the module has started.
constexpr std::uint16_t kGroup = LE_DATA_GROUP_MEMORY;

class DataExternalTest : public DataTest {
 protected:
  std::string Path(const std::string& name) { return folder.game_path() + name; }
};

TEST_F(DataExternalTest, AMadeFileHoldsTheBannerRepeatedToItsSize) {
  const std::string banner = data_banner_text;
  // One size is exactly the length of the banner, where the text fits once with nothing cut or
  // repeated.
  for (std::uint32_t size : {300u, 10u, static_cast<std::uint32_t>(banner.size())}) {
    SCOPED_TRACE(size);
    const std::string name = "made" + std::to_string(size) + ".ukn";
    // A size above zero asks for a new file. The type of 0 leaves the choice to the extension,
    // here .ukn.
    const LE_DATA_DataId id = LE_DATA_CreateExternalFileItem(Path(name).c_str(), 0, size, kGroup);
    ASSERT_NE(id, LED_EI);
    std::string expected;
    while (expected.size() < size) expected += banner;
    // The loop may run past the size by part of a banner, and this cuts it back.
    expected.resize(size);
    EXPECT_EQ(folder.Read(name), expected);
    EXPECT_EQ(LE_DATA_GetCurrentType(id), LE_DATA_DataUserCreated1);
    EXPECT_EQ(LE_DATA_GetPointer(id), nullptr) << "not loaded yet";
    // The size is known before the item is loaded.
    EXPECT_EQ(LE_DATA_GetSize(id), size);
  }
}

TEST_F(DataExternalTest, AnExistingFileIsNeverReplacedUnlessThisModuleMadeIt) {
  folder.Write("theirs.bmp", "precious");
  EXPECT_EQ(LE_DATA_CreateExternalFileItem(Path("theirs.bmp").c_str(), 0, 300, kGroup), LED_EI);
  EXPECT_EQ(folder.Read("theirs.bmp"), "precious");
  // The same file under another case has to be recognised as existing, or it would be overwritten.
  EXPECT_EQ(LE_DATA_CreateExternalFileItem(Path("THEIRS.BMP").c_str(), 0, 300, kGroup), LED_EI);
  EXPECT_EQ(folder.Read("theirs.bmp"), "precious");

  const LE_DATA_DataId first = LE_DATA_CreateExternalFileItem(Path("ours.tab").c_str(), 0, 40, kGroup);
  ASSERT_NE(first, LED_EI);
  // The first item is released before the name is used again. The second call then replaces the 40
  // bytes with 20.
  LE_DATA_FreeItem(first);
  EXPECT_NE(LE_DATA_CreateExternalFileItem(Path("ours.tab").c_str(), 0, 20, kGroup), LED_EI);
  EXPECT_EQ(folder.Read("ours.tab").size(), 20u);
}

TEST_F(DataExternalTest, TheTypeComesFromTheExtension) {
  struct Case {
    const char* name;
    int type;
  };
  // Case does not matter and the last dot decides, so h.b.wav is type 8. No extension, an empty
  // one and an unknown one all give 10.
  const Case cases[] = {{"a.tab", 2},  {"b.TAB", 2},      {"c.uap", 3},   {"d.Txt", 9},  {"e.hmd", 16},
                        {"f.cnk", 12}, {"g.wav", 8},      {"h.b.wav", 8}, {"i.ukn", 10}, {"nodot", 10},
                        {"j.mx", 17},  {"k.unknown", 10}, {"l.", 10}};
  for (const Case& c : cases) {
    folder.Write(c.name, "xyz");
    EXPECT_EQ(LI_DATA_GuessTypeFromExtension(c.name), c.type) << c.name;
    // A size of 0 attaches a file that must already exist, which is why the missing name below is
    // refused.
    const LE_DATA_DataId id = LE_DATA_CreateExternalFileItem(Path(c.name).c_str(), 0, 0, kGroup);
    ASSERT_NE(id, LED_EI) << c.name;
    EXPECT_EQ(LE_DATA_GetCurrentType(id), c.type) << c.name;
    LE_DATA_FreeItem(id);
  }
  EXPECT_EQ(LE_DATA_CreateExternalFileItem(Path("missing.bmp").c_str(), 0, 0, kGroup), LED_EI);
  // Writing a file inside it is what creates the folder.
  folder.Write("sub/x", "");
  EXPECT_EQ(LE_DATA_CreateExternalFileItem(Path("sub").c_str(), 0, 0, kGroup), LED_EI) << "a folder";
}

TEST_F(DataExternalTest, ItemsLoadFromTheirFileAsItIsNow) {
  folder.Write("grow.txt", "abc");
  const LE_DATA_DataId id = LE_DATA_CreateExternalFileItem(Path("grow.txt").c_str(), 0, 0, kGroup);
  ASSERT_NE(id, LED_EI);
  // The file grows from 3 to 6 bytes after the item was made, so a load that trusted the earlier
  // size would cut it short.
  folder.Write("grow.txt", "abcdef");
  const auto* p = static_cast<const char*>(LE_DATA_Use(id));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(std::string(p, LE_DATA_GetCurrentSize(id)), "abcdef");
  char part[3];
  // The length comes before the offset: 3 bytes from offset 2 of "abcdef" are "cde".
  EXPECT_EQ(LE_DATA_ReadRaw(id, part, 3, 2), 3u);
  EXPECT_EQ(std::string(part, 3), "cde");
  // Without this the next use could be answered from memory and would not notice that the file is
  // gone.
  EXPECT_EQ(LE_DATA_Unload(id), 1);
  std::filesystem::remove(folder.path() + "grow.txt");
  EXPECT_EQ(LE_DATA_Use(id), nullptr) << "the file has gone";
}

TEST_F(DataExternalTest, ChangesAreSavedOnlyWhenTheUserSaysYes) {
  folder.Write("edit.str", "0123456789");
  const LE_DATA_DataId id = LE_DATA_CreateExternalFileItem(Path("edit.str").c_str(), 0, 0, kGroup);
  ASSERT_NE(id, LED_EI);

  // Unchanged: no question.
  ASSERT_NE(LE_DATA_Use(id), nullptr);
  EXPECT_EQ(LE_DATA_Unload(id), 1);
  EXPECT_TRUE(shown.empty());

  // No: the file stays as it was.
  answer = plat::IDNO;
  // Asking for the pointer through LE_DATA_UseForWriting is what marks the item as changed; the
  // earlier LE_DATA_Use led to no question.
  std::memcpy(LE_DATA_UseForWriting(id), "ABC", 3);
  // Discarding the changes still counts as a successful unload.
  EXPECT_EQ(LE_DATA_Unload(id), 1);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].title, "Estatory - Save File?");
  // The 10 bytes are the size of the whole item, not of the 3 bytes that changed.
  EXPECT_EQ(shown[0].text, "Do you want to save changes (10 bytes, type LE_DATA_DataString) to file " +
                               Path("edit.str") + "?  Picking NO will discard them and leave the file unchanged.");
  EXPECT_EQ(folder.Read("edit.str"), "0123456789");

  // Yes: written back.
  answer = plat::IDYES;
  // The discarded ABC is gone from memory too, so this loads the file afresh and the result is
  // XYZ3456789.
  std::memcpy(LE_DATA_UseForWriting(id), "XYZ", 3);
  EXPECT_EQ(LE_DATA_Unload(id), 1);
  EXPECT_EQ(folder.Read("edit.str"), "XYZ3456789");
  EXPECT_EQ(LE_DATA_Unload(id), 1) << "nothing more to save";
  // One box for No and one for Yes. Neither the unchanged unload nor the repeated one asked
  // anything.
  EXPECT_EQ(shown.size(), 2u);
}

TEST_F(DataExternalTest, DescriptionsNameTheSourceAndCountTheTerminatingZero) {
  folder.Write("d.txt", "t");
  const LE_DATA_DataId external = LE_DATA_CreateExternalFileItem(Path("d.txt").c_str(), 0, 0, kGroup);
  const std::string data_path = WriteBytes("f.dat", datawriter::BuildDataFile({datawriter::Item{9, Pattern(4, 1)}}));
  ASSERT_TRUE(LE_DATA_InitDatafile(data_path.c_str(), 2, 0, nullptr));
  // A record that belongs to no item and carries no file name, to reach the fallback text.
  LE_DATA_NodeRecord stranger;
  struct Case {
    LI_DATA_GenericDataSourceClass* source;
    LE_DATA_NodeRecord* node;
    std::string text;
  };
  const Case cases[] = {
      {data_memory_source, nullptr, "Memory Source"},
      {data_external_file_source, LI_DATA_NodeOf(external), "external file \"" + Path("d.txt") + "\""},
      {data_external_file_source, &stranger, "external file without a good name"},
      {LI_DATA_NodeOf(0x20000u)->source, LI_DATA_NodeOf(0x20000u), "data file \"" + data_path + "\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    char text[300];
    // "Memory Source" has 13 characters, so its description returns 14.
    EXPECT_EQ(c.source->Describe(c.node, text, sizeof text), static_cast<int>(c.text.size() + 1));
    EXPECT_EQ(std::string(text), c.text);
    char cut[6];
    // A short buffer returns what was written and not what was needed: 5 characters and the zero
    // make 6. With no buffer at all the result is 0.
    EXPECT_EQ(c.source->Describe(c.node, cut, sizeof cut), 6) << "cut to the buffer";
    EXPECT_EQ(std::string(cut), c.text.substr(0, 5));
    EXPECT_EQ(c.source->Describe(c.node, nullptr, 0), 0);
  }
  LE_DATA_CloseGroup(2);
}

}  // namespace
