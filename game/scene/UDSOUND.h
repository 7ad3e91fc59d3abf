// UDSOUND: the scheduler of music, effects, host lines and token voices, and
// the choice of what the host and the tokens say at the game's events.
//
// Voice clips are items of data group 10 (0xA0000 | clip). Every voice
// request carries a play mode:
//   0 stop every voice, then play;
//   1 the same, and the presentation waits for the clip;
//   2 play only when no voice is busy;
//   3 play after the voices the presentation waits for (held until then);
//   4 the same, and the presentation waits for the clip as well.
// While clips stand on the wait list the module holds one raise of the busy
// count, so the game's messages wait until they have been heard.
#pragma once
#include <cstdint>

#include "TrevLib/L_Types.h"
#include "game/core/GameState.h"
#include "game/core/Presentation.h"
#include "game/scene/UDUTILS.h"  // music_on, music_tune

constexpr LE_DATA_DataId UDSOUND_ERROR_SOUND = 0x20849;
constexpr LE_DATA_DataId UDSOUND_CLICK_SOUND = 0x2084A;
constexpr LE_DATA_DataId UDSOUND_BUILDING_ADDED = 0x2084B;
constexpr LE_DATA_DataId UDSOUND_CASH_UP = 0x2084C;
constexpr LE_DATA_DataId UDSOUND_CASH_DOWN = 0x2084D;
constexpr LE_DATA_DataId UDSOUND_CREDITS_INTRO = 0x2084E;
constexpr LE_DATA_DataId UDSOUND_FIRST_TUNE = 0x2084F;  // also the credits loop
constexpr LE_DATA_DataId UDSOUND_BUILDING_REMOVED = 0x2085B;
constexpr LE_DATA_DataId UDSOUND_AMBIENT_SOUNDS[2] = {0x8066B, 0x8066C};
constexpr LE_DATA_DataId UDSOUND_VOICE_GROUP = 0xA0000;

constexpr int UDSOUND_HOST_LINES = 133;
constexpr int UDSOUND_TOKENS = 11;
constexpr int UDSOUND_TOKEN_EVENTS = 73;
constexpr int UDSOUND_TUNES = 5;
constexpr int UDSOUND_CARDS = 32;
constexpr int UDSOUND_HOST = -1;  // the speaker of host clips and lines
constexpr int UDSOUND_WAIT_CLIPS = 4;
constexpr int UDSOUND_FIRST_CARD_CLIP = 2065;
constexpr int UDSOUND_FIRST_NAME_CLIP = 2408;  // + square + 41 x board
constexpr int UDSOUND_NAME_CLIPS_PER_BOARD = 41;
constexpr int UDSOUND_BOARDS = 11;
constexpr int UDSOUND_HOST_VOLUME = 70;
constexpr int UDSOUND_MUSIC_VOLUME = 20;

struct UDSOUND_ClipRun {
  std::int32_t first;
  std::int32_t count;
};
// The host's lines and the tokens' lines, by event x 11 + token.
extern const UDSOUND_ClipRun host_lines[UDSOUND_HOST_LINES];
extern const UDSOUND_ClipRun token_voice_table[UDSOUND_TOKEN_EVENTS * UDSOUND_TOKENS];
extern const std::int32_t token_voice_volume[UDSOUND_TOKENS];

struct UDSOUND_VoiceSlots {
  LE_DATA_DataId host;
  LE_DATA_DataId tokens[UDSOUND_TOKENS];
};
struct UDSOUND_WaitList {
  LE_DATA_DataId clips[UDSOUND_WAIT_CLIPS];
  std::int32_t count;
  GameBusyHold hold;  // one raise of the busy count while clips are listed
};
struct UDSOUND_HeldClip {
  LE_DATA_DataId id;     // 0 none
  std::int32_t speaker;  // UDSOUND_HOST or a token 0-10
  std::int32_t volume;
};

extern UDSOUND_VoiceSlots voice_slots;  // the clip last started for each speaker
extern UDSOUND_WaitList voice_wait_list;
extern UDSOUND_HeldClip held_voice_clip;       // starts once the waited-for clips end
extern std::int32_t sound_frame_ready;         // set after the modules' update hooks
extern std::int32_t sound_started_this_frame;  // cleared before them
extern LE_DATA_DataId music_playing_item;
extern std::int32_t music_started;
extern std::int32_t credits_music_state;  // 0 not started, 1 intro, 2 loop
extern std::int32_t property_event_ticks[GAME_MAX_SEATS][4];
extern std::int32_t music_allowed;
extern std::int32_t card_just_drawn;  // a card draw was accepted; the landing then says no rent
// The screens accepted a card draw; they forget one at a new bar.
void UDSOUND_NoteCardDrawn();
void UDSOUND_ForgetCardDrawn();

// What the module asks of the sequencer; the engine's by default, a
// recorder in tests.
enum : int { UDSOUND_ELEMENT_GONE = 0, UDSOUND_ELEMENT_ENDED = 1, UDSOUND_ELEMENT_PLAYING = 2 };
struct UDSOUND_SequencerHooks {
  int (*start)(LE_DATA_DataId id, std::uint16_t label);
  int (*stop)(LE_DATA_DataId id, std::uint16_t label);
  int (*set_volume)(LE_DATA_DataId id, std::uint16_t label, std::uint8_t volume);
  int (*set_end_mode)(LE_DATA_DataId id, std::uint16_t label, int end_mode);
  int (*element_state)(LE_DATA_DataId id);  // of the element under label 0
  void* (*use_and_lock)(LE_DATA_DataId id);
  int (*unlock_and_unload)(LE_DATA_DataId id);
};
extern UDSOUND_SequencerHooks udsound_sequencer;
void UDSOUND_UseEngineSequencer();

// What the host lines ask of the rules and the computer players' queries,
// which stand above the scene; the program installs them. Without them a
// seat is worth nothing, every rent is 0 and every seat has moved.
struct UDSOUND_GameQueries {
  std::int32_t (*total_worth)(const GameState& state, int seat);
  std::int32_t (*square_rent)(const GameState& state, int square, std::int32_t lot_mask);
  std::int32_t (*lots_owned_mask)(const GameState* state, std::uint8_t seat);
  int (*has_moved)(std::uint8_t seat);
  // Cuts the board camera to a close view of the square for a property
  // event of the kind (0-3), when the camera is free for it.
  void (*property_camera_cut)(int square, int kind);
};
extern UDSOUND_GameQueries udsound_queries;

// Module hooks.
void UDSOUND_Init();
void UDSOUND_Shutdown();
void UDSOUND_Advance(std::uint32_t elapsed_ticks);
void UDSOUND_Update();

// Voice requests.
void UDSOUND_PlayHostClip(int clip, int mode);
void UDSOUND_PlayHostLine(int line, int mode);
// 1 when nothing was started or held; 0 otherwise, and when token voices are off.
int UDSOUND_PlayTokenVoice(int token, int event, int mode);
// The clip a line or a token event gives for a random number (0 none).
int UDSOUND_HostLineClip(int line, int random);
int UDSOUND_TokenVoiceClip(int token, int event, int random);

// Voice bookkeeping.
void UDSOUND_QueueVoiceClip(LE_DATA_DataId id);
void UDSOUND_StopVoices();
int UDSOUND_IsVoiceBusy();
int UDSOUND_WaitForVoices();

// Music.
void UDSOUND_UpdateMusic();

// Effects.
void UDSOUND_PlayErrorSound();
void UDSOUND_PlayClickSound();
void UDSOUND_PlayCashUpSound();
void UDSOUND_PlayCashDownSound();
void UDSOUND_PlayAmbientSound();
void UDSOUND_PlayCardClip(int card);
// Kinds: 0 building added, 1 building removed, 2 mortgaged, 3 mortgage paid off.
void UDSOUND_PlayPropertyEvent(int seat, int square, int kind);

// What the host and the tokens say at the game's events.
void UDSOUND_SayPassedGo();
void UDSOUND_SayTurnStart(int seat);
void UDSOUND_SayDiceTotal(int total);
void UDSOUND_SayLotBought(int square, int seat);
void UDSOUND_SayLotDeclined(int square, int seat);
void UDSOUND_SayBuyOffer(int seat);
void UDSOUND_SayLanding(int seat, int square);
void UDSOUND_SayRent(int seat, int square);
void UDSOUND_SayGoToJail();
int UDSOUND_OwnsWholeGroup(int square);
