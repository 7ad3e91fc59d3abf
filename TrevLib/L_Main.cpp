// The program's spine: the main window, the engine modules' start and stop in
// their order, the main loop, and the window procedure that turns window
// messages into engine input.
#include "TrevLib/L_Main.h"

#include "TrevLib/L_Chunk.h"
#include "TrevLib/L_Data.h"
#include "TrevLib/L_DirIni.h"
#include "TrevLib/L_Error.h"
#include "TrevLib/L_Fonts.h"
#include "TrevLib/L_Grafix.h"
#include "TrevLib/L_Input.h"
#include "TrevLib/L_Math.h"
#include "TrevLib/L_Memory.h"
#include "TrevLib/L_Queue.h"
#include "TrevLib/L_Rast.h"
#include "TrevLib/L_Rend2D.h"
#include "TrevLib/L_Seqncr.h"
#include "TrevLib/L_Sound.h"
#include "TrevLib/L_Timers.h"

// Runs the program from window creation to exit code. WinMain creates the window, starts the
// modules from a table of steps, then alternates between draining window messages, one game tick
// and a timer update. The window procedure routes input to the keyboard and mouse modules and ties
// the clock and sequencer to activation. The stop is itself a message: the shut-down request runs
// the game's hook and the removal table, then leads through WM_CLOSE and WM_DESTROY to WM_QUIT,
// which carries main_exit_code back to WinMain.
plat::Window main_window = nullptr;
int main_app_active = 0;
std::int16_t main_exit_code = 0;
std::uint32_t main_last_mouse_tick = 0;
int main_com_ready = 0;
const char16_t* command_line_args = u"";
plat::Rect grafix_window_rect;

namespace {

constexpr const char* kWindowName = "Estatory";
constexpr int kWindowWidth = 800;
constexpr int kWindowHeight = 600;
constexpr int kIconResource = 101;

// Set once the shut-down has run, so a second request does nothing.
bool main_shutdown_done = false;
LE_MAIN_GameHooks main_game_hooks;


// Run from front to back. LI_MEMORY_InitSystem creates the heaps, so a step that allocates from
// them has to stand after it.
LI_MAIN_Step main_init_steps[] = {
    {"CoInitialize", LI_MAIN_CoInitialize},         {"LI_RAST_InitSystem", LI_RAST_InitSystem},
    {"LI_MEMORY_InitSystem", LI_MEMORY_InitSystem}, {"LI_QUEUE_InitSystem", LI_QUEUE_InitSystem},
    {"LI_TIMERS_InitSystem", LI_TIMERS_InitSystem}, {"LI_CHUNK_InitSystem", LI_CHUNK_InitSystem},
    {"LI_MATH_InitSystem", LI_MATH_InitSystem},     {"LI_DATA_InitSystem", LI_DATA_InitSystem},
    {"LI_DIRINI_InitSystem", LI_MAIN_InitDirIni},   {"LE_GRAFIX_InitSystem", LI_MAIN_InitGrafix},
    {"LI_SOUND_InitSystem", LI_MAIN_InitSound},     {"LI_SOUND_EmptyHook", LI_SOUND_EmptyHook},
    {"LI_REND2D_InitSystem", LI_REND2D_InitSystem}, {"LI_SEQNCR_InitSystem", LI_SEQNCR_InitSystem},
    {"LI_REND3D_InitSystem", LI_MAIN_InitRend3D},   {"LI_KEYBRD_InitSystem", LI_KEYBRD_InitSystem},
    {"LI_MOUSE_InitSystem", LI_MOUSE_InitSystem},   {"LI_FONTS_InitSystem", LI_FONTS_InitSystem},
};

// Not a plain mirror of the start: sound is removed in two parts, its renderers before the 3D
// renderer and the display, the rest after them. The heaps go near the end and take their blocks
// with them, so a step that still uses heap memory must stand before LI_MEMORY_RemoveSystem.
LI_MAIN_Step main_remove_steps[] = {
    {"LI_FONTS_RemoveSystem", LI_FONTS_RemoveSystem},   {"LI_MOUSE_RemoveSystem", LI_MOUSE_RemoveSystem},
    {"LI_SOUND_EmptyHook", LI_SOUND_EmptyHook},         {"LI_SEQNCR_RemoveSystem", LI_SEQNCR_RemoveSystem},
    {"LI_REND2D_RemoveSystem", LI_REND2D_RemoveSystem}, {"LI_SOUND_RemoveRenderers", LI_SOUND_RemoveRenderers},
    {"LI_REND3D_RemoveSystem", LI_MAIN_RemoveRend3D},   {"LI_GRAFIX_RemoveSystem", LI_GRAFIX_RemoveSystem},
    {"LI_SOUND_RemoveSystem", LI_SOUND_RemoveSystem},   {"LI_DIRINI_RemoveSystem", LI_DIRINI_RemoveSystem},
    {"LI_DATA_RemoveSystem", LI_DATA_RemoveSystem},     {"LI_SOUND_EmptyHook", LI_SOUND_EmptyHook},
    {"LI_CHUNK_RemoveSystem", LI_CHUNK_RemoveSystem},   {"LI_TIMERS_RemoveSystem", LI_TIMERS_RemoveSystem},
    {"LI_QUEUE_RemoveSystem", LI_QUEUE_RemoveSystem},   {"LI_MEMORY_RemoveSystem", LI_MEMORY_RemoveSystem},
    {"CoUninitialize", LI_MAIN_CoUninitialize},
};

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// The window's client rectangle in screen coordinates.
void LI_MAIN_ReadWindowRect(plat::Window window) {
  plat::Rect r;
  // On failure the last known rectangle is kept.
  if (!plat::GetClientRect(window, r)) return;
  plat::Point top_left{r.left, r.top};
  plat::Point bottom_right{r.right, r.bottom};
  // Both corners are moved, so an 800 x 600 client area at screen position (100, 50) gives (100,
  // 50, 900, 650).
  plat::ClientToScreen(window, top_left);
  plat::ClientToScreen(window, bottom_right);
  grafix_window_rect = plat::Rect{top_left.x, top_left.y, bottom_right.x, bottom_right.y};
}

// The clock and the sequencer follow the application's activation.
void LI_MAIN_ApplyActivation(bool active) {
  if (active) {
    plat::SetFocus(main_window);
    LE_TIMERS_Suspend(0);
    LE_GRAFIX_InvalidateRect(&grafix_window_rect);
    LE_SEQNCR_SetPause(0);
  } else {
    // The clock is released first here too, so the sequencer is paused with the clock in the same
    // state whether or not it was already suspended; only then is the clock stopped.
    LE_TIMERS_Suspend(0);
    LE_SEQNCR_SetPause(1);
    LE_TIMERS_Suspend(1);
  }
}

void LI_MAIN_Dispatch(plat::Msg& msg) {
  plat::TranslateMessage(msg);
  plat::DispatchMessage(msg);
}

}  // namespace

// COM has no counterpart here: it is always "ready".
void LI_MAIN_CoInitialize() { main_com_ready = 1; }
void LI_MAIN_CoUninitialize() {
  if (main_com_ready) main_com_ready = 0;
}
void LI_MAIN_InitDirIni() { LI_DIRINI_InitSystem("Estatory.ini"); }
void LI_MAIN_InitGrafix() { LE_GRAFIX_InitSystem(kWindowWidth, kWindowHeight, 1, 0, 2, 28, 1, 0); }
void LI_MAIN_InitRend3D() {
  // The display installs this hook; without it the step does nothing.
  if (grafix_display_hooks.init_rend3d) grafix_display_hooks.init_rend3d();
}
// Failure leaves the engine silent.
void LI_MAIN_InitSound() { LI_SOUND_InitSystem(); }
void LI_MAIN_RemoveRend3D() {
  if (grafix_display_hooks.remove_rend3d) grafix_display_hooks.remove_rend3d();
}

// Hands out the live table, not a copy, so a replaced entry is what LI_MAIN_InitEngine runs.
LI_MAIN_Step* LI_MAIN_InitSteps(int* count) {
  *count = static_cast<int>(std::size(main_init_steps));
  return main_init_steps;
}

LI_MAIN_Step* LI_MAIN_RemoveSteps(int* count) {
  *count = static_cast<int>(std::size(main_remove_steps));
  return main_remove_steps;
}

void LI_MAIN_InitEngine() {
  // Lets an engine that was stopped and started again accept a new shut-down request.
  main_shutdown_done = false;
  for (auto& step : main_init_steps) step.run();
}

void LI_MAIN_RemoveEngine() {
  for (auto& step : main_remove_steps) step.run();
}

// While an error box is open, WM_ACTIVATEAPP only records the new state; this call applies it
// afterwards.
void LI_MAIN_SyncActivation() { LI_MAIN_ApplyActivation(main_app_active != 0); }

plat::LResult LI_MAIN_WindowProc(plat::Window window, std::uint32_t message, plat::WParam wParam, plat::LParam lParam) {
  // Input is held back while an error box is open or another application is active.
  const bool blocked = error_box_depth > 0 || main_app_active == 0;
  switch (message) {
    case plat::WM_MOVE:
    case plat::WM_SIZE:
      LI_MAIN_ReadWindowRect(window);
      break;

    case plat::WM_PAINT: {
      plat::Rect paint;
      // BeginPaint and EndPaint run even when the application is inactive, because an update
      // region left unvalidated makes Windows send WM_PAINT again and again.
      plat::BeginPaint(window, paint);
      if (main_app_active) LE_GRAFIX_InvalidateRect(&paint);
      plat::EndPaint(window);
      return 0;
    }

    case plat::WM_ACTIVATEAPP:
      main_app_active = static_cast<int>(wParam);
      if (error_box_depth <= 0) LI_MAIN_ApplyActivation(wParam != 0);
      break;

    case plat::WM_KEYDOWN:
    case plat::WM_KEYUP:
      if (!blocked) {
        LE_KEYBRD_HandleWindowMessage(message, wParam, lParam);
        return 0;
      }
      break;

    case plat::WM_SYSKEYDOWN:
    case plat::WM_SYSKEYUP:
      // There is no return here: system keys must also reach the default handling, which turns
      // Alt+F4 into SC_CLOSE.
      if (!blocked) LE_KEYBRD_HandleWindowMessage(message, wParam, lParam);
      break;

    case plat::WM_CHAR:
      LE_KEYBRD_HandleWindowMessage(message, wParam, lParam);
      break;

    case plat::WM_MOUSEMOVE: {
      std::uint32_t now = timers_clock.load();
      // Passes on at most one move per clock value. The unsigned difference also holds when the
      // clock wraps: from 0xFFFFFFFF to 0 it is 1.
      if (!blocked && now - main_last_mouse_tick >= 1) {
        LE_MOUSE_HandleWindowMessage(message, lParam);
        main_last_mouse_tick = now;
      }
      break;
    }

    case plat::WM_LBUTTONDOWN:
    case plat::WM_LBUTTONUP:
    case plat::WM_RBUTTONDOWN:
    case plat::WM_RBUTTONUP:
      if (!blocked) {
        LE_MOUSE_HandleWindowMessage(message, lParam);
        return 0;
      }
      break;

    case plat::WM_SYSCOMMAND:
      // Windows uses the low four bits of wParam itself, so they are masked off: 0xF063 still
      // compares as 0xF060. Returning 0 keeps the default handling from closing the window before
      // the engine has stopped.
      if ((wParam & 0xFFF0) == plat::SC_CLOSE) {
        plat::PostMessage(main_window, LE_MAIN_MSG_SHUTDOWN, 0, 0);
        return 0;
      }
      // Swallowed so that Alt or F10 does not open the window menu, whose modal loop would hold up
      // the main loop.
      if ((wParam & 0xFFF0) == plat::SC_KEYMENU) return 0;
      break;

    case LE_MAIN_MSG_SHUTDOWN:
      // The stop runs once; a later request finds the engine already stopped.
      if (main_shutdown_done) return 0;
      // Set before the hook and the removal steps, so a request that arrives while they run
      // returns at once.
      main_shutdown_done = true;
      main_exit_code = static_cast<std::int16_t>(lParam & 0xFFFF);
      // The game goes first, while the engine modules it may call are still running.
      if (main_game_hooks.shutdown) main_game_hooks.shutdown();
      LI_MAIN_RemoveEngine();
      plat::PostMessage(window, plat::WM_CLOSE, 0, 0);
      return 0;

    case plat::WM_CLOSE:
      plat::DestroyWindow(window);
      return 0;

    case plat::WM_DESTROY:
      plat::PostQuitMessage(main_exit_code);
      break;

    default:
      break;
  }
  // An installed display hook replaces the default handling; it gets each message that did not
  // return above.
  if (grafix_display_hooks.window_proc) return grafix_display_hooks.window_proc(window, message, wParam, lParam);
  return plat::DefWindowProc(window, message, wParam, lParam);
}

void LE_MAIN_SetGameHooks(const LE_MAIN_GameHooks& hooks) { main_game_hooks = hooks; }

int WinMain(const char16_t* command_line, int show_command) {
  // Skips the first word and the blanks after it: "game.exe  -x" leaves "-x", and a lone program
  // name leaves an empty string. The result points into the caller's string, which must stay alive
  // as long as command_line_args is used.
  const char16_t* p = command_line ? command_line : u"";
  while (*p && !IsBlank(*p)) ++p;
  while (*p && IsBlank(*p)) ++p;
  command_line_args = p;

  plat::WindowClass cls;
  cls.name = kWindowName;
  cls.style = plat::CS_OWNDC | plat::CS_HREDRAW | plat::CS_VREDRAW;
  cls.proc = LI_MAIN_WindowProc;
  cls.icon_resource = kIconResource;
  if (!plat::RegisterWindowClass(cls)) return 1;

  main_window = plat::CreateMainWindow(kWindowName, kWindowName, plat::WS_POPUP | plat::WS_VISIBLE | plat::WS_SYSMENU,
                                       0, 0, kWindowWidth, kWindowHeight);
  if (!main_window) return 1;
  plat::ShowWindow(main_window, show_command);

  LI_MAIN_InitEngine();
  // The handler ignores the coordinates and reads the real client rectangle, so this fills
  // grafix_window_rect once messages are dispatched.
  plat::PostMessage(main_window, plat::WM_MOVE, 0, 0);

  bool quit_seen = false;
  // A game that cannot start still stops the engine in order, and says so in its exit code.
  std::int16_t stop_code = 1;
  // A missing init hook counts as a failed start and leaves stop_code at 1.
  if (main_game_hooks.init && main_game_hooks.init()) {
    stop_code = 0;
    for (;;) {
      plat::Msg msg;
      // The queue is emptied before each tick, so the game sees the input that has arrived so far.
      while (plat::PeekMessage(msg, true)) {
        if (msg.message == plat::WM_QUIT) {
          // WM_QUIT here means that the window has already gone through WM_DESTROY, so the
          // shut-down request below is skipped.
          main_exit_code = static_cast<std::int16_t>(msg.wParam & 0xFFFF);
          quit_seen = true;
          break;
        }
        LI_MAIN_Dispatch(msg);
      }
      if (quit_seen) break;
      if (!main_game_hooks.tick || !main_game_hooks.tick()) break;
      LE_TIMERS_Update();
    }
  }

  if (!quit_seen) {
    plat::PostMessage(main_window, LE_MAIN_MSG_SHUTDOWN, 0, stop_code);
    plat::Msg msg;
    while (plat::GetMessage(msg)) LI_MAIN_Dispatch(msg);
  }
  return main_exit_code;
}
