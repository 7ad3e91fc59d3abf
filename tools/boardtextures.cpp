// estatory_boardtextures CONTENT_DIR GAME_DIR: writes the board meshes'
// texture files (the "Cities" folder) into GAME_DIR.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/datamaker/BoardTextures.h"
#include "platform/log.h"

int main(int argc, char** argv) {
  plat::SetLogName(argv[0]);
  if (argc != 3) {
    LOG_Error("usage: %s CONTENT_DIR GAME_DIR", argv[0]);
    return 2;
  }
  std::vector<datawriter::DataSetFile> files;
  std::string error;
  if (!datawriter::BuildBoardTextures(argv[1], &files, &error)) {
    LOG_Error("%s", error.c_str());
    return 1;
  }
  for (const datawriter::DataSetFile& f : files) {
    const std::filesystem::path path = std::filesystem::path(argv[2]) / f.name;
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (!datawriter::WriteFile(path.string(), f.bytes)) {
      LOG_Error("cannot write %s", path.string().c_str());
      return 1;
    }
  }
  return 0;
}
