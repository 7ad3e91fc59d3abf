// The scene presenter's module hooks; the tokens live in UDHOPS and UDJAIL.
#include "game/scene/UDSCENE.h"

#include "game/scene/UDBOARD.h"
#include "game/scene/UDBUILDINGS.h"
#include "game/scene/UDDICE.h"
#include "game/scene/UDMODELS.h"

std::int32_t scene_placement_flags[2] = {};
// UDSCENE_LoadModels sets it, and UDUTILS_RebuildShadows switches back to it after loading under
// set 1.
std::int32_t scene_texture_set = 0;

// The model load comes last and leaves set 4 selected.
void UDSCENE_Init() {
  UDDICE_Init();
  UDBUILDINGS_Init();
  UDSCENE_LoadModels();
}
void UDSCENE_Shutdown() {}
void UDSCENE_Advance(std::uint32_t) {}
void UDSCENE_Update() {
  UDDICE_Update();
  UDSCENE_UpdateTokens();
  UDBUILDINGS_Update();
}
void UDSCENE_HandleEvent(const LE_QUEUE_MessageRecord*) {}

void UDSCENE_Reset() {
  UDSCENE_ResetTokens();
  UDBOARD_ClearViewSlots();
}
