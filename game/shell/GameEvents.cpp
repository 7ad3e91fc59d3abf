// The event router (every engine message), the intro, and the pump that
// delivers the waiting game messages each step to the rules engine, the notification
// router and the computer players.
#include <algorithm>
#include <cstring>
#include <string>

#include "TrevLib/L_Data.h"
#include "TrevLib/L_DirIni.h"
#include "TrevLib/L_Grafix.h"
#include "TrevLib/L_Input.h"
#include "TrevLib/L_Seqncr.h"
#include "TrevLib/L_Timers.h"
#include "TrevLib/L_Voice.h"
#include "game/core/AILink.h"
#include "game/shell/Game.h"
#include "game/shell/GameNotify.h"
#include "game/core/GameState.h"
#include "game/core/MessageCodes.h"
#include "game/core/MessageViews.h"
#include "game/core/Net.h"
#include "game/core/ShellLink.h"
#include "game/rules/Rules.h"
#include "game/scene/UDBOARD.h"
#include "game/scene/UDSOUND.h"
#include "game/scene/UDUTILS.h"
#include "game/screens/UDCHAT.h"
#include "game/screens/UDFRONT.h"
#include "game/screens/UDIBAR.h"
#include "platform/timer.h"

std::int32_t intro_step = -1;
LE_DATA_DataId intro_splash_item = LED_EI;
std::uint32_t intro_splash_since = 0;
LE_DATA_DataId intro_video_item = LED_EI;
std::uint32_t last_host_tick = 0;
std::uint32_t (*game_pump_clock)() = plat::GetTickCount;
void (*game_delivery_observer)(const GameMessage* message) = nullptr;

namespace {

std::uint32_t deliveries = 0;  // messages and ticks delivered, to see a pump step's headway

const char* const kIntroVideoNames[3] = {"BLogo.avi", "TLogo.avi", "EIntro.avi"};
constexpr int kIntroLastStep = 4;
constexpr std::uint32_t kVoicePacketMax = 0xFFFF;  // a voice block's size is 16 bits

bool IsPress(const LE_QUEUE_MessageRecord* m) {
  return m->type == UIMSG_KEY_DOWN || m->type == UIMSG_LEFT_BUTTON_DOWN || m->type == UIMSG_MIDDLE_BUTTON_DOWN ||
         m->type == UIMSG_RIGHT_BUTTON_DOWN;
}

void FreeIntroVideo() {
  if (intro_video_item) LE_DATA_FreeItem(intro_video_item);
  intro_video_item = LED_EI;
}

// The screen is cleared once between the splash and the first video.
void ClearSplash() {
  LE_SEQNCR_Stop(intro_splash_item, 0);
  LE_DATA_DataId black = LE_GRAFIX_ObjectCreate(800, 600, 1);
  intro_splash_item = black;
  if (black) {
    LE_SEQNCR_Start(black, 0);
    LE_SEQNCR_RunFrame(0);
    LE_SEQNCR_Stop(black, 0);
    LE_SEQNCR_RunFrame(0);
    LE_DATA_FreeItem(black);
  }
  intro_splash_item = LED_EI;
}

void RouteIntro(const LE_QUEUE_MessageRecord* m) {
  const std::uint32_t now = timers_clock.load();
  if (intro_step == 0) {
    if (!intro_splash_item) {
      intro_splash_item = GAME_INTRO_SPLASH;
      LE_SEQNCR_Start(GAME_INTRO_SPLASH, 0);
      intro_splash_since = now;
    }
    if (now - intro_splash_since > GAME_SPLASH_TICKS) ++intro_step;
  } else {
    if (intro_splash_item) ClearSplash();
    if (!intro_video_item || LE_SEQNCR_IsFinished(intro_video_item, GAME_INTRO_VIDEO_LABEL, 0)) {
      FreeIntroVideo();
      if (intro_step >= kIntroLastStep) {
        GAME_EndIntro();
      } else {
        const char* name = kIntroVideoNames[intro_step - 1];
        ++intro_step;
        if (!GAME_PlayVideo(name)) GAME_EndIntro();
      }
    }
  }
  if (m && IsPress(m) && intro_step != -1) {
    if (intro_step == 0) {
      ++intro_step;
    } else {
      if (intro_video_item) LE_SEQNCR_Stop(intro_video_item, GAME_INTRO_VIDEO_LABEL);
      FreeIntroVideo();
      GAME_EndIntro();
    }
  }
}

// Every machine makes its own tick action once a second; it is never queued.
void MakeHostTick(std::uint32_t now) {
  last_host_tick += GAME_HOST_TICK_MS;
  if (now - last_host_tick > GAME_HOST_TICK_MS) last_host_tick = now;
  GAME_DeliverTick();
}

}  // namespace

void GAME_DeliverMessage(GameMessage* m) {
  if (!m) return;
  if ((m->to == SEAT_ALL || m->to == SEAT_HOST) && is_host) RULE_HandleAction(m);
  if (m->to == SEAT_ALL || (m->to < GAME_MAX_SEATS && seat_is_local[m->to])) {
    GAME_DispatchNotification(m);
    GAME_NotifyComputerPlayers(m);
  }
  if (game_delivery_observer) game_delivery_observer(m);
  NET_FreeMessageBlob(m);
  ++deliveries;
}

void GAME_DeliverTick() {
  GameMessage tick = GAME_MakeMessage(ACTION_TICK, SEAT_HOST, SEAT_ALL);
  if (is_host) RULE_HandleAction(&tick);
  GAME_DispatchNotification(&tick);
  GAME_NotifyComputerPlayers(&tick);
  ++deliveries;
}

namespace {

void DeliverTickAt(std::uint32_t now_ms) {
  last_host_tick = now_ms;
  GAME_DeliverTick();
}

}  // namespace

void GAME_InstallShellLink() {
  shell_link.deliver_message = GAME_DeliverMessage;
  shell_link.deliver_tick = DeliverTickAt;
  shell_link.network_notice = GAME_NetworkNotice;
}

void GAME_RouteEvent(const LE_QUEUE_MessageRecord* m) {
  if (intro_step != -1) {
    // The machines of a network game are served while the intro plays.
    if (is_networked) GAME_PumpMessages();
    RouteIntro(m);
    return;
  }
  GAME_PumpMessages();
  if (!m) return;
  if (m->type == UIMSG_KEY_UP && m->a == LE_KEYBRD_KEY_TAB && is_networked) UDCHAT_Toggle(m);
  if (UDCHAT_HandleEvent(m)) return;
  for (const GAME_ModuleHooks& module : game_modules)
    if (module.event) module.event(m);
}

int GAME_PlayVideo(const char* file_name) {
  FreeIntroVideo();
  if (!file_name) return 0;
  // A Bink file when the 3D board is on, else the AVI file, else the name as given.
  std::string name = file_name;
  std::string path;
  std::size_t dot = name.find_last_of('.');
  bool found = false;
  bool bink = false;
  if (dot != std::string::npos && name.find_first_of("\\/", dot) == std::string::npos) {
    std::string base = name.substr(0, dot);
    bink = (render_settings[1] & 1) && LE_DIRINI_FindFile((base + ".bik").c_str(), &path, dirini_global_paths);
    found = bink || LE_DIRINI_FindFile((base + ".avi").c_str(), &path, dirini_global_paths);
    if (found && !bink) name = base + ".avi";
  }
  if (!found && !LE_DIRINI_FindFile(name.c_str(), &path, dirini_global_paths)) return 0;
  // Full screen and blocking; 0 when a key or click cut it short.
  if (bink) return LE_SEQNCR_PlayBinkVideo(path.c_str(), 1);
  const plat::Rect rect = grafix_screen_depth >= 32 ? plat::Rect{200, 150, 600, 450} : plat::Rect{0, 0, 800, 600};
  // The sequence names the file as found along the search paths, as data does.
  LE_DATA_DataId video = LE_SEQNCR_CreateAVISequence(name.c_str(), 1, 255, &rect, 0, 1, 1, 1, 0, 0, 0, 0);
  if (!video) return 0;
  intro_video_item = video;
  LE_SEQNCR_HoldCommands();
  LE_SEQNCR_Start(video, GAME_INTRO_VIDEO_LABEL);
  LE_SEQNCR_SetEndMode(video, GAME_INTRO_VIDEO_LABEL, 1);
  LE_SEQNCR_ReleaseCommands();
  return 1;
}

void GAME_EndIntro() {
  if (intro_step == -1) return;
  intro_step = -1;
  screen_mode = SCREEN_FRONT_END;
  UDFRONT_SetScreen(1);
  LE_SEQNCR_SetMousePointerImageXY(GAME_POINTER_IMAGE, 100, 0, 0, 1);
}

void GAME_PumpMessages() { GAME_PumpStep(plat::GetTickCount()); }

void GAME_PumpStep(std::uint32_t now) {
  GAME_PollVoiceCapture();
  GameMessage m;
  if (busy_count > 0) {
    if (timers_clock.load() - busy_since > GAME_BUSY_TIMEOUT_TICKS && !quit_pending) {
      // The presentation has timed out.
      busy_count = 0;
      ++busy_generation;
      held_voice_clip = {};
      GAME_EndBusy();
    } else {
      if (NET_GetVoiceMessage(&m)) GAME_DeliverMessage(&m);
      return;
    }
  }
  // The tick action comes on time even while messages keep arriving, so that
  // auctions, time-outs and the game clock go on under any traffic.
  if (now - last_host_tick > GAME_HOST_TICK_MS) {
    MakeHostTick(now);
    return;
  }
  // What waits when the step begins is delivered in it, within a bounded
  // time, so that a flood leaves no backlog of one message a frame. What the
  // deliveries post waits for the next step, and a presentation that starts
  // holds the rest.
  NET_PollTransports();
  const std::uint32_t started = game_pump_clock();
  for (std::uint32_t waiting = std::max<std::uint32_t>(NET_QueueCount(), 1); waiting > 0 && busy_count == 0;
       --waiting) {
    if (!NET_GetMessage(&m)) return;
    GAME_DeliverMessage(&m);
    if (game_pump_clock() - started >= GAME_PUMP_BUDGET_MS) return;
  }
}

bool GAME_ServeWaitingMessages() {
  if (!is_networked) return false;
  NET_PollTransports();
  const std::uint32_t started = game_pump_clock();
  // A step that starts a send ends without a delivery; the next one delivers
  // unless the send is still going out, so two steps without one mean a stall.
  int idle_steps = 0;
  while (NET_QueueCount() > 0 && busy_count == 0 && idle_steps < 2) {
    const std::uint32_t before = deliveries;
    GAME_PumpMessages();
    idle_steps = deliveries == before ? idle_steps + 1 : 0;
    if (game_pump_clock() - started >= GAME_SERVE_BUDGET_MS) break;
  }
  return NET_QueueCount() > 0 && busy_count == 0 && idle_steps < 2;
}

void GAME_DispatchNotification(const GameMessage* m) {
  if (m) GAME_HandleNotification(m);
}

// Voice is captured while a network game runs.
int GAME_UpdateVoiceCapture() {
  if (is_networked) return LE_VOICE_StartRecording(GAME_VoiceCaptureCallback, 0);
  LE_VOICE_StopRecording();
  return 0;
}
void GAME_PollVoiceCapture() { LE_VOICE_Poll(); }

int GAME_VoiceCaptureCallback(const void* packet, std::uint32_t packet_size, int must_deliver) {
  if (!must_deliver && NET_QueueCount() > GAME_VOICE_CROWDED) return 0;
  if (!packet || packet_size == 0 || packet_size > kVoicePacketMax) return 0;
  MemBlock block = GAME_BlockAlloc(packet_size);
  void* data = GAME_BlockLock(block);
  if (!data) {
    GAME_BlockFree(block);
    return 0;
  }
  std::memcpy(data, packet, packet_size);
  GAME_BlockUnlock(block);
  GameMessage m = GAME_Make(SEAT_UNSEATED, SEAT_HOST, ActionVoice{.target = SEAT_ALL});
  m.blob = block;
  m.blob_size = packet_size;
  return NET_QueueMessage(&m);
}
