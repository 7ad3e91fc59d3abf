// UDSCENE: the board scene: tokens and their hops, dice, buildings.
#pragma once
#include <cstdint>

#include "TrevLib/L_Queue.h"
#include "game/core/GameState.h"
#include "game/board/BoardGeometry.h"
#include "game/scene/UDHOPS.h"

extern std::int32_t scene_placement_flags[2];
// The texture set later model loads use: 0 while the scene loads its models, 4 afterwards.
extern std::int32_t scene_texture_set;

// Where the seat's token is drawn now (the camera follow, the spotlight and
// the token markers read it): its resting, hopping, sliding or jailed
// element's pose, the last one found when the element is gone; all zero for
// a seat not in the game.
BoardSpot UDSCENE_GetTokenPose(int seat);

void UDSCENE_Init();
void UDSCENE_Shutdown();
void UDSCENE_Advance(std::uint32_t elapsed_ticks);
void UDSCENE_Update();
void UDSCENE_HandleEvent(const LE_QUEUE_MessageRecord* message);
// A token's move (kind: the move notification's code) from one square to
// another: its hop list, the jail walk, or the end of a walk when the token
// leaves jail. A move that arrives while a list plays starts after it. Each
// list and walk holds one raise of the busy count until the token stands.
void UDSCENE_BuildMoveAnimation(int seat, int kind, int from, int to);
// Clears the token slots and animation states (a new or loaded game).
void UDSCENE_Reset();
