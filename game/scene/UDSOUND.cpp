// The sound scheduler: music, effects, and the host's and tokens' voice clips
// with their interrupt, wait and skip rules.
#include "game/scene/UDSOUND.h"

#include "TrevLib/L_Data.h"
#include "TrevLib/L_Seqncr.h"
#include "TrevLib/L_Timers.h"
#include "game/core/Presentation.h"
#include "game/scene/UDBOARD.h"

// A slot keeps its clip after the sound has ended, for as long as the sequencer knows the element.
// A non-zero slot therefore means last started, not still playing, and the code asks for the
// element's state before it trusts one.
UDSOUND_VoiceSlots voice_slots = {};
UDSOUND_WaitList voice_wait_list = {};
UDSOUND_HeldClip held_voice_clip = {};
std::int32_t sound_frame_ready = 0;
std::int32_t sound_started_this_frame = 0;
LE_DATA_DataId music_playing_item = LED_EI;
std::int32_t music_started = 0;
std::int32_t credits_music_state = 0;
std::int32_t property_event_ticks[GAME_MAX_SEATS][4] = {};
std::int32_t music_allowed = 0;
std::int32_t card_just_drawn = 0;

void UDSOUND_NoteCardDrawn() { card_just_drawn = 1; }
void UDSOUND_ForgetCardDrawn() { card_just_drawn = 0; }

const std::int32_t token_voice_volume[UDSOUND_TOKENS] = {100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100};

UDSOUND_GameQueries udsound_queries = {};

namespace {

constexpr std::uint16_t kLabel = 0;
constexpr int kClickVolume = 25;
constexpr int kAmbientVolume = 74;
constexpr std::uint32_t kPropertyLineTicks = 1800;
constexpr int kFirstBuildingLine = 75;
constexpr int kHostLine115 = 115;
// UDSOUND_Init resets this flag and not the stamps; the next UDSOUND_PlayPropertyEvent zeroes them
// before it reads any.
bool property_ticks_cleared = false;

// An element whose time has run out can still exist. It is then ENDED: no longer busy, but its
// slot is not yet given up. With an end time of 50 it plays at 49 and has ended at 50.
int EngineElementState(LE_DATA_DataId id) {
  LE_SEQNCR_ElementRecord e;
  if (!LE_SEQNCR_GetElementInfo(id, kLabel, 0, &e, nullptr, nullptr, nullptr, nullptr)) return UDSOUND_ELEMENT_GONE;
  return e.time < e.end_time ? UDSOUND_ELEMENT_PLAYING : UDSOUND_ELEMENT_ENDED;
}

int EngineUnlock(LE_DATA_DataId id) { return LE_DATA_UnlockAndUnload(id); }
// The voice clips together far outweigh the data cache and each is heard
// seldom, as are the jail walk's ambient sounds: such an item is unloaded when
// its element goes, so the cache does not fill with them over a long game.
// Other sounds stay cached.
int EngineStart(LE_DATA_DataId id, std::uint16_t label) {
  if (LE_DATA_GroupOf(id) == LE_DATA_GroupOf(UDSOUND_VOICE_GROUP) || id == UDSOUND_AMBIENT_SOUNDS[0] ||
      id == UDSOUND_AMBIENT_SOUNDS[1])
    return LE_SEQNCR_StartReleased(id, label, LE_SEQNCR_RELEASE_UNLOAD);
  return LE_SEQNCR_Start(id, label);
}

bool StillPlays(LE_DATA_DataId id) { return udsound_sequencer.element_state(id) == UDSOUND_ELEMENT_PLAYING; }
bool Known(LE_DATA_DataId id) { return udsound_sequencer.element_state(id) != UDSOUND_ELEMENT_GONE; }

// Any speaker but UDSOUND_HOST indexes the token slots unchecked, so it must be 0-10;
// UDSOUND_PlayTokenVoice checks the token before it gets here.
LE_DATA_DataId& Slot(int speaker) { return speaker == UDSOUND_HOST ? voice_slots.host : voice_slots.tokens[speaker]; }

template <typename F>
void ForEachSlot(F f) {
  f(voice_slots.host);
  for (LE_DATA_DataId& slot : voice_slots.tokens) f(slot);
}

// A negative volume leaves the volume as the start set it. The start comes first because the
// volume call addresses the started element by id and label.
void StartSound(LE_DATA_DataId id, int volume) {
  udsound_sequencer.start(id, kLabel);
  if (volume >= 0) udsound_sequencer.set_volume(id, kLabel, static_cast<std::uint8_t>(volume));
}

// The slot is overwritten without a stop, so a former clip that must not overlap has to be stopped
// or waited for beforehand. The frame flag makes the new clip count as busy for the next request
// without asking the sequencer.
void StartClip(LE_DATA_DataId id, int speaker, int volume) {
  Slot(speaker) = id;
  StartSound(id, volume);
  sound_started_this_frame = 1;
}

// One voice request that passed its option check: the mode's step before the
// choice, then the clip chosen by choose() started, queued or held.
template <typename Choose>
int Request(int speaker, int volume, int mode, Choose choose) {
  bool busy = false;
  // The other voices are dealt with before choose() runs. Modes 0 and 1 thus silence them even
  // when the choice yields no clip, and a busy mode 2 request returns without drawing a random
  // number.
  if (mode == 0 || mode == 1) {
    UDSOUND_StopVoices();
  } else if (mode == 2) {
    if (UDSOUND_IsVoiceBusy()) {
      // Both ways out of Request clear this flag, which keeps UDSOUND_Advance idle until it is set
      // again, so the wait list is not judged right after a request.
      sound_frame_ready = 0;
      return 1;
    }
  } else {
    busy = UDSOUND_WaitForVoices() != 0;
  }
  const int clip = choose();
  int result = 1;
  if (clip > 0) {
    const LE_DATA_DataId id = UDSOUND_VOICE_GROUP | static_cast<LE_DATA_DataId>(clip);
    // There is room for one held clip, so a second request made while voices are busy replaces the
    // first. Clip 2070 is held as id 0xA0816.
    if ((mode == 3 || mode == 4) && busy) {
      held_voice_clip = {id, speaker, volume};
      sound_started_this_frame = 1;
    } else {
      StartClip(id, speaker, volume);
      if (mode == 1 || mode == 4) UDSOUND_QueueVoiceClip(id);
    }
    result = 0;
  }
  sound_frame_ready = 0;
  return result;
}

// A run with first 100 and count 3 gives 101 for random 7, as 7 % 3 is 1. An empty run gives 0,
// which Request takes as no clip. A negative random number would point before the run.
int ChooseFromRun(const UDSOUND_ClipRun& run, int random) {
  if (run.count <= 0) return 0;
  return run.first + random % run.count;
}

}  // namespace

UDSOUND_SequencerHooks udsound_sequencer = {EngineStart,          LE_SEQNCR_Stop,     LE_SEQNCR_SetVolume,
                                            LE_SEQNCR_SetEndMode, EngineElementState, LE_DATA_UseAndLock,
                                            EngineUnlock};

void UDSOUND_UseEngineSequencer() {
  udsound_sequencer = {EngineStart,        LE_SEQNCR_Stop,     LE_SEQNCR_SetVolume, LE_SEQNCR_SetEndMode,
                       EngineElementState, LE_DATA_UseAndLock, EngineUnlock};
}

void UDSOUND_Init() {
  voice_slots = {};
  voice_wait_list = {};
  held_voice_clip = {};
  music_playing_item = LED_EI;
  music_started = 0;
  credits_music_state = 0;
  sound_frame_ready = 0;
  sound_started_this_frame = 0;
  card_just_drawn = 0;
  property_ticks_cleared = false;
}

void UDSOUND_Shutdown() {}

void UDSOUND_Advance(std::uint32_t) {
  if (!sound_frame_ready) return;
  bool playing = false;
  for (int i = 0; i < voice_wait_list.count; ++i) {
    if (voice_wait_list.clips[i] && StillPlays(voice_wait_list.clips[i])) {
      playing = true;
    } else {
      // Blanked in place with the count unchanged, so the loop's indices stay valid;
      // UDSOUND_QueueVoiceClip closes the gaps.
      voice_wait_list.clips[i] = LED_EI;
    }
  }
  // A held clip is started only when the hold below is released. Without a hold it would never
  // start and would keep UDSOUND_IsVoiceBusy at 1, so it is dropped.
  if (held_voice_clip.id && !voice_wait_list.hold.held) held_voice_clip = {};
  if (voice_wait_list.hold.held && !playing) {
    // The release must precede the assignment, which overwrites the hold as well and would leave
    // the raised busy count with nothing to lower it.
    voice_wait_list.hold.Release();
    voice_wait_list = {};
    if (held_voice_clip.id) {
      const UDSOUND_HeldClip held = held_voice_clip;
      held_voice_clip = {};
      StartClip(held.id, held.speaker, held.volume);
    }
  }
}

void UDSOUND_Update() { UDSOUND_UpdateMusic(); }

int UDSOUND_HostLineClip(int line, int random) {
  if (line < 0 || line >= UDSOUND_HOST_LINES) return 0;
  const UDSOUND_ClipRun& run = host_lines[line];
  int clip = ChooseFromRun(run, random);
  // The third variant of this line is never heard.
  if (line == kHostLine115 && clip == run.first + 2) clip = run.first;
  return clip;
}

int UDSOUND_TokenVoiceClip(int token, int event, int random) {
  if (token < 0 || token >= UDSOUND_TOKENS || event < 0 || event >= UDSOUND_TOKEN_EVENTS) return 0;
  // The table runs event by event: token 3 at event 2 is entry 2 * 11 + 3 = 25.
  return ChooseFromRun(token_voice_table[event * UDSOUND_TOKENS + token], random);
}

void UDSOUND_PlayHostClip(int clip, int mode) {
  if (!option_host_lines) return;
  Request(UDSOUND_HOST, UDSOUND_HOST_VOLUME, mode, [clip] { return clip; });
}

void UDSOUND_PlayHostLine(int line, int mode) {
  if (!option_host_lines) return;
  Request(UDSOUND_HOST, UDSOUND_HOST_VOLUME, mode,
          [line] { return line == 0 ? 0 : UDSOUND_HostLineClip(line, GAME_PresentRandom()); });
}

int UDSOUND_PlayTokenVoice(int token, int event, int mode) {
  if (!option_token_voices) return 0;
  const bool valid = token >= 0 && token < UDSOUND_TOKENS;
  // A bad token is passed as the host only to give Request a speaker. The choice is then 0, so
  // nothing starts and the result is 1, though the mode's step is still taken.
  return Request(valid ? token : UDSOUND_HOST, valid ? token_voice_volume[token] : 0, mode, [token, event, valid] {
    return valid ? UDSOUND_TokenVoiceClip(token, event, GAME_PresentRandom()) : 0;
  });
}

// Closes the gaps, adds the id unless it is listed, and makes sure the hold is up: {A, 0, B}
// becomes {A, B} and the new id goes to index 2. With four clips still listed a further one is not
// added.
void UDSOUND_QueueVoiceClip(LE_DATA_DataId id) {
  if (id == LED_EI) return;
  // Entries pruned by the advance make room again.
  int kept = 0;
  bool listed = false;
  for (int i = 0; i < voice_wait_list.count; ++i) {
    const LE_DATA_DataId clip = voice_wait_list.clips[i];
    if (clip == LED_EI) continue;
    listed = listed || clip == id;
    voice_wait_list.clips[kept++] = clip;
  }
  for (int i = kept; i < UDSOUND_WAIT_CLIPS; ++i) voice_wait_list.clips[i] = LED_EI;
  voice_wait_list.count = kept;
  if (!listed && kept < UDSOUND_WAIT_CLIPS) voice_wait_list.clips[voice_wait_list.count++] = id;
  if (!voice_wait_list.hold.Holds()) voice_wait_list.hold.Raise();
}

// The wait list is left alone: once the sequencer no longer reports the stopped clips as playing,
// UDSOUND_Advance blanks them and gives the hold back.
void UDSOUND_StopVoices() {
  ForEachSlot([](LE_DATA_DataId& slot) {
    if (slot) udsound_sequencer.stop(slot, kLabel);
    slot = LED_EI;
  });
  held_voice_clip = {};
}

int UDSOUND_IsVoiceBusy() {
  if (sound_started_this_frame || held_voice_clip.id) return 1;
  int busy = 0;
  ForEachSlot([&busy](LE_DATA_DataId& slot) {
    if (busy || !slot) return;
    const int state = udsound_sequencer.element_state(slot);
    if (state == UDSOUND_ELEMENT_PLAYING) busy = 1;
    else if (state == UDSOUND_ELEMENT_GONE) slot = LED_EI;
  });
  return busy;
}

int UDSOUND_WaitForVoices() {
  int busy = held_voice_clip.id ? 1 : 0;
  ForEachSlot([&busy](LE_DATA_DataId& slot) {
    if (!slot) return;
    const int state = udsound_sequencer.element_state(slot);
    if (state == UDSOUND_ELEMENT_PLAYING) {
      busy = 1;
      UDSOUND_QueueVoiceClip(slot);
    } else if (state == UDSOUND_ELEMENT_GONE && !sound_started_this_frame) {
      // Slots are not cleared in a frame that started a sound, so a clip the sequencer does not
      // know yet keeps its slot.
      slot = LED_EI;
    }
  });
  return busy || sound_started_this_frame ? 1 : 0;
}

void UDSOUND_UpdateMusic() {
  // The tune comes from the settings file: anything but 0-4 plays tune 0.
  const int tune = music_tune >= 0 && music_tune < UDSOUND_TUNES ? music_tune : 0;
  LE_DATA_DataId wanted = music_allowed && music_on ? UDSOUND_FIRST_TUNE + static_cast<LE_DATA_DataId>(tune) : LED_EI;
  if (screen_mode == SCREEN_GAME_MENU && menu_page == MENU_PAGE_CREDITS) {
    if (credits_music_state == 0) {
      wanted = UDSOUND_CREDITS_INTRO;
      if (udsound_sequencer.use_and_lock(UDSOUND_FIRST_TUNE)) udsound_sequencer.unlock_and_unload(UDSOUND_FIRST_TUNE);
      credits_music_state = 1;
    } else if (credits_music_state == 1) {
      // The intro is not looped, so the disappearance of its element is the signal to go on to the
      // loop.
      if (Known(UDSOUND_CREDITS_INTRO)) {
        wanted = UDSOUND_CREDITS_INTRO;
      } else {
        credits_music_state = 2;
        wanted = UDSOUND_FIRST_TUNE;
      }
    } else {
      wanted = UDSOUND_FIRST_TUNE;
    }
  } else {
    credits_music_state = 0;
  }
  // The credits loop and tune 0 are the same item, so leaving the credits with tune 0 chosen lets
  // it play on without a restart.
  if (wanted == music_playing_item) return;
  if (music_playing_item) udsound_sequencer.stop(music_playing_item, kLabel);
  music_playing_item = wanted;
  if (!wanted) return;
  udsound_sequencer.start(wanted, kLabel);
  if (wanted != UDSOUND_CREDITS_INTRO) udsound_sequencer.set_end_mode(wanted, kLabel, LE_SEQNCR_END_LOOP);
  music_started = 1;
  udsound_sequencer.set_volume(wanted, kLabel, UDSOUND_MUSIC_VOLUME);
}

void UDSOUND_PlayErrorSound() { StartSound(UDSOUND_ERROR_SOUND, -1); }
void UDSOUND_PlayClickSound() { StartSound(UDSOUND_CLICK_SOUND, kClickVolume); }
void UDSOUND_PlayCashUpSound() { StartSound(UDSOUND_CASH_UP, -1); }
void UDSOUND_PlayCashDownSound() { StartSound(UDSOUND_CASH_DOWN, -1); }

void UDSOUND_PlayAmbientSound() {
  if (!option_token_voices) return;
  StartSound(UDSOUND_AMBIENT_SOUNDS[GAME_PresentRandom() % 2], kAmbientVolume);
}

void UDSOUND_PlayCardClip(int card) {
  if (card < 0 || card >= UDSOUND_CARDS) return;
  UDSOUND_PlayHostClip(UDSOUND_FIRST_CARD_CLIP + card, 3);
}

void UDSOUND_PlayPropertyEvent(int seat, int square, int kind) {
  if (!property_ticks_cleared) {
    for (auto& row : property_event_ticks)
      for (std::int32_t& t : row) t = 0;
    property_ticks_cleared = true;
  }
  if (seat < 0 || seat >= GAME_MAX_SEATS || kind < 0 || kind > 3) return;
  if (kind == 0) StartSound(UDSOUND_BUILDING_ADDED, -1);
  else if (kind == 1) StartSound(UDSOUND_BUILDING_REMOVED, -1);
  else UDSOUND_PlayClickSound();
  if (udsound_queries.property_camera_cut) udsound_queries.property_camera_cut(square, kind);
  const std::uint32_t now = timers_clock.load();
  std::int32_t& stamp = property_event_ticks[seat][kind];
  // The unsigned difference stays right when the clock wraps. With stamp 0 a first building at
  // tick 5000 asks for the line and stamps 5000. One at 6000 changes nothing, and one at 7000
  // moves the stamp silently because it is no longer 0.
  if (now - static_cast<std::uint32_t>(stamp) > kPropertyLineTicks) {
    if (kind == 0 && stamp == 0) UDSOUND_PlayHostLine(kFirstBuildingLine, 2);
    stamp = static_cast<std::int32_t>(now);
  }
}
