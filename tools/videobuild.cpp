// Writes the intro videos into a folder.
#include <cstdio>
#include <filesystem>
#include <string>

#include "tools/videowriter/AviWriter.h"
#include "tools/datawriter/DataWriter.h"
#include "platform/log.h"

int main(int argc, char** argv) {
  plat::SetLogName(argv[0]);
  // Exit status 2 means a wrong call, 1 a failed build or write, and 0 that the videos were
  // written.
  if (argc != 2) {
    LOG_Error("usage: %s OUTPUT_DIR", argv[0]);
    return 2;
  }
  std::vector<videowriter::NamedFile> files;
  std::string error;
  if (!videowriter::MakeIntroVideos(&files, &error)) {
    LOG_Error("%s", error.c_str());
    return 1;
  }
  std::error_code ec;
  // ec keeps this call from throwing; a folder that cannot be made shows up below as a failed
  // write.
  std::filesystem::create_directories(argv[1], ec);
  for (const videowriter::NamedFile& f : files) {
    const std::string path = std::string(argv[1]) + "/" + f.name;
    if (!datawriter::WriteFile(path, f.bytes)) {
      LOG_Error("cannot write %s", path.c_str());
      return 1;
    }
  }
  return 0;
}
