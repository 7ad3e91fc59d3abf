// The data build refuses a placeholder that a screen may show.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "temp_folder.h"
#include "tools/datamaker/DataSet.h"
#include "tools/datamaker/Placeholders.h"

namespace {

// Which manifests build: the placeholder kinds need a reason never to be
// shown, real content must not claim one, and a sequence must not show an
// entry marked unshown; the error names the line.
TEST(Placeholders, TheDataBuildRefusesAShownPlaceholder) {
  TempFolder content;
  content.Write("t.tsv", "7\tOK\n");
  const std::string texts = "0x90000\ttexts\tt.tsv\n";
  struct Case {
    std::string lines;
    const char* error;  // nullptr: it builds
  } cases[] = {
      {"0x20001\tuap\t8 8\tshown", "line 2: a placeholder (uap)"},
      {"0x20001\tuap\t8 8\tspare\tunshown=no screen names it", nullptr},
      {"0x80001\thmd\t\tmodel", "line 2: a placeholder (hmd)"},
      {"0x80001-0x80003\thmd\t\tmodels\tunshown=no sequence shows them", nullptr},
      {"0x80001\thmd\thouse\thouse", nullptr},
      {"0x20001\twave\t6\tsilence", "line 2: a placeholder (wave)"},
      {"0x20001\tgpic\t8 8\tsurface", "line 2: a placeholder (gpic)"},
      {"0x60000\trendered\t8 8\tview built without the packs", "line 2: a placeholder (rendered)"},
      {"0x20001\tlabel\t20 10 text=7\tOK\tunshown=claimed", "line 2: unshown marks a placeholder only"},
      {"0x20001\tuap\t8 8\tspare\tunshown=never\n0x20002\tchunky\tshow=0x20001\tsequence",
       "line 2: marked unshown, but the sequence of line 3 shows it"},
      {"0x20001\tuap\t8 8\tspare\tunshown=", "line 2: the field after the note is unshown=REASON"},
      {"0x20001\tuap\t8 8\tspare\tnever shown", "line 2: the field after the note is unshown=REASON"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    content.Write("manifest.tsv", texts + c.lines + "\n");
    std::vector<datawriter::DataSetFile> files;
    std::string error;
    const bool built = datawriter::BuildDataSet(content.path(), &files, &error);
    if (!c.error) {
      EXPECT_TRUE(built) << error;
      continue;
    }
    EXPECT_FALSE(built);
    EXPECT_EQ(error.rfind(std::string("manifest.tsv: ") + c.error, 0), 0u) << error;
  }
}

// The game's own manifest builds: every placeholder in it says why no screen
// shows it, and the rendered views are placeholders only without the packs.
TEST(Placeholders, TheGameManifestHasNoShownPlaceholder) {
  std::string text, error;
  ASSERT_TRUE(datawriter::ReadTextFile(ESTATORY_CONTENT_DIR "/manifest.tsv", &text));
  std::vector<datawriter::ManifestEntry> entries;
  ASSERT_TRUE(datawriter::ParseManifest(text, &entries, &error)) << error;
  EXPECT_TRUE(datawriter::CheckPlaceholders(entries, true, &error)) << error;
  EXPECT_FALSE(datawriter::CheckPlaceholders(entries, false, &error));
  EXPECT_NE(error.find("(rendered)"), std::string::npos) << error;
}

}  // namespace
