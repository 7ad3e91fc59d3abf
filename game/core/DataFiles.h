// The game's data files and the data groups they open in: the builder makes
// each of them, the game opens them at start-up and with the language.
#pragma once
#include <cstdint>

#include "TrevLib/L_Types.h"

struct GAME_DataFileRecord {
  const char* name;  // in the data folder; a language file's has %02d for the language
  std::uint16_t group;
};

// The folder of the data files, in the home folder (names are matched
// without regard to case; the language files name it in lower case).
constexpr const char* GAME_DATA_FOLDER = "Dat_Est";
constexpr const char* GAME_LANGUAGE_FOLDER = "dat_est";

// The files every game opens, in their order.
inline constexpr GAME_DataFileRecord game_data_files[5] = {
    {"dat_main.dat", 2}, {"dat_pat.dat", 3}, {"dat_bord.dat", 6}, {"dat_brd2.dat", 7}, {"dat_3d.dat", 8},
};

// Data groups of the language files.
constexpr int LANG_GROUP_TEXTS = 9;
constexpr int LANG_GROUP_PICTURES = 5;
constexpr int LANG_GROUP_ITEMS = 10;
// The index item of the text file: sorted {u32 text number, u16 item} entries.
constexpr LE_DATA_DataId LANG_TEXT_INDEX_ID = 0x90000;
// The files of one language: its texts, pictures and other items.
inline constexpr GAME_DataFileRecord game_language_files[3] = {
    {"dat_ln%02d.dat", LANG_GROUP_TEXTS},
    {"dat_lm%02d.dat", LANG_GROUP_PICTURES},
    {"dat_lk%02d.dat", LANG_GROUP_ITEMS},
};
// The language the data set is built in (English).
constexpr int GAME_BUILT_LANGUAGE = 1;
