// estatory_databuild CONTENT_DIR OUTPUT_DIR [VOICE_CACHE_DIR [RENDERED_DIR]]:
// makes every data file of the game from the sources in CONTENT_DIR and
// writes them into OUTPUT_DIR, keeping the spoken clips in VOICE_CACHE_DIR
// and taking the rendered board pictures from the packs in RENDERED_DIR.
// estatory_databuild --all-but-voices CONTENT_DIR OUTPUT_DIR RENDERED_DIR:
// every data file but the spoken clips'.
// estatory_databuild --voices CONTENT_DIR VOICE_CACHE_DIR VOICE_FILE: speaks
// the clips (through the cache) into their data file, VOICE_FILE, which bears
// the name the game opens that file by.
// estatory_databuild --deeds CONTENT_DIR: prints what every title deed says.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/datamaker/DataSet.h"
#include "tools/datamaker/DeedPictures.h"
#include "platform/log.h"

namespace {

int PrintDeeds(const std::string& content_dir) {
  std::string text, error;
  datawriter::TextTable texts;
  if (!datawriter::ReadTextFile(content_dir + "/texts_en.tsv", &text) ||
      !datawriter::ParseTextTable(text, &texts, &error) ||
      !datawriter::DeedRecordsText(content_dir, texts, &text, &error)) {
    LOG_Error("%s", error.empty() ? "cannot read texts_en.tsv" : error.c_str());
    return 1;
  }
  std::fwrite(text.data(), 1, text.size(), stdout);
  return 0;
}

bool WriteFiles(const std::filesystem::path& folder, const std::vector<datawriter::DataSetFile>& files) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  for (const datawriter::DataSetFile& f : files) {
    const std::string path = (folder / f.name).string();
    if (!datawriter::WriteFile(path, f.bytes)) {
      LOG_Error("cannot write %s", path.c_str());
      return false;
    }
  }
  return true;
}

int MakeVoiceFile(const std::string& content_dir, const std::string& cache_dir, const std::filesystem::path& path) {
  std::vector<datawriter::DataSetFile> files;
  std::string error;
  if (!datawriter::BuildDataSet(content_dir, &files, &error, cache_dir, "", datawriter::DataSetPart::kVoices)) {
    LOG_Error("%s", error.c_str());
    return 1;
  }
  if (files.size() != 1 || files[0].name != path.filename().string()) {
    LOG_Error("the spoken clips go in %s, not %s", files.empty() ? "no data file" : files[0].name.c_str(),
              path.filename().string().c_str());
    return 1;
  }
  return WriteFiles(path.parent_path(), files) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  plat::SetLogName(argv[0]);
  const std::string mode = argc > 1 ? argv[1] : "";
  if (argc == 3 && mode == "--deeds") return PrintDeeds(argv[2]);
  if (argc == 5 && mode == "--voices") return MakeVoiceFile(argv[2], argv[3], argv[4]);
  const bool all_but_voices = argc == 5 && mode == "--all-but-voices";
  if (!all_but_voices && (argc < 3 || argc > 5 || mode.rfind("--", 0) == 0)) {
    LOG_Error(
        "usage: %s CONTENT_DIR OUTPUT_DIR [VOICE_CACHE_DIR [RENDERED_DIR]]\n"
        "       %s --all-but-voices CONTENT_DIR OUTPUT_DIR RENDERED_DIR\n"
        "       %s --voices CONTENT_DIR VOICE_CACHE_DIR VOICE_FILE\n       %s --deeds CONTENT_DIR",
        argv[0], argv[0], argv[0], argv[0]);
    return 2;
  }
  std::vector<datawriter::DataSetFile> files;
  std::string error;
  const bool built = all_but_voices ? datawriter::BuildDataSet(argv[2], &files, &error, "", argv[4],
                                                               datawriter::DataSetPart::kAllButVoices)
                                    : datawriter::BuildDataSet(argv[1], &files, &error, argc >= 4 ? argv[3] : "",
                                                               argc >= 5 ? argv[4] : "");
  if (!built) {
    LOG_Error("%s", error.c_str());
    return 1;
  }
  return WriteFiles(all_but_voices ? argv[3] : argv[2], files) ? 0 : 1;
}
