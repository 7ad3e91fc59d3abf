// estatory_databuild CONTENT_DIR OUTPUT_DIR [VOICE_CACHE_DIR [RENDERED_DIR [VOICE_PACK]]]:
// makes every data file of the game from the sources in CONTENT_DIR and
// writes them into OUTPUT_DIR, keeping the spoken clips in VOICE_CACHE_DIR,
// taking the rendered board pictures from the packs in RENDERED_DIR and the
// spoken clips from VOICE_PACK.
// estatory_databuild --voices CONTENT_DIR VOICE_CACHE_DIR VOICE_PACK: speaks
// the clips (through the cache) into a pack.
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

int MakeVoicePack(const std::string& content_dir, const std::string& cache_dir, const std::string& path) {
  datawriter::Bytes pack;
  std::string error;
  if (!datawriter::BuildVoicePack(content_dir, cache_dir, &pack, &error)) {
    LOG_Error("%s", error.c_str());
    return 1;
  }
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  if (!datawriter::WriteFile(path, pack)) {
    LOG_Error("cannot write %s", path.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  plat::SetLogName(argv[0]);
  if (argc == 3 && std::string(argv[1]) == "--deeds") return PrintDeeds(argv[2]);
  if (argc == 5 && std::string(argv[1]) == "--voices") return MakeVoicePack(argv[2], argv[3], argv[4]);
  if (argc < 3 || argc > 6) {
    LOG_Error("usage: %s CONTENT_DIR OUTPUT_DIR [VOICE_CACHE_DIR [RENDERED_DIR [VOICE_PACK]]]\n"
              "       %s --voices CONTENT_DIR VOICE_CACHE_DIR VOICE_PACK\n       %s --deeds CONTENT_DIR",
              argv[0], argv[0], argv[0]);
    return 2;
  }
  std::vector<datawriter::DataSetFile> files;
  std::string error;
  if (!datawriter::BuildDataSet(argv[1], &files, &error, argc >= 4 ? argv[3] : "", argc >= 5 ? argv[4] : "",
                                argc == 6 ? argv[5] : "")) {
    LOG_Error("%s", error.c_str());
    return 1;
  }
  std::error_code ec;
  std::filesystem::create_directories(argv[2], ec);
  for (const datawriter::DataSetFile& f : files) {
    const std::string path = std::string(argv[2]) + "/" + f.name;
    if (!datawriter::WriteFile(path, f.bytes)) {
      LOG_Error("cannot write %s", path.c_str());
      return 1;
    }
  }
  return 0;
}
