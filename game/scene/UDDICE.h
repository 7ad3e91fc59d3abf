// UDDICE: the dice on the board and beside the control bar: the 3D throw that
// lands on the rolled faces with the camera's dice view and the spoken total,
// the resting dice between rolls, the 2D die faces and the roll prompt's
// rolling dice. Runs as the first part of UDSCENE_Update.
#pragma once
#include <cstdint>

#include "TrevLib/L_Types.h"

constexpr std::uint16_t UDDICE_3D_LABEL = 100;
constexpr std::uint16_t UDDICE_FACE_LABEL = 256;      // and 257 for the second die
constexpr LE_DATA_DataId UDDICE_FACE_BASE = 0x20095;  // + face 1-6
constexpr LE_DATA_DataId UDDICE_PROMPT_DICE = 0x2009C;
constexpr LE_DATA_DataId UDDICE_THROW_BASE = 0x80537;
constexpr LE_DATA_DataId UDDICE_REST_BASE = 0x8057F;
// Ticks after the roll arrives: the throw starts, the camera returns and
// the total is said, the roll is over.
constexpr std::uint32_t UDDICE_THROW_AFTER = 35;
constexpr std::uint32_t UDDICE_TOTAL_AFTER = 90;
constexpr std::uint32_t UDDICE_ROLL_TICKS = 120;

extern std::uint32_t dice_roll_handled_tick;
extern LE_DATA_DataId dice_3d_element;       // throw or resting dice under label 100; 0 none
extern LE_DATA_DataId dice_face_sprites[2];  // labels 256 and 257; 0 none
extern std::int32_t roll_prompt_active;
extern LE_DATA_DataId roll_prompt_sprite;
extern std::int32_t dice_total_said;

// Reports a roll whose dice are not 1-6; the program may send it elsewhere.
extern void (*uddice_report)(const char* text);

// The throw and the resting dice of d1, d2; 0 unless both are 1-6.
LE_DATA_DataId UDDICE_ThrowId(int d1, int d2);
LE_DATA_DataId UDDICE_RestId(int d1, int d2);

// Clears the dice state.
void UDDICE_Init();
// One frame of the dice.
void UDDICE_Update();
