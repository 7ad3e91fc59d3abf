// UDSCENE: the board scene: tokens and their hops, dice, buildings.
#pragma once
#include <cstdint>

#include "TrevLib/L_Queue.h"
#include "game/core/GameState.h"
#include "game/scene/BoardGeometry.h"

extern std::int32_t scene_hop_index;  // current entry of the token hops; -1 none
extern std::int32_t scene_hop_count;
extern std::uint8_t scene_slots[GAME_MAX_SEATS];  // token slot order: the seat in each slot
extern std::int32_t slot_shuffle_player;
extern std::int32_t scene_placement_flags[2];
// The texture set later model loads use: 0 while the scene loads its models, 4 afterwards.
extern std::int32_t scene_texture_set;

// Where the seat's token is drawn now (the camera follow, the spotlight and
// the token markers read it). Until the hops are drawn: its slot on the
// square the game's copy holds.
BoardSpot UDSCENE_GetTokenPose(int seat);

void UDSCENE_Init();
void UDSCENE_Shutdown();
void UDSCENE_Advance(std::uint32_t elapsed_ticks);
void UDSCENE_Update();
void UDSCENE_HandleEvent(const LE_QUEUE_MessageRecord* message);
// A token's move (kind: the move notification's code) from one square to
// another. Until the hops are drawn the move ends at once: passing the
// start square and the landing are said as the hops would say them.
void UDSCENE_BuildMoveAnimation(int seat, int kind, int from, int to);
// Clears the token slots and animation states (after a saved game is loaded).
void UDSCENE_Reset();
