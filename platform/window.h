// The main window and its message queue, with Windows message semantics:
// posted messages, peek/get/dispatch, a window procedure per class, WM_ codes.
// Backends: SDL2 (platform/sdl) and a null backend without a window (platform/null).
#pragma once
#include <cstdint>
#include <string>

#include "platform/types.h"

namespace plat {

struct WindowRec;
using Window = WindowRec*;
using WindowProc = LResult (*)(Window, std::uint32_t message, WParam, LParam);

// Message codes (the numbers the game's tables carry).
constexpr std::uint32_t WM_NULL = 0x0000;
constexpr std::uint32_t WM_CREATE = 0x0001;
constexpr std::uint32_t WM_DESTROY = 0x0002;
constexpr std::uint32_t WM_MOVE = 0x0003;
constexpr std::uint32_t WM_SIZE = 0x0005;
constexpr std::uint32_t WM_ACTIVATE = 0x0006;
constexpr std::uint32_t WM_SETFOCUS = 0x0007;
constexpr std::uint32_t WM_KILLFOCUS = 0x0008;
constexpr std::uint32_t WM_PAINT = 0x000F;
constexpr std::uint32_t WM_CLOSE = 0x0010;
constexpr std::uint32_t WM_QUIT = 0x0012;
constexpr std::uint32_t WM_ACTIVATEAPP = 0x001C;
constexpr std::uint32_t WM_KEYDOWN = 0x0100;
constexpr std::uint32_t WM_KEYUP = 0x0101;
constexpr std::uint32_t WM_CHAR = 0x0102;
constexpr std::uint32_t WM_SYSKEYDOWN = 0x0104;
constexpr std::uint32_t WM_SYSKEYUP = 0x0105;
constexpr std::uint32_t WM_SYSCHAR = 0x0106;
constexpr std::uint32_t WM_SYSCOMMAND = 0x0112;
constexpr std::uint32_t WM_TIMER = 0x0113;
constexpr std::uint32_t WM_MOUSEMOVE = 0x0200;
constexpr std::uint32_t WM_LBUTTONDOWN = 0x0201;
constexpr std::uint32_t WM_LBUTTONUP = 0x0202;
constexpr std::uint32_t WM_LBUTTONDBLCLK = 0x0203;
constexpr std::uint32_t WM_RBUTTONDOWN = 0x0204;
constexpr std::uint32_t WM_RBUTTONUP = 0x0205;
constexpr std::uint32_t WM_RBUTTONDBLCLK = 0x0206;
constexpr std::uint32_t WM_MBUTTONDOWN = 0x0207;
constexpr std::uint32_t WM_MBUTTONUP = 0x0208;
constexpr std::uint32_t WM_MBUTTONDBLCLK = 0x0209;
constexpr std::uint32_t WM_USER = 0x0400;

// WM_SYSCOMMAND values.
constexpr WParam SC_CLOSE = 0xF060;
constexpr WParam SC_KEYMENU = 0xF100;

// Class styles and window styles (kept for the record; the backend draws no frame).
constexpr std::uint32_t CS_VREDRAW = 0x0001;
constexpr std::uint32_t CS_HREDRAW = 0x0002;
constexpr std::uint32_t CS_OWNDC = 0x0020;
constexpr std::uint32_t WS_POPUP = 0x80000000u;
constexpr std::uint32_t WS_VISIBLE = 0x10000000u;
constexpr std::uint32_t WS_SYSMENU = 0x00080000u;

constexpr int SW_SHOWNORMAL = 1;

struct Msg {
  Window window = nullptr;
  std::uint32_t message = 0;
  WParam wParam = 0;
  LParam lParam = 0;
};

struct WindowClass {
  std::string name;
  std::uint32_t style = 0;
  WindowProc proc = nullptr;
  int icon_resource = 0;
};

enum class Backend { Sdl, Null };

// Chooses the backend; called once before the first window is made.
// Without a call, the SDL backend is used.
void SelectBackend(Backend backend);

bool RegisterWindowClass(const WindowClass& cls);
// Creates a window of a registered class; null on failure. The class's
// procedure receives WM_CREATE before this returns.
Window CreateMainWindow(const std::string& class_name, const std::string& title, std::uint32_t style, int x, int y,
                        int width, int height);
// Shows the window; the application becomes active: the procedure receives
// WM_ACTIVATEAPP 1 before this returns (sent, not posted, as on Windows).
bool ShowWindow(Window window, int show_command);
// Sends WM_DESTROY to the procedure and frees the window.
bool DestroyWindow(Window window);
bool IsWindow(Window window);
// Minimises the window, or restores it from its icon.
void MinimizeWindow(Window window, bool minimise);
void SetFocus(Window window);
bool GetClientRect(Window window, Rect& out);
bool ClientToScreen(Window window, Point& point);
std::string WindowTitle(Window window);
void WindowSize(Window window, int& width, int& height);

// Posting is safe from any thread. Posting to a destroyed window fails.
bool PostMessage(Window window, std::uint32_t message, WParam wParam, LParam lParam);
void PostQuitMessage(int exit_code);
// Takes the next message, pumping backend events first; false when none.
bool PeekMessage(Msg& out, bool remove);
// Blocks until a message arrives; returns 0 for WM_QUIT, else 1.
int GetMessage(Msg& out);
void TranslateMessage(const Msg& msg);
LResult DispatchMessage(const Msg& msg);
// Calls the window's procedure directly.
LResult SendMessage(Window window, std::uint32_t message, WParam wParam, LParam lParam);
LResult DefWindowProc(Window window, std::uint32_t message, WParam wParam, LParam lParam);

// WM_PAINT: the rectangle to repaint, and its validation.
bool BeginPaint(Window window, Rect& paint_rect);
void EndPaint(Window window);
void InvalidateWindow(Window window);

// Takes the first waiting message of the window that is one of the two,
// leaving the others queued; false when there is none.
bool TakeMessageOf(Window window, std::uint32_t first, std::uint32_t second, Msg& out);
// Drops waiting keyboard and mouse messages (after a modal box); keeps the rest.
void FlushInputMessages();

// The system cursor: a display count as ShowCursor keeps it; returns the new count.
int ShowCursor(bool show);
// True while an Alt key is held.
bool IsAltDown();

// Frees every window, class and queued message (tests, and the end of the process).
void ResetWindowing();

}  // namespace plat
