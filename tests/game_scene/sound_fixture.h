// A recording sequencer for the sound module: every start, stop, volume and
// end mode is recorded, and the test says which elements still play.
#pragma once
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "TrevLib/L_Timers.h"
#include "game/core/GameNotify.h"
#include "game/core/Presentation.h"
#include "game/scene/UDBOARD.h"
#include "game/scene/UDSOUND.h"

struct SoundCall {
  std::string what;  // start, stop, volume, end, lock, unlock
  LE_DATA_DataId id;
  int value;
  bool operator==(const SoundCall&) const = default;
};

inline std::vector<SoundCall> sound_calls;
inline std::map<LE_DATA_DataId, int> element_states;  // absent: the sequencer does not know it

inline int RecordSoundCall(const char* what, LE_DATA_DataId id, int value) {
  sound_calls.push_back({what, id, value});
  return 1;
}

// The sound module's sequencer becomes the recorder, with nothing recorded
// and no element playing.
inline void InstallSoundRecorder() {
  sound_calls.clear();
  element_states.clear();
  udsound_sequencer = {
      [](LE_DATA_DataId id, std::uint16_t) { return RecordSoundCall("start", id, 0); },
      [](LE_DATA_DataId id, std::uint16_t) {
        element_states.erase(id);
        return RecordSoundCall("stop", id, 0);
      },
      [](LE_DATA_DataId id, std::uint16_t, std::uint8_t v) { return RecordSoundCall("volume", id, v); },
      [](LE_DATA_DataId id, std::uint16_t, int mode) { return RecordSoundCall("end", id, mode); },
      [](LE_DATA_DataId id) {
        const auto it = element_states.find(id);
        return it == element_states.end() ? static_cast<int>(UDSOUND_ELEMENT_GONE) : it->second;
      },
      [](LE_DATA_DataId id) -> void* {
        RecordSoundCall("lock", id, 0);
        return &element_states;
      },
      [](LE_DATA_DataId id) { return RecordSoundCall("unlock", id, 0); },
  };
}

class SoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallSoundRecorder();
    udsound_queries = {};
    option_host_lines = option_token_voices = option_animations = 1;
    busy_count = 0;
    timers_clock = 0;
    screen_mode = SCREEN_BOARD;
    menu_page = MENU_PAGE_MAIN;
    music_allowed = 0;
    music_on = 1;
    music_tune = 0;
    mirror_game_state = GameState{};
    for (int s = 0; s < GAME_MAX_SEATS; ++s) local_human_seats[s] = 0;
    GAME_SeedPresentRandom(1);
    UDSOUND_Init();
  }
  void TearDown() override {
    UDSOUND_UseEngineSequencer();
    udsound_queries = {};
  }


 public:
  static int Record(const char* what, LE_DATA_DataId id, int value) { return RecordSoundCall(what, id, value); }
  // The clips started since the last look, and forget the calls.
  static std::vector<LE_DATA_DataId> TakeStarts() {
    std::vector<LE_DATA_DataId> starts;
    for (const SoundCall& c : sound_calls)
      if (c.what == "start") starts.push_back(c.id);
    sound_calls.clear();
    return starts;
  }
  static void Playing(LE_DATA_DataId id) { element_states[id] = UDSOUND_ELEMENT_PLAYING; }
  static void Ended(LE_DATA_DataId id) { element_states[id] = UDSOUND_ELEMENT_ENDED; }
  static void Gone(LE_DATA_DataId id) { element_states.erase(id); }
  // The game core's frame: the started flag cleared before the update
  // hooks, the advance, then the ready flag.
  static void NextFrame() {
    sound_started_this_frame = 0;
    sound_frame_ready = 1;
  }
  static LE_DATA_DataId Clip(int clip) { return UDSOUND_VOICE_GROUP | static_cast<LE_DATA_DataId>(clip); }
};

// Which line or token event a started voice clip belongs to: "host 58",
// "token 3 event 36", "clip 2410"; the tables give every clip one owner.
inline std::string VoiceOf(LE_DATA_DataId id) {
  if ((id & 0xFFFF0000u) != UDSOUND_VOICE_GROUP) return "sound " + std::to_string(id);
  const int clip = static_cast<int>(id & 0xFFFF);
  for (int line = 0; line < UDSOUND_HOST_LINES; ++line)
    if (clip >= host_lines[line].first && clip < host_lines[line].first + host_lines[line].count)
      return "host " + std::to_string(line);
  for (int e = 0; e < UDSOUND_TOKEN_EVENTS; ++e)
    for (int t = 0; t < UDSOUND_TOKENS; ++t) {
      const UDSOUND_ClipRun& r = token_voice_table[e * UDSOUND_TOKENS + t];
      if (clip >= r.first && clip < r.first + r.count)
        return "token " + std::to_string(t) + " event " + std::to_string(e);
    }
  return "clip " + std::to_string(clip);
}
