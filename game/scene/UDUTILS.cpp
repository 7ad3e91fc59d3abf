#include "game/scene/UDUTILS.h"

#include <cstring>
#include <string>

#include "TrevLib/L_DirIni.h"
#include "platform/files.h"

std::uint8_t render_settings[2] = {};
std::int32_t board_3d_enabled = 0;
std::int32_t option_3d_board = 0;
std::int32_t option_dithering = 0;
std::int32_t option_bilinear = 0;
LE_DATA_DataId board_mesh_id = 0x80000;

int UDUTILS_AddDataPaths() {
  char program[LE_DIRINI_MAX_PATH + 1];
  UDUTILS_GetProgramFolder(program, sizeof program);
  const std::string folders[] = {
      program,
      "CD:\\",
      std::string(program) + "Dat_Est\\",
      "CD:\\Dat_Est\\",
      std::string(program) + "AVI\\",
      "CD:\\AVI\\",
  };
  for (const std::string& folder : folders)
    if (!LE_DIRINI_AddPath(folder.c_str(), &dirini_global_paths)) return 0;
  return 1;
}

// No settings are stored yet, and the measurement keeps the plainest
// settings (the 2D board), so the first start always goes through it.
int UDUTILS_ReadRenderSettings() { return 0; }
int UDUTILS_BenchmarkRenderSettings() {
  render_settings[0] = 0;
  render_settings[1] = 0;
  return 1;
}
void UDUTILS_WriteRenderSettings() {}
void UDUTILS_WriteSoundSettings() {}

void UDUTILS_GetProgramFolder(char* buffer, std::size_t size) {
  if (!buffer || size == 0) return;
  std::string path = plat::GetModuleFileName();
  std::size_t slash = path.find_last_of('\\');
  path = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  std::size_t n = path.size() < size ? path.size() : size - 1;
  std::memcpy(buffer, path.data(), n);
  buffer[n] = '\0';
}

void UDUTILS_Load2DViews() {}
