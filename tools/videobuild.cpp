// Writes the intro videos into a folder.
#include <cstdio>
#include <filesystem>
#include <string>

#include "tools/AviWriter.h"
#include "tools/DataWriter.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
    return 2;
  }
  std::vector<videowriter::NamedFile> files;
  std::string error;
  if (!videowriter::MakeIntroVideos(&files, &error)) {
    std::fprintf(stderr, "%s: %s\n", argv[0], error.c_str());
    return 1;
  }
  std::error_code ec;
  std::filesystem::create_directories(argv[1], ec);
  for (const videowriter::NamedFile& f : files) {
    const std::string path = std::string(argv[1]) + "/" + f.name;
    if (!datawriter::WriteFile(path, f.bytes)) {
      std::fprintf(stderr, "%s: cannot write %s\n", argv[0], path.c_str());
      return 1;
    }
  }
  return 0;
}
