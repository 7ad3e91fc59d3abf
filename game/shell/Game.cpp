// The game's start-up after the engine, its tick once per main-loop pass,
// the module manager, and its shut-down before the engine's.
#include "game/shell/Game.h"

#include <cstdio>
#include <string>

#include "PC3D/PC3D.h"
#include "TrevLib/L_Data.h"
#include "TrevLib/L_Fonts.h"
#include "TrevLib/L_Grafix.h"
#include "TrevLib/L_Input.h"
#include "TrevLib/L_Main.h"
#include "TrevLib/L_Rend2D.h"
#include "TrevLib/L_Seqncr.h"
#include "TrevLib/L_Sound.h"
#include "TrevLib/L_Timers.h"
#include "game/core/DataFiles.h"
#include "game/core/Lang.h"
#include "game/ai/AIQueries.h"
#include "game/ai/AITrade.h"
#include "game/core/Net.h"
#include "game/rules/RuleBuild.h"
#include "game/rules/RuleNewGame.h"
#include "game/rules/Rules.h"
#include "game/scene/UDBOARD.h"
#include "game/scene/UDSCENE.h"
#include "game/scene/UDSOUND.h"
#include "game/scene/UDUTILS.h"
#include "game/screens/UDAUCTION.h"
#include "game/screens/UDCHAT.h"
#include "game/screens/UDFRONT.h"
#include "game/screens/UDIBAR.h"
#include "game/screens/UDMENU.h"
#include "game/screens/UDSTATUS.h"
#include "game/screens/UDTRADE.h"
#include "game/shell/GameSave.h"
#include "game/shell/GameWatch.h"
#include "platform/msgbox.h"
#include "platform/timer.h"
#include "platform/window.h"
#include "platform/log.h"

GAME_ModuleHooks game_modules[GAME_MODULE_COUNT] = {
    {"auction screen", UDAUCTION_Init, UDAUCTION_Shutdown, nullptr, UDAUCTION_Update, UDAUCTION_HandleEvent},
    {"board view", UDBOARD_Init, UDBOARD_Shutdown, UDBOARD_Advance, UDBOARD_Update, UDBOARD_HandleEvent},
    {"control bar", UDIBAR_Init, UDIBAR_Shutdown, UDIBAR_Advance, UDIBAR_Update, UDIBAR_HandleEvent},
    {"in-game menu", UDMENU_Init, UDMENU_Shutdown, nullptr, UDMENU_Update, UDMENU_HandleEvent},
    {"scene", UDSCENE_Init, UDSCENE_Shutdown, UDSCENE_Advance, UDSCENE_Update, UDSCENE_HandleEvent},
    {"front end", UDFRONT_Init, UDFRONT_Shutdown, nullptr, UDFRONT_Update, UDFRONT_HandleEvent},
    {"sound scheduler", UDSOUND_Init, UDSOUND_Shutdown, UDSOUND_Advance, UDSOUND_Update, nullptr},
    {"status panel", UDSTATUS_Init, UDSTATUS_Shutdown, nullptr, UDSTATUS_Update, UDSTATUS_HandleEvent},
    {"trade screen", UDTRADE_Init, UDTRADE_Shutdown, nullptr, UDTRADE_Update, UDTRADE_HandleEvent},
};

std::uint32_t last_engine_tick = 0;
bool game_tick_started = false;
LE_DATA_DataId mouse_label_object = LED_EI;
std::int32_t views_scaled_width = 800;

namespace {

constexpr int kMessagesPerTick = 49;
constexpr std::uint32_t kInactiveSleepMs = 20;
constexpr std::uint32_t kTickMs = 16;  // an engine tick
constexpr std::uint16_t kPointerLabel = 100;
constexpr std::uint8_t kDefaultRenderers = 14;  // renderers 1, 2 and 3
constexpr std::uint8_t kNotifyMask = 7;
constexpr int kPointerRenderer = 2;
constexpr int kBackgroundBitmap = 104;
constexpr std::uint8_t kKeyF4 = LE_KEYBRD_KEY_F1 + 3;

void LoadInterfaceFont() {
  if (!LE_FONTS_LoadFontFile("Arial.ttf", "Arial")) LE_FONTS_LoadFontFile("coure.fon", nullptr);
}

// Countdown timer n: its reloads and post flag first, its count last.
void SetCountdown(int n, std::uint8_t tick_reload, std::uint16_t reload, std::uint8_t post, std::uint16_t count) {
  timers_tick_reload[n] = tick_reload;
  timers_tick_counter[n] = tick_reload;
  timers_reload[n] = reload;
  timers_post_flag[n] = post;
  timers_count[n] = count;
}

void Init2DRenderer(int number, int w, int h) {
  LE_REND2D_InitRenderer(number, w / 2, h / 2, 0.0f, 1.0f, grafix_virtual_screen_rect.left,
                         grafix_virtual_screen_rect.top, grafix_virtual_screen_rect.right,
                         grafix_virtual_screen_rect.bottom, 1000, 1, &grafix_render_surface, &grafix_primary_surface,
                         kNotifyMask);
}

// A network game with nothing in its ring waits on its connections (at most
// the milliseconds), so that what comes is served at once; false when it
// cannot (no network, held messages, or a transport that cannot wait).
bool WaitForTraffic(std::uint32_t ms) { return is_networked && NET_QueueCount() == 0 && NET_WaitForTraffic(ms); }

}  // namespace

int GAME_Init() {
  game_tick_started = false;  // the first tick takes the clock afresh
  UDUTILS_AddDataPaths();
  GAME_SetUpViews();
  mouse_label_object = LE_GRAFIX_ObjectCreate(60, 20, 0);
  if (!mouse_label_object) return 0;
  LE_FONTS_DrawString(mouse_label_object, 0, 0, 0xFFFF, u"Mouse");
  LE_SEQNCR_SetMousePointerImageXY(mouse_label_object, kPointerLabel, -22, 13, 0);
  SetCountdown(1, 1, 3, 1, 0);
  return GAME_InitSystems() ? 1 : 0;
}

void GAME_SetUpViews() {
  const int w = grafix_render_width;
  const int h = grafix_render_height;
  Init2DRenderer(0, w, h);
  LE_REND3D_InitRenderer(1, 0, 0, w, h * 3 / 4, &grafix_render_surface, &grafix_primary_surface, kNotifyMask);
  Init2DRenderer(2, w, h);
  LE_SOUND_InitRenderer(3);
  mouse_pointer_renderer = kPointerRenderer;
  LE_SEQNCR_SetDefaultRenderers(kDefaultRenderers);
  LE_SEQNCR_SetStartDefaults(1, 0, 0);
  LE_SEQNCR_InitMousePointer(12, static_cast<std::uint16_t>(-1));
}

int GAME_InitSystems() {
  GAME_RemoveStaleSaveFiles();
  // The game goes on without a data file that is missing or damaged (what
  // needs it fails later), but says so once.
  for (const GAME_DataFileRecord& f : game_data_files) {
    const std::string name = std::string(GAME_DATA_FOLDER) + "\\" + f.name;
    if (!LE_DATA_InitDatafile(name.c_str(), f.group, 0, nullptr))
      LOG_Warning("the data file \"%s\" is missing or damaged; going on without it.", name.c_str());
  }
  if (!LANG_Init()) return 0;
  LoadInterfaceFont();
  LE_FONTS_SetPointSize(10);
  if (!UDCHAT_Create() || !NET_Reset()) return 0;
  SetCountdown(0, 2, 1, 1, 1);  // the interface timer: a timer message every 32 ms
  quit_requested = 0;
  if (!GAME_InitModules() || !RULE_StartDefaultGame()) return 0;
  plat::ShowCursor(true);
  NET_StartNetwork(command_line_args);
  plat::ShowCursor(false);
  std::uint32_t seed = 0;
  RULE_SetNewGameSeed(AI_ParseGameSeed(command_line_args, &seed) ? seed : 0);
  AI_SetTestOffer(AI_ParseTestOffer(command_line_args));
  AIWatchOptions watch;
  const bool watched = AI_ParseWatchOptions(command_line_args, &watch);
  if (watched) GAME_WatchGames(watch);
  else GAME_StopWatching();
  if (lobby_launched || watched) {
    UDBOARD_SetScreenMode(SCREEN_FRONT_END);
    UDFRONT_SetScreen(1);
  } else {
    UDBOARD_SetScreenMode(SCREEN_INTRO);
    intro_step = 0;
    intro_splash_item = LED_EI;  // the splash starts afresh, whatever an earlier start left
    intro_splash_since = 0;
    LE_SEQNCR_SetMousePointerImageXY(LED_EI, kPointerLabel, 0, 0, 1);
    LE_SEQNCR_RunFrame(0);
  }
  return 1;
}

void GAME_InstallSoundQueries() {
  udsound_queries.total_worth = AI_GetTotalWorth;
  udsound_queries.square_rent = AI_GetSquareRent;
  udsound_queries.lots_owned_mask = RULE_LotsOwnedMask;
  udsound_queries.has_moved = RULE_HasMoved;
  udsound_queries.property_camera_cut = UDBOARD_PropertyCameraCut;
}

int GAME_InitModules() {
  display_system = 0;
  LoadInterfaceFont();
  LE_FONTS_SetPointSize(12);
  LE_FONTS_SetWeight(700);
  LE_FONTS_SetItalic(0);
  GAME_LogMessage(u"Welcome to Estatory!");
  scene_hop_current = -1;
  scene_hop_count = 0;
  LE_SEQNCR_SetMousePointerImageXY(GAME_POINTER_IMAGE, kPointerLabel, 0, 0, 1);
  GAME_ResetPresentationOptions();
  music_allowed = 0;
  GAME_InstallSoundQueries();
  menu_slot_hooks.read_slot = GAME_ReadSlot;
  menu_slot_hooks.ask_saved_game = GAME_AskSavedGame;
  menu_slot_hooks.start_loaded_game = GAME_StartLoadedGame;
  for (const GAME_ModuleHooks& module : game_modules) module.init();
  if (!UDUTILS_ReadRenderSettings()) {
    if (!UDUTILS_BenchmarkRenderSettings()) return 0;
    UDUTILS_WriteRenderSettings();
  }
  UDUTILS_TakeRenderOptions();
  UDUTILS_ReadPresentationOptions();
  UDBOARD_SetAutoCamera(option_auto_camera);
  if (!option_3d_board) {
    board_3d_enabled = 0;
  } else if (render_settings[1] & UDUTILS_USE_BACKGROUND) {
    // UseBackground: the picture is drawn behind the 3D board. The render
    // measurement clears the bit when the device cannot stretch it, so a set
    // bit forces the renderer to take it. The surface lives as long as the
    // program.
    static Surface* background = new Surface(kBackgroundBitmap, 0, 0);
    LE_REND3D_SetBackground(1, background, 1);
  }
  if (pGlobalData) pGlobalData->SetPauseCallback(UDUTILS_OnDeviceRestore, 0);
  return 1;
}

void GAME_ShutdownModules() {
  UDBOARD_SetScreenMode(SCREEN_INTRO);
  LE_SEQNCR_RunFrame(0);
  GAME_AdvanceModules(1);
  LE_SEQNCR_RunFrame(1);
  UDUTILS_WriteSoundSettings();
  for (const GAME_ModuleHooks& module : game_modules) module.shutdown();
}

int GAME_AdvanceModules(std::uint32_t elapsed_ticks) {
  LE_SEQNCR_HoldCommands();
  for (const GAME_ModuleHooks& module : game_modules)
    if (module.advance) module.advance(elapsed_ticks);
  GAME_UpdateModules();
  sound_frame_ready = 1;
  return LE_SEQNCR_ReleaseCommands();
}

void GAME_UpdateModules() {
  const int width = grafix_render_width;
  // The views stay in layout units; the renderers scale them to the surface.
  if (width > 0 && views_scaled_width > 0 && width != views_scaled_width) {
    views_scaled_width = width;
    const float scale = static_cast<float>(width) / 800.0f;
    LE_REND2D_SetView(0, 400, 300, scale);
    LE_REND2D_SetView(2, 400, 300, scale);
  }
  sound_started_this_frame = 0;
  for (const GAME_ModuleHooks& module : game_modules) module.update();
  GAME_SetPersonBusy(UDIBAR_PersonBusy());
}

int GAME_Tick() {
  if (!game_tick_started) {
    last_engine_tick = timers_clock.load();
    game_tick_started = true;
  }
  const std::uint32_t now = timers_clock.load();
  int result = 1;
  LE_QUEUE_MessageRecord message;
  for (int i = 0; i < kMessagesPerTick && LE_QUEUE_GetUIMessage(&message); ++i) {
    result = GAME_HandleEngineEvent(&message);
    LE_QUEUE_FreeMessage(&message);
    if (!result) break;
  }
  GAME_WatchTick(plat::GetTickCount());
  // A network game's waiting messages are served at once, not one step per
  // engine message; the loop sleeps only when none wait.
  const bool messages_wait = result && GAME_ServeWaitingMessages();
  if (last_engine_tick < now && result) {
    GAME_AdvanceModules(now - last_engine_tick);
    last_engine_tick = now;
    if ((now & 0xFF) == 0) LE_TIMERS_WaitTicks(1);
  } else if (messages_wait) {
    // The next pass serves them.
  } else if (main_app_active) {
    // Active and the clock has not moved: wait for the next engine tick rather
    // than spin, and advance to it at once, so that the clock's frame after
    // this pass draws the tick once with what the modules did in it. A
    // network game waits as long on its connections, and serves what comes
    // at once.
    if (!WaitForTraffic(kTickMs)) LE_TIMERS_WaitTicks(1);
    const std::uint32_t later = timers_clock.load();
    if (result && last_engine_tick < later) {
      GAME_AdvanceModules(later - last_engine_tick);
      last_engine_tick = later;
    }
  } else {
    if (!WaitForTraffic(kInactiveSleepMs)) plat::Sleep(kInactiveSleepMs);
  }
  return result;
}

int GAME_HandleEngineEvent(const LE_QUEUE_MessageRecord* message) {
  GAME_RouteEvent(message);
  if (message && message->type == UIMSG_KEY_DOWN && message->a == kKeyF4 && keybrd_key_down[LE_KEYBRD_KEY_CONTROL] &&
      plat::IsAltDown())
    return 0;
  return quit_requested ? 0 : 1;
}

void GAME_Shutdown() {
  GAME_ShutdownModules();
  LE_SEQNCR_HoldCommands();
  while (LE_SEQNCR_ReleaseCommands() > 0) {
  }
  LE_SEQNCR_RunFrame(0);
  LE_SEQNCR_RemoveMousePointer();
  LE_SEQNCR_StopAll(255, 0);
  LE_SEQNCR_RunFrame(0);
  UDCHAT_Destroy();
  // The lot names hold no locks of their own: the language module pins every
  // text it hands out until the language is unloaded.
  if (mouse_label_object) LE_DATA_FreeItem(mouse_label_object);
  mouse_label_object = LED_EI;
}

void GAME_LogMessage(const char16_t*) {}
