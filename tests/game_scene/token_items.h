// The scene's token items as the data builder makes them, for a data file
// opened as group 8: the tokens' models and move sequences and the jail
// escort with its sequences; every other item up to the last escort
// sequence is an empty placeholder.
#pragma once
#include <vector>

#include "game/core/Options.h"
#include "game/core/Presentation.h"
#include "game/scene/UDBOARD.h"
#include "game/scene/UDHOPS.h"
#include "game/scene/UDSCENE.h"
#include "game/scene/UDSOUND.h"
#include "tools/datawriter/DataWriter.h"
#include "tools/meshwriter/Models.h"
#include "tools/datamaker/TokenMoves.h"

inline std::vector<datawriter::Item> TokenSceneItems(const std::vector<int>& tokens) {
  constexpr LE_DATA_DataId kGroup = 0x80000;
  std::vector<datawriter::Item> items(SCENE_ESCORT_DRIVING - kGroup + 1, datawriter::Item{12, {}});
  for (int token : tokens) {
    items[6 + token] = {16, meshwriter::TokenModel(token)};
    for (int offset = 0; offset < SCENE_SEQUENCES_PER_TOKEN; ++offset)
      items[UDSCENE_TokenSequence(token, offset) - kGroup] = {12, tokenmoves::TokenMoveSequence(token, offset)};
  }
  items[tokenmoves::kEscortModelItem] = {16, tokenmoves::EscortModel()};
  for (int n = 0; n < tokenmoves::kEscortSequences; ++n)
    items[SCENE_ESCORT_AFTER_ARREST + n - kGroup] = {12, tokenmoves::EscortSequence(n)};
  return items;
}

// The scene on the engine's sequencer, on the board with animations and no
// voices, with nothing on its way and no resting token left by earlier tests.
inline void StartTokenScene() {
  UDSCENE_UseEngineSequencer();
  screen_mode = SCREEN_BOARD;
  option_animations = 1;
  option_host_lines = option_token_voices = 0;  // no voice clips in these data files
  UDSOUND_Init();
  busy_count = 0;
  UDSCENE_Reset();
  for (int s = 0; s < GAME_MAX_SEATS; ++s) {
    resting_token_elements[s] = 0;  // what tests before this one left is not in this sequencer
    resting_token_poses[s] = token_pose_cache[s] = {};
  }
}
inline void StopTokenScene() {
  UDSCENE_Reset();
  for (int s = 0; s < GAME_MAX_SEATS; ++s) resting_token_elements[s] = 0;
  option_host_lines = option_token_voices = 1;
}
