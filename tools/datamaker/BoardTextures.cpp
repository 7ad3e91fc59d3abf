#include "tools/datamaker/BoardTextures.h"

#include <cstdio>

#include "platform/process.h"
#include "tools/datamaker/Voices.h"

namespace datawriter {
namespace {

// Mesh numbers of the builder: city high, city medium, classic high, classic medium.
constexpr int kCityHigh = 0, kCityMedium = 1, kClassicHigh = 2, kClassicMedium = 3;

std::string Numbered(const char* prefix, int n, int size, const char* extension) {
  char name[32];
  std::snprintf(name, sizeof name, "%s%02d_%d.%s", prefix, n, size, extension);
  return name;
}

// The board pictures of the "256" files, which carry the squares' names and
// prices, are drawn this many times the built-in size and squeezed across
// the squares (the board shows a square's texels many times wider than deep
// at the close views): 2048 x 512 texels.
constexpr int kSharpScale = 16, kSharpSqueeze = 4;

// One file: which picture of which mesh's pictures, at which size.
struct Source {
  std::string path;
  int board;  // 0 classic, 1-10 a city
  int mesh, picture, size;
};

// The files of a city board's folder f: its photos and its pictures of
// both meshes.
void AppendCitySources(std::vector<Source>& out, const std::string& f, int city) {
  for (int size : {256, 128})
    for (int j = 0; j < meshwriter::BoardPhotoCount(kCityHigh); ++j)
      out.push_back({f + "Photos/" + Numbered("CT", 1 + j, size, "BMP"), city, kCityHigh, j, size});
  // The high mesh's board files are of 256 whatever the textures' quality.
  for (int j = 0; j < meshwriter::BoardPictureCount(kCityHigh); ++j)
    out.push_back({f + "High/" + Numbered("CT", 7 + j, 256, "BMP"), city, kCityHigh, 6 + j, 256});
  for (int size : {256, 128})
    for (int j = 0; j < meshwriter::BoardPictureCount(kCityMedium); ++j)
      out.push_back({f + "Medium/" + Numbered("CT", 7 + j, size, "BMP"), city, kCityMedium, 6 + j, size});
}

std::vector<Source> Sources() {
  std::vector<Source> out;
  for (int city = 1; city <= kCityBoards; ++city) {
    char folder[32];
    std::snprintf(folder, sizeof folder, "Cities/City%02d/", city);
    AppendCitySources(out, folder, city);
  }
  const int high_common = static_cast<int>(meshwriter::BoardImageSlots(kClassicHigh).size()) - 3;
  const int medium_common = static_cast<int>(meshwriter::BoardImageSlots(kClassicMedium).size()) - 4;
  for (int size : {256, 128}) {
    for (int j = 0; j < high_common; ++j)
      out.push_back({"Cities/Common/High/" + Numbered("CT", 10 + j, size, "bmp"), 0, kClassicHigh, 3 + j, size});
    for (int j = 0; j < medium_common; ++j)
      out.push_back({"Cities/Common/Medium/" + Numbered("CT", 11 + j, size, "bmp"), 0, kClassicMedium, 4 + j, size});
  }
  // The classic board's files exist only in high-resolution form.
  for (int j = 0; j < meshwriter::BoardPictureCount(kClassicHigh); ++j)
    out.push_back({"Cities/City00/High/" + Numbered("BRD", 1 + j, 256, "bmp"), 0, kClassicHigh, j, 256});
  for (int j = 0; j < meshwriter::BoardPictureCount(kClassicMedium); ++j)
    out.push_back({"Cities/City00/Medium/" + Numbered("BRD", 1 + j, 256, "bmp"), 0, kClassicMedium, j, 256});
  return out;
}

// Draws every source's file from the boards (a source's board indexes them).
void DrawSources(const std::vector<Source>& sources, const std::vector<meshwriter::BoardDescription>& boards,
                 std::vector<DataSetFile>* files) {
  files->assign(sources.size(), DataSetFile{});
  // Each board's pictures of one mesh at one size are drawn once, in parallel.
  struct Job {
    int board, mesh, size;
  };
  std::vector<Job> jobs;
  for (const Source& s : sources) {
    bool known = false;
    for (const Job& j : jobs) known = known || (j.board == s.board && j.mesh == s.mesh && j.size == s.size);
    if (!known) jobs.push_back({s.board, s.mesh, s.size});
  }
  const auto sharp = [](const Source& s) {
    return s.size == 256 && s.picture >= meshwriter::BoardPhotoCount(s.mesh) &&
           s.picture < meshwriter::BoardPhotoCount(s.mesh) + meshwriter::BoardPictureCount(s.mesh);
  };
  std::vector<std::size_t> sharp_files;
  for (std::size_t k = 0; k < sources.size(); ++k)
    if (sharp(sources[k])) sharp_files.push_back(k);
  ParallelFor(sharp_files.size() + jobs.size(), plat::UsableProcessors(), [&](std::size_t i) {
    if (i < sharp_files.size()) {
      const Source& s = sources[sharp_files[i]];
      const meshwriter::Canvas picture = meshwriter::BoardSquaresPicture(
          s.mesh, s.picture - meshwriter::BoardPhotoCount(s.mesh), boards[static_cast<std::size_t>(s.board)],
          PaintBoardText, kSharpScale);
      (*files)[sharp_files[i]].name = s.path;
      (*files)[sharp_files[i]].bytes = picture.SqueezedRows(kSharpSqueeze).ToBmp8();
      return;
    }
    const Job& job = jobs[i - sharp_files.size()];
    const std::vector<meshwriter::Canvas> pictures = meshwriter::BoardPictures(
        job.mesh, boards[static_cast<std::size_t>(job.board)], PaintBoardText, job.size / 128);
    for (std::size_t k = 0; k < sources.size(); ++k) {
      const Source& s = sources[k];
      if (s.board != job.board || s.mesh != job.mesh || s.size != job.size || sharp(s)) continue;
      (*files)[k].name = s.path;
      (*files)[k].bytes = pictures[static_cast<std::size_t>(s.picture)].ToBmp8();
    }
  });
}

}  // namespace

std::vector<std::string> BoardTextureFileNames() {
  std::vector<std::string> names;
  for (const Source& s : Sources()) names.push_back(s.path);
  return names;
}

bool BuildCityBoardTextures(const meshwriter::BoardDescription& board, const std::string& folder,
                            std::vector<DataSetFile>* files) {
  std::vector<Source> sources;
  AppendCitySources(sources, folder, 0);
  DrawSources(sources, {board}, files);
  return true;
}

bool BuildBoardTextures(const std::string& content_dir, std::vector<DataSetFile>* files, std::string* error) {
  Bytes table;
  TextTable texts;
  if (!ReadFile(content_dir + "/texts_en.tsv", &table)) {
    *error = "cannot read texts_en.tsv";
    return false;
  }
  if (!ParseTextTable(std::string(table.begin(), table.end()), &texts, error)) {
    *error = "texts_en.tsv: " + *error;
    return false;
  }
  std::vector<meshwriter::BoardDescription> boards(kCityBoards + 1);
  for (int b = 0; b <= kCityBoards; ++b)
    if (!LoadBoardDescription(content_dir, texts, b, &boards[static_cast<std::size_t>(b)], error)) return false;
  DrawSources(Sources(), boards, files);
  return true;
}

}  // namespace datawriter
