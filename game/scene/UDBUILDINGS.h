// UDBUILDINGS: the houses and hotels standing on the lots as the game's copy
// has them, and the markers floating above the tokens. Both run every frame
// inside UDSCENE_Update, only on the board screens.
#pragma once
#include <cstdint>

#include "TrevLib/L_Types.h"
#include "game/core/GameState.h"

constexpr LE_DATA_DataId UDBUILDINGS_HOTEL = 0x80004;
constexpr LE_DATA_DataId UDBUILDINGS_HOUSE = 0x80005;
constexpr LE_DATA_DataId UDBUILDINGS_TOKEN_MARKER = 0x805CD;  // + token
constexpr std::uint16_t UDBUILDINGS_FIRST_LABEL = 55;         // + 4 square + house; the hotel takes house 0's
constexpr std::uint16_t UDBUILDINGS_MARKER_LABEL = 100;       // + seat

extern std::uint8_t hotel_shown[GAME_SQUARES];
extern std::uint8_t house_shown[GAME_SQUARES][4];
extern std::uint16_t building_labels[GAME_SQUARES][4];
extern LE_DATA_DataId token_marker_elements[GAME_MAX_SEATS];

// Clears the buildings and markers shown.
void UDBUILDINGS_Init();
// The marker pass: a marker above every token that may show one, moved to
// the token's pose.
void UDSCENE_UpdateTokenMarkers();
// The marker pass, then the building pass: houses and hotels per lot and
// level (the hotel at the rules' hotel level).
void UDBUILDINGS_Update();
