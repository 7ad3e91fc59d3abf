// estatory_viewbuild CONTENT_DIR OUTPUT_DIR PACK: renders one pack of the 2D
// board views and markers (its number in datawriter::RenderedPackNames) into
// OUTPUT_DIR, for the data-set builder to take in.
// estatory_viewbuild --resources FOLDER: draws the program's bitmap resources.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tools/BoardViews.h"
#include "tools/Resources.h"

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--resources") {
    std::string error;
    if (!boardviews::WriteResourcePictures(argv[2], &error)) {
      std::fprintf(stderr, "%s: %s\n", argv[0], error.c_str());
      return 1;
    }
    return 0;
  }
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s CONTENT_DIR OUTPUT_DIR PACK | --resources FOLDER\n", argv[0]);
    return 2;
  }
  const auto names = datawriter::RenderedPackNames();
  const unsigned long pack = std::strtoul(argv[3], nullptr, 10);
  if (pack >= names.size()) {
    std::fprintf(stderr, "%s: no pack %s\n", argv[0], argv[3]);
    return 2;
  }
  datawriter::PackedItems items;
  std::string error;
  if (!boardviews::RenderPack(pack, argv[1], &items, &error)) {
    std::fprintf(stderr, "%s: %s\n", argv[0], error.c_str());
    return 1;
  }
  std::error_code ec;
  std::filesystem::create_directories(argv[2], ec);
  const std::string path = std::string(argv[2]) + "/" + names[pack];
  if (!datawriter::WriteFile(path, datawriter::WriteItemPack(items))) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], path.c_str());
    return 1;
  }
  return 0;
}
