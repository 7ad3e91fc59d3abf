// estatory_viewbuild CONTENT_DIR OUTPUT_DIR PACK: renders one pack of the 2D
// board views and markers (its number in datawriter::RenderedPackNames) into
// OUTPUT_DIR, for the data-set builder to take in.
// estatory_viewbuild --resources FOLDER: draws the program's bitmap resources.
// estatory_viewbuild --custom-board CONTENT_DIR GAME_DIR: makes the custom
// board that comes with the game in GAME_DIR/custbrds.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/boardviews/BoardViews.h"
#include "tools/boardviews/Resources.h"
#include "platform/log.h"

int main(int argc, char** argv) {
  plat::SetLogName(argv[0]);
  if (argc == 3 && std::string(argv[1]) == "--resources") {
    std::string error;
    if (!boardviews::WriteResourcePictures(argv[2], &error)) {
      LOG_Error("%s", error.c_str());
      return 1;
    }
    return 0;
  }
  if (argc == 4 && std::string(argv[1]) == "--custom-board") {
    datawriter::CustomBoardDesign design;
    std::vector<datawriter::DataSetFile> files;
    std::string error;
    if (!datawriter::LoadCustomBoardDesign(argv[2], &design, &error) ||
        !datawriter::BuildCustomBoardFiles(design, &files) ||
        !boardviews::RenderCustomBoardViews(design, &files, &error)) {
      LOG_Error("%s", error.c_str());
      return 1;
    }
    for (const datawriter::DataSetFile& f : files) {
      const std::filesystem::path path = std::filesystem::path(argv[3]) / f.name;
      std::error_code ec;
      std::filesystem::create_directories(path.parent_path(), ec);
      if (!datawriter::WriteFile(path.string(), f.bytes)) {
        LOG_Error("cannot write %s", path.string().c_str());
        return 1;
      }
    }
    return 0;
  }
  if (argc != 4) {
    LOG_Error("usage: %s CONTENT_DIR OUTPUT_DIR PACK | --resources FOLDER | --custom-board CONTENT_DIR GAME_DIR",
              argv[0]);
    return 2;
  }
  const auto names = datawriter::RenderedPackNames();
  const unsigned long pack = std::strtoul(argv[3], nullptr, 10);
  if (pack >= names.size()) {
    LOG_Error("no pack %s", argv[3]);
    return 2;
  }
  datawriter::PackedItems items;
  std::string error;
  if (!boardviews::RenderPack(pack, argv[1], &items, &error)) {
    LOG_Error("%s", error.c_str());
    return 1;
  }
  std::error_code ec;
  std::filesystem::create_directories(argv[2], ec);
  const std::string path = std::string(argv[2]) + "/" + names[pack];
  if (!datawriter::WriteFile(path, datawriter::WriteItemPack(items))) {
    LOG_Error("cannot write %s", path.c_str());
    return 1;
  }
  return 0;
}
