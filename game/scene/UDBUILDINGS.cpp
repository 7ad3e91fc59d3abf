/*
 * Keeps the houses, hotels and token markers in the sequencer in step with mirror_game_state. Each
 * pass compares what should stand with what the shown arrays record, and starts or stops elements
 * only where the two differ, so the arrays must change together with the sequencer calls.
 * UDBUILDINGS_Init has to run first because it fills building_labels. Off the board screens
 * nothing is wanted, so the same passes take everything down.
 */
#include "game/scene/UDBUILDINGS.h"

#include <cstring>

#include "TrevLib/L_Math.h"
#include "TrevLib/L_Seqncr.h"
#include "game/core/GameNotify.h"
#include "game/core/Presentation.h"
#include "game/scene/UDBOARD.h"
#include "game/scene/UDHOPS.h"
#include "game/scene/UDPATH.h"
#include "game/scene/UDSCENE.h"
#include "game/scene/UDUTILS.h"

std::uint8_t hotel_shown[GAME_SQUARES] = {};
std::uint8_t house_shown[GAME_SQUARES][4] = {};
std::uint16_t building_labels[GAME_SQUARES][4] = {};
LE_DATA_DataId token_marker_elements[GAME_MAX_SEATS] = {};

namespace {

constexpr float kBuildingScale = 0.1f;
constexpr std::int32_t kTokenMarkers = 11;

bool BoardScreen() {
  return screen_mode == SCREEN_STATUS_PANEL || screen_mode == SCREEN_BOARD || screen_mode == SCREEN_TRADE;
}

void StartBuilding(LE_DATA_DataId id, std::uint16_t label, const BoardSpot& at) {
  LE_SEQNCR_Start3D(id, label, at.heading, kBuildingScale, at.x, at.z);
}

bool MarkerWanted(int seat, bool board) {
  if (!board || seat >= mirror_game_state.seat_count || !option_effects || !board_3d_enabled) return false;
  if (jail_walk_state == JAIL_WALK_DRIVE_BACK && seat == jail_walk_seat) return false;  // the escort carries it
  const std::int32_t token = mirror_game_state.seats[seat].token;
  if (token < 0 || token >= kTokenMarkers) return false;
  // A seat that is out keeps its marker only if it is the local player's and a hop list is
  // playing.
  return mirror_game_state.seats[seat].square < SQUARE_OUT || (scene_hop_current >= 0 && seat == local_player);
}

}  // namespace

void UDBUILDINGS_Init() {
  for (int q = 0; q < GAME_SQUARES; ++q) {
    hotel_shown[q] = 0;
    for (int k = 0; k < 4; ++k) {
      house_shown[q][k] = 0;
      // House 2 of square 3 gets 55 + 12 + 2 = 69. These numbers run into the markers' labels from
      // 100 on, which is why an element is named by its ID and label together.
      building_labels[q][k] = static_cast<std::uint16_t>(UDBUILDINGS_FIRST_LABEL + 4 * q + k);
    }
  }
  for (LE_DATA_DataId& marker : token_marker_elements) marker = 0;
}

void UDSCENE_UpdateTokenMarkers() {
  const bool board = BoardScreen();
  for (int s = 0; s < GAME_MAX_SEATS; ++s) {
    const auto label = static_cast<std::uint16_t>(UDBUILDINGS_MARKER_LABEL + s);
    LE_DATA_DataId& shown = token_marker_elements[s];
    if (!MarkerWanted(s, board)) {
      if (shown != 0) LE_SEQNCR_Stop(shown, label);
      shown = 0;
      continue;
    }
    if (shown == 0) {
      shown = UDBUILDINGS_TOKEN_MARKER + static_cast<LE_DATA_DataId>(mirror_game_state.seats[s].token);
      LE_SEQNCR_Start3DClockMode(shown, label, 0, 1.0f, 0, 0, 2);
      LE_SEQNCR_SetEndMode(shown, label, LE_SEQNCR_END_HOLD);
    }
    const BoardSpot pose = UDSCENE_GetTokenPose(s);
    Matrix34 m;
    // The marker takes the token's x, z and heading, but its height is fixed at 1.
    m.RotateY(pose.heading).Translate({pose.x, 1.0f, pose.z});
    LE_MATH_Matrix3D matrix;
    // A raw copy of matrix.m's size: both types must lay out their elements alike.
    std::memcpy(matrix.m, m.e, sizeof matrix.m);
    LE_SEQNCR_MoveFull(shown, label, LED_EI, 0, 0, 0, 0, 3, &matrix);
  }
}

void UDBUILDINGS_Update() {
  UDSCENE_UpdateTokenMarkers();
  const bool board = BoardScreen();
  const int hotel_level = mirror_game_state.rules.hotel_level;
  for (int q = 0; q < GAME_SQUARES; ++q) {
    const int level = mirror_game_state.lots[q].level;
    // The test for a level above 0 keeps bare lots from matching while hotel_level is 0.
    if (board && level > 0 && level == hotel_level) {
      if (!hotel_shown[q]) {
        StartBuilding(UDBUILDINGS_HOTEL, building_labels[q][0], UDSCENE_GetHotelSpot(q));
        hotel_shown[q] = 1;
      }
      for (int k = 0; k < 4; ++k)
        if (house_shown[q][k]) {
          LE_SEQNCR_Stop(UDBUILDINGS_HOUSE, building_labels[q][k]);
          house_shown[q][k] = 0;
        }
      continue;
    }
    // Stop the hotel before the houses: it uses house 0's label.
    if (hotel_shown[q]) {
      LE_SEQNCR_Stop(UDBUILDINGS_HOTEL, building_labels[q][0]);
      hotel_shown[q] = 0;
    }
    for (int k = 0; k < 4; ++k) {
      // At level 3 houses 0-2 stand and house 3 is stopped; off the board all four are.
      if (k >= level || !board) {
        if (house_shown[q][k]) {
          LE_SEQNCR_Stop(UDBUILDINGS_HOUSE, building_labels[q][k]);
          house_shown[q][k] = 0;
        }
      } else if (!house_shown[q][k]) {
        StartBuilding(UDBUILDINGS_HOUSE, building_labels[q][k], UDSCENE_GetHouseSpot(q, k));
        house_shown[q][k] = 1;
      }
    }
  }
}
