// UDUTILS: the board scene's services: data search paths, render and sound
// settings, board meshes, 2D board views and the device-restore callback.
#pragma once
#include <cstddef>
#include <cstdint>

#include "TrevLib/L_Types.h"

// First byte: bits 0-3 the classic board's, bits 4-7 the city board's render
// bits (bit 2 dithering, bit 3 bilinear filtering); second byte: bit 0 the 3D
// board, bit 1 the 3D background.
extern std::uint8_t render_settings[2];
extern std::int32_t board_3d_enabled;
extern std::int32_t option_3d_board;
extern std::int32_t option_dithering;
extern std::int32_t option_bilinear;
extern LE_DATA_DataId board_mesh_id;  // 0x80000-0x80003

// Adds the program, data and video folders and their "CD:" twins to the
// global search paths; 1 when all were added.
int UDUTILS_AddDataPaths();
// Reads the render and sound settings; 0 when any is missing.
int UDUTILS_ReadRenderSettings();
// Measures the render quality; non-zero on success.
int UDUTILS_BenchmarkRenderSettings();
void UDUTILS_WriteRenderSettings();
void UDUTILS_WriteSoundSettings();
// The program file's folder with a trailing backslash (at most size - 1 characters).
void UDUTILS_GetProgramFolder(char* buffer, std::size_t size);
// Loads the 2D board views of the custom board in custom_board_folder.
void UDUTILS_Load2DViews();
// The display's device-restore callback (the token shadows).
void UDUTILS_OnDeviceRestore(int paused, std::uint32_t user_data);
