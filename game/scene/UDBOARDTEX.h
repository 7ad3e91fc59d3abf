// The board meshes and their texture sets: the mesh of the board in play at
// the detail of the render settings, its built-in images replaced by the
// bitmap files of the board (photos, board files, common files).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "TrevLib/L_Types.h"
#include "game/core/Presentation.h"  // custom_board_folder

class Mesh;

constexpr LE_DATA_DataId kCityHighMesh = 0x80000, kCityMediumMesh = 0x80001, kClassicHighMesh = 0x80002,
                         kClassicMediumMesh = 0x80003;

// The files that replace a board mesh's images, each with its image position.
struct BoardTextureSet {
  std::vector<std::string> boardFiles, photoFiles, commonFiles;
  // One {x, y} a file: photos first, then board files, then common files.
  std::vector<std::pair<std::uint16_t, std::uint16_t>> positions;
  std::string quality;      // "High" or "Medium"
  std::string boardFolder;  // ends in '\'
};

// The held board mesh item (0 for none) and the board it was chosen for.
extern LE_DATA_DataId board_mesh_element;
extern std::int32_t board_texture_board;

// The mesh for the board and the render bits (byte 0 of the render settings).
LE_DATA_DataId UDUTILS_BoardMeshFor(std::int32_t board, std::uint8_t render_bits);
// The texture set of a mesh for the board; empty (no positions) for a
// classic mesh without the high-resolution-textures bit.
BoardTextureSet UDUTILS_BoardTextureSetFor(LE_DATA_DataId mesh, std::int32_t board, std::uint8_t render_bits,
                                           const std::string& custom_folder);
// Replaces the mesh's images by the set's files; 1 when every file replaced
// one (or the set has no positions), else 0.
int UDUTILS_LoadBoardTextures(Mesh* mesh, const BoardTextureSet& set);
// Chooses, loads and textures the board mesh of the board in play.
void UDUTILS_SelectBoardMesh();
