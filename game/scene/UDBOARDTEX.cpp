/*
 * Chooses which of four board meshes to show and swaps its built-in images for bitmap files.
 * UDUTILS_SelectBoardMesh drives the work: UDUTILS_BoardMeshFor names the mesh,
 * UDUTILS_BoardTextureSetFor turns that mesh's row of kMeshes into file names, and
 * UDUTILS_LoadBoardTextures puts the files on the mesh. Files and image positions are paired
 * purely by order, so the lists and the table must stay in step. The mesh item is held by a data
 * lock, recorded in board_mesh_element, until another choice replaces it.
 */
#include "game/scene/UDBOARDTEX.h"

#include <cstdio>

#include "PC3D/Mesh.h"
#include "PC3D/MeshItems.h"
#include "PC3D/PC3D.h"
#include "PC3D/Texture.h"
#include "TrevLib/L_Data.h"
#include "TrevLib/L_DirIni.h"
#include "game/core/GameState.h"
#include "game/scene/UDSCENE.h"
#include "game/scene/UDUTILS.h"

LE_DATA_DataId board_mesh_element = 0;
std::int32_t board_texture_board = 0;

namespace {

// A picture with a side above this is refused; 2048 itself still passes.
constexpr int kMaxTextureSide = 2048;

// One row a mesh. The number of positions must equal photos + boardCount + commonCount: the high
// city mesh has 6 + 3 + 13 = 22, so photos take positions 0-5, board files 6-8 and common files
// 9-21.
struct MeshTable {
  LE_DATA_DataId mesh;
  const char* quality;
  int photos;                    // CT01..CT06 of the board's Photos folder
  int firstBoard, boardCount;    // board files CTnn (city) or BRDnn (classic)
  // Read for the city meshes alone; the classic board files are named with 256 whatever this says.
  bool boardAlways256;           // the city high mesh's board files
  int firstCommon, commonCount;  // CTnn of the common folder
  std::vector<std::pair<std::uint16_t, std::uint16_t>> positions;
};

const MeshTable kMeshes[] = {
    {kCityHighMesh, "High", 6, 7, 3, true, 10, 13, {{512, 0},   {448, 0},   {128, 128}, {64, 128},  {0, 128},
                                                    {0, 0},     {192, 0},   {128, 0},   {64, 0},    {640, 0},
                                                    {384, 0},   {320, 0},   {256, 0},   {448, 128}, {384, 128},
                                                    {320, 128}, {256, 128}, {192, 128}, {576, 0},   {576, 128},
                                                    {512, 128}, {640, 128}}},
    {kCityMediumMesh,
     "Medium",
     6,
     7,
     4,
     false,
     11,
     4,
     {{320, 0},
      {256, 0},
      {192, 0},
      {128, 0},
      {64, 0},
      {0, 0},
      {320, 128},
      {384, 128},
      {256, 128},
      {192, 128},
      {64, 128},
      {0, 128},
      {128, 128},
      {384, 0}}},
    {kClassicHighMesh,
     "High",
     0,
     1,
     3,
     true,
     10,
     13,
     {{192, 0},
      {128, 0},
      {64, 0},
      {448, 0},
      {384, 0},
      {320, 0},
      {256, 0},
      {384, 128},
      {320, 128},
      {256, 128},
      {192, 128},
      {128, 128},
      {64, 128},
      {0, 128},
      {0, 0},
      {448, 128}}},
    {kClassicMediumMesh,
     "Medium",
     0,
     1,
     4,
     true,
     11,
     4,
     {{448, 0}, {320, 0}, {256, 0}, {192, 0}, {64, 0}, {0, 0}, {128, 0}, {384, 0}}},
};

// Numbered("CT", 7, "256", "BMP") gives "CT07_256.BMP".
std::string Numbered(const char* prefix, int n, const char* size, const char* extension) {
  char name[32];
  std::snprintf(name, sizeof name, "%s%02d_%s.%s", prefix, n, size, extension);
  return name;
}

// A folder name from a custom board stays relative and inside its parent.
bool SafeFolder(const std::string& folder) {
  if (folder.empty() || folder[0] == '\\' || folder[0] == '/' || folder.find(':') != std::string::npos) return false;
  std::size_t start = 0;
  // The test is <= so that a name ending in a separator still has its empty last part looked at;
  // start then passes size() and the loop ends. Whole parts are compared, so "a..b" passes while
  // "a\..\b" does not.
  while (start <= folder.size()) {
    std::size_t end = folder.find_first_of("\\/", start);
    if (end == std::string::npos) end = folder.size();
    if (folder.compare(start, end - start, "..") == 0) return false;
    start = end + 1;
  }
  return true;
}

// A texture of the file at the position for the mesh; 1 when a part took it.
int ReplaceFromFile(Mesh* mesh, const std::string& path, std::pair<std::uint16_t, std::uint16_t> at) {
  std::string found;
  if (!LE_DIRINI_FindFile(path.c_str(), &found, nullptr, plat::Trust::Untrusted)) return 0;
  TextureEntry* entry = CreateTextureEntry(at.first, at.second, found.c_str());
  if (!entry) return 0;
  // Pictures of outside files are drawn only at sizes the device takes.
  if (entry->width > kMaxTextureSide || entry->height > kMaxTextureSide || !mesh->ReplaceTexture(entry)) {
    entry->Unreference();
    return 0;
  }
  return 1;
}

}  // namespace

// Any board but 0 uses a city mesh, the negative custom boards included. Bit 4 picks the detail
// there, bit 0 for the classic board.
LE_DATA_DataId UDUTILS_BoardMeshFor(std::int32_t board, std::uint8_t bits) {
  if (board != 0) return (bits & 0x10) ? kCityHighMesh : kCityMediumMesh;
  return (bits & 0x01) ? kClassicHighMesh : kClassicMediumMesh;
}

BoardTextureSet UDUTILS_BoardTextureSetFor(LE_DATA_DataId mesh, std::int32_t board, std::uint8_t bits,
                                           const std::string& custom_folder) {
  BoardTextureSet set;
  const MeshTable* t = nullptr;
  for (const MeshTable& m : kMeshes)
    if (m.mesh == mesh) t = &m;
  if (!t) return set;
  const bool city = mesh == kCityHighMesh || mesh == kCityMediumMesh;
  const bool high_textures = (bits & (city ? 0x20 : 0x02)) != 0;
  // There are no 128 files for the classic board, so without its high-texture bit the mesh keeps
  // its own images.
  if (!city && !high_textures) return set;
  // This refuses an empty folder too, which the call to back() below relies on.
  if (city && board < 0 && !SafeFolder(custom_folder)) return set;
  const char* size = high_textures ? "256" : "128";
  set.quality = t->quality;
  if (!city) {
    set.boardFolder = "Cities\\City00\\";
  } else if (board < 0) {
    set.boardFolder = custom_folder;
    if (set.boardFolder.back() != '\\') set.boardFolder += '\\';
  } else {
    char folder[32];
    std::snprintf(folder, sizeof folder, "Cities\\City%02d\\", board);
    set.boardFolder = folder;
  }
  for (int i = 1; i <= t->photos; ++i) set.photoFiles.push_back(Numbered("CT", i, size, "BMP"));
  // On the high city mesh with bit 5 clear, the photos and common files are the 128 ones but the
  // board files stay at 256: CT01_128.BMP beside CT07_256.BMP.
  for (int i = 0; i < t->boardCount; ++i)
    set.boardFiles.push_back(city ? Numbered("CT", t->firstBoard + i, t->boardAlways256 ? "256" : size, "BMP")
                                  : Numbered("BRD", t->firstBoard + i, "256", "bmp"));
  for (int i = 0; i < t->commonCount; ++i) set.commonFiles.push_back(Numbered("CT", t->firstCommon + i, size, "bmp"));
  set.positions = t->positions;
  return set;
}

int UDUTILS_LoadBoardTextures(Mesh* mesh, const BoardTextureSet& set) {
  if (set.positions.empty()) return 1;
  if (!mesh) return 0;
  // The new entries are made while texture set 0 is selected; the scene's own set must be selected
  // again before returning.
  SetTextureSet(0);
  const std::size_t listed = set.photoFiles.size() + set.boardFiles.size() + set.commonFiles.size();
  std::size_t count = 0, at = 0;
  const auto replace = [&](const std::string& path) {
    if (at < set.positions.size() && ReplaceFromFile(mesh, path, set.positions[at])) ++count;
    // The position advances even when a file fails, so one missing file does not shift the files
    // after it onto wrong images.
    ++at;
  };
  for (const std::string& f : set.photoFiles) replace(set.boardFolder + "Photos\\" + f);
  for (const std::string& f : set.boardFiles) replace(set.boardFolder + set.quality + "\\" + f);
  for (const std::string& f : set.commonFiles) replace("Cities\\Common\\" + set.quality + "\\" + f);
  SetTextureSet(static_cast<std::uint16_t>(scene_texture_set));
  return count == listed ? 1 : 0;
}

void UDUTILS_SelectBoardMesh() {
  const std::uint8_t bits = render_settings[0];
  const LE_DATA_DataId mesh_id = UDUTILS_BoardMeshFor(display_board, bits);
  // The same board at the same settings keeps the mesh and textures it has.
  static std::uint8_t held_bits = 0;
  // The bits are part of the comparison because they can change the textures without changing the
  // mesh: 0x10 to 0x30 keeps kCityHighMesh but moves its files from 128 to 256.
  static std::string held_folder;
  if (board_mesh_element != 0 && (render_settings[1] & 1) && board_mesh_element == mesh_id &&
      board_texture_board == display_board && held_bits == bits && held_folder == custom_board_folder)
    return;
  if (board_mesh_element != 0) {
    LE_DATA_Unlock(board_mesh_element);
    board_mesh_element = 0;  // never unlocked twice
  }
  // With this bit clear the old mesh has just been let go and nothing replaces it.
  if (!(render_settings[1] & 1)) return;
  const bool city = display_board != 0;
  // Without a display the renderers still take the switches and the mesh is
  // still chosen; its files, which need a device to become textures, are not.
  SetDithering((bits >> (city ? 6 : 2)) & 1);
  SetBilinearFiltering(0, (bits >> (city ? 7 : 3)) & 1);
  board_texture_board = display_board;
  SetTextureSet(0);
  void* item = LE_DATA_UseAndLock(mesh_id);
  Mesh* mesh = PC3DMeshOfItem(item);
  SetTextureSet(static_cast<std::uint16_t>(scene_texture_set));
  // board_mesh_element is still 0 here, so the next call tries again; the item's lock must be
  // given back first.
  if (!mesh) {
    if (item) LE_DATA_Unlock(mesh_id);
    return;
  }
  board_mesh_element = mesh_id;
  held_bits = bits;
  held_folder = custom_board_folder;
  // The result is not needed: an image whose file could not be used stays as the mesh had it.
  UDUTILS_LoadBoardTextures(mesh, UDUTILS_BoardTextureSetFor(mesh_id, display_board, bits, custom_board_folder));
}
