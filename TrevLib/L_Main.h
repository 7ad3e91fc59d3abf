// MAIN: the program's entry, the main window, the engine's start and stop,
// and the main loop.
#pragma once
#include <cstdint>
#include <string>

#include "platform/window.h"

constexpr std::uint32_t LE_MAIN_MSG_SHUTDOWN = plat::WM_USER + 0x1100;  // lParam: exit code

extern plat::Window main_window;
extern int main_app_active;
extern std::int16_t main_exit_code;
extern std::uint32_t main_last_mouse_tick;
extern int main_com_ready;
extern const char16_t* command_line_args;
extern plat::Rect grafix_window_rect;

// One step of the engine's start or stop.
struct LI_MAIN_Step {
  const char* name;
  void (*run)();
};
// The steps in their order; tests may replace entries to record the calls.
LI_MAIN_Step* LI_MAIN_InitSteps(int* count);
LI_MAIN_Step* LI_MAIN_RemoveSteps(int* count);
// The steps that call an engine module with the main window's settings.
void LI_MAIN_CoInitialize();
void LI_MAIN_CoUninitialize();
void LI_MAIN_InitDirIni();
void LI_MAIN_InitGrafix();
void LI_MAIN_InitRend3D();
void LI_MAIN_InitSound();
void LI_MAIN_RemoveRend3D();

int WinMain(const char16_t* command_line, int show_command);
plat::LResult LI_MAIN_WindowProc(plat::Window window, std::uint32_t message, plat::WParam wParam, plat::LParam lParam);
void LI_MAIN_InitEngine();
void LI_MAIN_RemoveEngine();
// Re-reads the application's activation after an error box (clock and sequencer follow it).
void LI_MAIN_SyncActivation();

// The game's three entry points, installed by the program before WinMain:
// init (0 when the game cannot start), tick (0 ends the main loop) and
// shut-down. Without them the engine starts and stops again and WinMain returns 1.
struct LE_MAIN_GameHooks {
  int (*init)() = nullptr;
  int (*tick)() = nullptr;
  void (*shutdown)() = nullptr;
};
void LE_MAIN_SetGameHooks(const LE_MAIN_GameHooks& hooks);
