// estatory_boardtextures CONTENT_DIR GAME_DIR: writes the board meshes'
// texture files (the "Cities" folder) into GAME_DIR.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/BoardTextures.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s CONTENT_DIR GAME_DIR\n", argv[0]);
    return 2;
  }
  std::vector<datawriter::DataSetFile> files;
  std::string error;
  if (!datawriter::BuildBoardTextures(argv[1], &files, &error)) {
    std::fprintf(stderr, "%s: %s\n", argv[0], error.c_str());
    return 1;
  }
  for (const datawriter::DataSetFile& f : files) {
    const std::filesystem::path path = std::filesystem::path(argv[2]) / f.name;
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (!datawriter::WriteFile(path.string(), f.bytes)) {
      std::fprintf(stderr, "%s: cannot write %s\n", argv[0], path.string().c_str());
      return 1;
    }
  }
  return 0;
}
