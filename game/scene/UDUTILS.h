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
// UseBackground (bit 1 of the second byte): the background picture is drawn
// behind the 3D board.
constexpr std::uint8_t UDUTILS_USE_3D_BOARD = 1;
constexpr std::uint8_t UDUTILS_USE_BACKGROUND = 2;

// Music: on (any non-zero value) and the tune 0-4 that plays.
constexpr int UDUTILS_MUSIC_TUNES = 5;
extern std::int32_t music_on;
extern std::int32_t music_tune;
// A tune number from outside, clamped to the tunes that exist.
std::int32_t UDUTILS_ClampTune(std::uint32_t tune);

// Adds the program, data and video folders and their "CD:" twins to the
// global search paths; 1 when all were added.
int UDUTILS_AddDataPaths();
// The render and music settings live in the program folder's Estatory.ini,
// beside the engine's own sections: [Classic Board] and [City Board]
// UseHighResMesh, UseHighResTextures, UseDithering, UseBilinearFiltering;
// [General] Use3DBoard, UseBackground; [Sound] PlayMusic, TuneNumber.
// Reads them in that order, stopping at the first one missing (absent, empty
// or 4294967295) with 0; the bits read before stay set. The classic board's
// dithering and filtering set option_dithering and option_bilinear once read,
// Use3DBoard sets option_3d_board. 1 when all were read.
int UDUTILS_ReadRenderSettings();
// Sets option_3d_board, option_dithering and option_bilinear from
// render_settings (the classic board's bits).
void UDUTILS_TakeRenderOptions();
// The render benchmark (UDBENCH.h): measures the render quality into
// render_settings; 0 when Escape or a quit broke it off (the settings, the
// device and the board in play are then as they were), else 1.
int UDUTILS_BenchmarkRenderSettings();
// Writes the ten render bits as 0 or 1 and the music at its defaults (on,
// tune 0), keeping every other key of the file; 0 at the first failed write.
int UDUTILS_WriteRenderSettings();
// Writes the ten render bits alone; 0 at the first failed write.
int UDUTILS_WriteRenderBits();
// Writes [Sound] from music_on and music_tune; 0 when a write fails.
int UDUTILS_WriteSoundSettings();
// The menu's presentation options in [Options]: TokenVoices, HostLines,
// Animations, AutoCamera, Effects (0 or 1). A missing key leaves its option
// as it is.
void UDUTILS_ReadPresentationOptions();
int UDUTILS_WritePresentationOptions();
// Everything the options page keeps: the render bits, [Sound] and [Options].
int UDUTILS_WriteOptionSettings();
// The options page's render choices, each taking effect at once: the 3D
// board bit; dithering and bilinear filtering on both boards' bits and in the
// renderer.
void UDUTILS_SetUse3DBoard(int on);
void UDUTILS_SetDithering(int on);
void UDUTILS_SetBilinearFiltering(int on);
// The music: on or off, and the tune 0-4 that plays.
void UDUTILS_SetMusicOn(int on);
void UDUTILS_SetMusicTune(int tune);
// The program's folder (the home folder) with a trailing backslash, at most
// size - 1 characters.
void UDUTILS_GetProgramFolder(char* buffer, std::size_t size);
// Loads the 2D board views of the custom board in custom_board_folder.
void UDUTILS_Load2DViews();
// The display's device-restore callback (the token shadows).
void UDUTILS_OnDeviceRestore(int paused, std::uint32_t user_data);
