// The scene shows nothing yet; it keeps the token-hop and slot state.
#include "game/scene/UDSCENE.h"

#include "game/core/MessageCodes.h"
#include "game/scene/UDBUILDINGS.h"
#include "game/scene/UDDICE.h"
#include "game/scene/UDSOUND.h"
#include "game/scene/UDMODELS.h"

std::int32_t scene_hop_index = -1;
std::int32_t scene_hop_count = 0;
std::uint8_t scene_slots[GAME_MAX_SEATS] = {};
std::int32_t slot_shuffle_player = 0;
std::int32_t scene_placement_flags[2] = {};
std::int32_t scene_texture_set = 0;

void UDSCENE_Init() {
  UDDICE_Init();
  UDBUILDINGS_Init();
  UDSCENE_LoadModels();
}
void UDSCENE_Shutdown() {}
void UDSCENE_Advance(std::uint32_t) {}
void UDSCENE_Update() {
  UDDICE_Update();
  UDBUILDINGS_Update();
}
void UDSCENE_HandleEvent(const LE_QUEUE_MessageRecord*) {}

BoardSpot UDSCENE_GetTokenPose(int seat) {
  if (seat < 0 || seat >= GAME_MAX_SEATS) return UDSCENE_GetSlotSpot(BOARD_SQUARE_OUT, 0, 0);
  int slot = 0;
  for (int i = 0; i < GAME_MAX_SEATS; ++i)
    if (scene_slots[i] == seat) slot = i;
  return UDSCENE_GetSlotSpot(board_detail::Square(mirror_game_state.seats[seat].square), slot,
                             mirror_game_state.seats[seat].token);
}

void UDSCENE_Reset() {
  scene_hop_index = -1;
  scene_hop_count = 0;
  for (std::uint8_t& slot : scene_slots) slot = 0;
}

void UDSCENE_BuildMoveAnimation(int seat, int kind, int from, int to) {
  if (seat < 0 || seat >= GAME_MAX_SEATS || to < 0 || to >= GAME_SQUARES) return;
  if (kind == NOTIFY_MOVE_DIRECT && to >= SQUARE_JAIL) return;  // the jail walk or leaving the game
  if (kind == NOTIFY_MOVE_FORWARD && from >= 30 && from < 40 && to < 10 && to != 0) UDSOUND_SayPassedGo();
  UDSOUND_SayLanding(seat, to);
}
