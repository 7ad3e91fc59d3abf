// The game's shell: start-up, the module manager and the tick; the event
// router, the intro and the game-message pump.
#pragma once
#include <cstdint>

#include "TrevLib/L_Queue.h"
#include "TrevLib/L_Types.h"
#include "game/core/GameMessage.h"
#include "game/core/Presentation.h"
#include "game/scene/UDBOARD.h"
#include "platform/types.h"

// The hooks of one screen or scene module; null where the module has none.
struct GAME_ModuleHooks {
  const char* name;
  void (*init)();
  void (*shutdown)();
  void (*advance)(std::uint32_t elapsed_ticks);
  void (*update)();
  void (*event)(const LE_QUEUE_MessageRecord* message);
};
constexpr int GAME_MODULE_COUNT = 9;
// In the order the shell calls them.
extern GAME_ModuleHooks game_modules[GAME_MODULE_COUNT];

extern std::uint32_t last_engine_tick;
extern bool game_tick_started;  // false until the first tick after GAME_Init takes the clock
extern LE_DATA_DataId mouse_label_object;
// The display width the 2D renderers' views were last scaled to (800 at start).
extern std::int32_t views_scaled_width;

// The entry points the program hands the engine (LE_MAIN_SetGameHooks).
int GAME_Init();
int GAME_Tick();
void GAME_Shutdown();

void GAME_SetUpViews();
int GAME_InitSystems();
int GAME_InitModules();
// The sound module's host lines judge rents and worth with the rules' and the
// computer players' queries.
void GAME_InstallSoundQueries();
void GAME_ShutdownModules();
int GAME_AdvanceModules(std::uint32_t elapsed_ticks);
void GAME_UpdateModules();
// 0 ends the main loop.
int GAME_HandleEngineEvent(const LE_QUEUE_MessageRecord* message);
void GAME_LogMessage(const char16_t* text);

// Event router, intro and pump.
constexpr std::int16_t GAME_INTRO_VIDEO_LABEL = 1100;
constexpr LE_DATA_DataId GAME_INTRO_SPLASH = 0x50004;
constexpr LE_DATA_DataId GAME_POINTER_IMAGE = 0x20323;
constexpr std::uint32_t GAME_SPLASH_TICKS = 540;
constexpr std::uint32_t GAME_HOST_TICK_MS = 1000;
// The longest one pump step spends delivering game messages.
constexpr std::uint32_t GAME_PUMP_BUDGET_MS = 10;
// The longest the main loop serves waiting messages in one pass.
constexpr std::uint32_t GAME_SERVE_BUDGET_MS = 8;
constexpr std::uint32_t GAME_VOICE_CROWDED = 50;  // waiting messages above which voice is dropped

extern std::int32_t intro_step;  // -1 over; 0 splash; 1-3 videos; 4 last video playing
extern LE_DATA_DataId intro_splash_item;
extern std::uint32_t intro_splash_since;
extern LE_DATA_DataId intro_video_item;
extern std::uint32_t last_host_tick;
// The clock a pump step's delivery budget is measured on (the tick count; a
// harness that pumps on a clock of its own sets that clock, so that how many
// messages a step delivers does not depend on how busy the machine is).
extern std::uint32_t (*game_pump_clock)();
// Sees every game message the pump takes out, after its delivery (tests
// play seats through it); null: none.
extern void (*game_delivery_observer)(const GameMessage* message);

void GAME_RouteEvent(const LE_QUEUE_MessageRecord* message);
int GAME_PlayVideo(const char* file_name);
void GAME_EndIntro();
// One pump step at the wall clock's milliseconds.
void GAME_PumpMessages();
void GAME_PumpStep(std::uint32_t now_ms);
// The main loop's serving of a network game between its frames: pump steps
// one after another while messages wait in the ring and each step or the next
// makes headway (a delivery), for at most GAME_SERVE_BUDGET_MS on the pump's
// clock. True when messages still wait that the next pass can serve at once;
// false when none do, a presentation holds them, or a send is stalled.
bool GAME_ServeWaitingMessages();
// Delivery of one message taken from the ring: the host's rules engine takes
// what is for the host or for all, the router and the computer players what
// is for all or a seat of this machine; the message's block is freed.
void GAME_DeliverMessage(GameMessage* message);
// The once-a-second tick action, delivered the same way (never queued).
void GAME_DeliverTick();
// Installs the delivery, the tick and the network notices in the game core's
// shell link (game/core/ShellLink.h) for the libraries below the shell.
void GAME_InstallShellLink();
void GAME_DispatchNotification(const GameMessage* message);
int GAME_UpdateVoiceCapture();
void GAME_PollVoiceCapture();
int GAME_VoiceCaptureCallback(const void* packet, std::uint32_t packet_size, int must_deliver);
