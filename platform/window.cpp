// The window layer: classes, windows and the message queue shared by the backends.
#include "platform/window.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/backend.h"
#include "platform/keys.h"
#include "platform/process.h"

namespace plat {

// The record a Window handle points at. DestroyWindow clears alive and native but leaves the
// record in the list, so a stale handle still points at valid memory and its address cannot go to
// a new window; ResetWindowing is what frees it.
struct WindowRec {
  std::string class_name;
  std::string title;
  WindowProc proc = nullptr;
  void* native = nullptr;
  int width = 0;
  int height = 0;
  bool alive = true;
  // Stands in for a queued WM_PAINT: TakeLocked reports a paint while this is set, and EndPaint
  // clears it.
  bool invalid = false;
  // The activation last sent to or queued for the procedure; PumpBackend and ShowWindow compare
  // against it so as not to repeat WM_ACTIVATEAPP.
  bool active = false;
};

namespace {

// Bounds one sleep in GetMessage, after which the backend is pumped again.
constexpr std::uint32_t kIdleWaitMs = 10;

struct WindowingState {
  Backend backend = Backend::Sdl;
  std::vector<WindowClass> classes;
  std::vector<std::unique_ptr<WindowRec>> windows;
  std::mutex mutex;  // guards the queue and the window list
  std::condition_variable posted;
  std::deque<Msg> queue;
  int cursor_count = 0;
};

WindowingState& State() {
  static WindowingState state;
  return state;
}

// Picked anew on each call. A native handle has to go back to the backend that made it, so the
// choice must not change while windows exist.
detail::WindowBackend* Impl() {
  return State().backend == Backend::Sdl ? detail::SdlWindowBackend() : detail::NullWindowBackend();
}

// Keys and mouse; typed characters are kept.
bool IsInputMessage(std::uint32_t message) {
  return message == WM_KEYDOWN || message == WM_KEYUP || message == WM_SYSKEYDOWN || message == WM_SYSKEYUP ||
         (message >= WM_MOUSEMOVE && message <= WM_MBUTTONDBLCLK);
}

bool IsButtonDown(std::uint32_t message) {
  return message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN;
}

WindowRec* MainWindow() {
  for (auto& w : State().windows)
    if (w->alive) return w.get();
  return nullptr;
}

// The caller must already hold the mutex, which is not recursive; PostMessage is the way in for
// code that does not.
void PostLocked(Window window, std::uint32_t message, WParam wParam, LParam lParam) {
  State().queue.push_back(Msg{window, message, wParam, lParam});
  State().posted.notify_all();
}

// Moves native events and stop requests into the queue.
void PumpBackend() {
  WindowRec* window = MainWindow();
  std::vector<detail::BackendEvent> events;
  Impl()->Pump(window ? window->native : nullptr, events);
  std::lock_guard<std::mutex> lock(State().mutex);
  // Without a live window the events just collected are dropped, but a stop request is left
  // untouched for a later pump.
  if (!window) return;
  if (StopRequested()) {
    ClearStopRequest();
    // A stop request takes the path of a user's close: if the procedure passes it on,
    // DefWindowProc turns it into WM_CLOSE and then DestroyWindow.
    events.push_back({WM_SYSCOMMAND, SC_CLOSE, 0});
  }
  for (const auto& e : events) {
    if (e.message == WM_PAINT) {
      window->invalid = true;
      continue;
    }
    if (e.message == WM_ACTIVATEAPP) {
      bool active = e.wParam != 0;
      if (active == window->active) continue;
      window->active = active;
    }
    // The press that brings an inactive window back activates it before it
    // is taken, as on Windows; a window manager may give the focus after it.
    if (IsButtonDown(e.message) && !window->active) {
      // For a click on an inactive window the queue gets WM_ACTIVATEAPP 1, then the button
      // message; a focus event arriving later finds active already true and is skipped above.
      window->active = true;
      PostLocked(window, WM_ACTIVATEAPP, 1, 0);
    }
    // A size with a zero side is still queued, but the stored size keeps its last usable value.
    if (e.message == WM_SIZE && LoWord(e.lParam) > 0 && HiWord(e.lParam) > 0) {
      // The client area now has the new size (a window manager may impose one).
      window->width = LoWord(e.lParam);
      window->height = HiWord(e.lParam);
    }
    PostLocked(window, e.message, e.wParam, e.lParam);
  }
}

// Takes the next queued message; a window that needs painting gets WM_PAINT
// once the queue is empty, as Windows does.
bool TakeLocked(Msg& out, bool remove) {
  auto& s = State();
  if (!s.queue.empty()) {
    out = s.queue.front();
    if (remove) s.queue.pop_front();
    return true;
  }
  for (auto& w : s.windows) {
    if (w->alive && w->invalid) {
      // The remove flag has no effect here: the paint comes back on every call that finds the
      // queue empty, until EndPaint clears invalid.
      out = Msg{w.get(), WM_PAINT, 0, 0};
      return true;
    }
  }
  return false;
}

}  // namespace

void SelectBackend(Backend backend) { State().backend = backend; }

bool RegisterWindowClass(const WindowClass& cls) {
  if (cls.name.empty() || !cls.proc) return false;
  for (const auto& c : State().classes)
    if (c.name == cls.name) return false;
  State().classes.push_back(cls);
  return true;
}

Window CreateMainWindow(const std::string& class_name, const std::string& title, std::uint32_t, int x, int y, int width,
                        int height) {
  const WindowClass* cls = nullptr;
  for (const auto& c : State().classes)
    if (c.name == class_name) cls = &c;
  if (!cls || width <= 0 || height <= 0) return nullptr;
  void* native = Impl()->CreateNative(title, x, y, width, height);
  if (!native) return nullptr;
  auto rec = std::make_unique<WindowRec>();
  rec->class_name = class_name;
  rec->title = title;
  rec->proc = cls->proc;
  rec->native = native;
  rec->width = width;
  rec->height = height;
  Window window = rec.get();
  {
    std::lock_guard<std::mutex> lock(State().mutex);
    State().windows.push_back(std::move(rec));
  }
  // By now the record is in the list and the lock is released, so the procedure can use its handle
  // with IsWindow or PostMessage without a deadlock.
  window->proc(window, WM_CREATE, 0, 0);
  return window;
}

// Compares addresses without following the handle, so null or an unknown pointer just gives false.
// It takes the mutex, so it must not be called with the lock held.
bool IsWindow(Window window) {
  std::lock_guard<std::mutex> lock(State().mutex);
  for (auto& w : State().windows)
    if (w.get() == window) return w->alive;
  return false;
}

bool ShowWindow(Window window, int) {
  if (!IsWindow(window)) return false;
  Impl()->ShowNative(window->native);
  bool activated = false;
  {
    std::lock_guard<std::mutex> lock(State().mutex);
    window->invalid = true;
    activated = !window->active;
    window->active = true;
  }
  // Showing the window activates the application, and the procedure hears of
  // it before ShowWindow returns: Windows sends this message, it does not post it.
  if (activated) window->proc(window, WM_ACTIVATEAPP, 1, 0);
  return true;
}

bool DestroyWindow(Window window) {
  if (!IsWindow(window)) return false;
  // Sent while the window is alive and the mutex is free, so the handler can still query the
  // window or call PostQuitMessage. That WM_QUIT carries a null window and so survives the purge
  // of this window's messages below.
  window->proc(window, WM_DESTROY, 0, 0);
  std::lock_guard<std::mutex> lock(State().mutex);
  window->alive = false;
  Impl()->DestroyNative(window->native);
  window->native = nullptr;
  // Messages for the window go with it.
  std::erase_if(State().queue, [window](const Msg& m) { return m.window == window; });
  return true;
}

void SetFocus(Window) {}

void MinimizeWindow(Window window, bool minimise) {
  if (IsWindow(window)) Impl()->Minimize(window->native, minimise);
}

bool GetClientRect(Window window, Rect& out) {
  if (!IsWindow(window)) return false;
  out = Rect{0, 0, window->width, window->height};
  return true;
}

// The client area is the origin of the screen the game sees.
bool ClientToScreen(Window window, Point&) { return IsWindow(window); }

std::string WindowTitle(Window window) { return IsWindow(window) ? window->title : std::string(); }

void WindowSize(Window window, int& width, int& height) {
  width = IsWindow(window) ? window->width : 0;
  height = IsWindow(window) ? window->height : 0;
}

bool PostMessage(Window window, std::uint32_t message, WParam wParam, LParam lParam) {
  std::lock_guard<std::mutex> lock(State().mutex);
  bool found = false;
  for (auto& w : State().windows)
    if (w.get() == window && w->alive) found = true;
  if (!found) return false;
  PostLocked(window, message, wParam, lParam);
  return true;
}

void PostQuitMessage(int exit_code) {
  std::lock_guard<std::mutex> lock(State().mutex);
  // The step through the 32-bit type keeps a negative code from being sign-extended: -1 arrives as
  // 0xFFFFFFFF.
  PostLocked(nullptr, WM_QUIT, static_cast<WParam>(static_cast<std::uint32_t>(exit_code)), 0);
}

bool PeekMessage(Msg& out, bool remove) {
  PumpBackend();
  std::lock_guard<std::mutex> lock(State().mutex);
  return TakeLocked(out, remove);
}

int GetMessage(Msg& out) {
  for (;;) {
    PumpBackend();
    {
      std::unique_lock<std::mutex> lock(State().mutex);
      if (TakeLocked(out, true)) return out.message == WM_QUIT ? 0 : 1;
      if (State().backend == Backend::Null) {
        // A post from another thread ends this wait early; the timeout brings the loop back to
        // PumpBackend for native events and stop requests, which do not signal posted by
        // themselves.
        State().posted.wait_for(lock, std::chrono::milliseconds(kIdleWaitMs));
        continue;
      }
    }
    // Reached with the lock released, so other threads can post during the wait.
    Impl()->WaitForEvents(kIdleWaitMs);
  }
}

// Keys that Windows turns into characters besides the text the user types.
void TranslateMessage(const Msg& msg) {
  if (msg.message != WM_KEYDOWN || !msg.window) return;
  switch (msg.wParam) {
    case 0x08:  // Backspace
    case 0x09:  // Tab
    case 0x0D:  // Return
    case 0x1B:  // Escape
      // For these keys the key code is also the character code. The WM_CHAR goes behind messages
      // already waiting.
      PostMessage(msg.window, WM_CHAR, msg.wParam, msg.lParam);
      break;
    default:
      break;
  }
}

LResult DispatchMessage(const Msg& msg) {
  if (!msg.window || !IsWindow(msg.window)) return 0;
  // A paint taken earlier may have been validated since, for instance by a nested message loop;
  // then nothing is left to draw.
  if (msg.message == WM_PAINT && !msg.window->invalid) return 0;
  return msg.window->proc(msg.window, msg.message, msg.wParam, msg.lParam);
}

LResult SendMessage(Window window, std::uint32_t message, WParam wParam, LParam lParam) {
  if (!IsWindow(window)) return 0;
  return window->proc(window, message, wParam, lParam);
}

LResult DefWindowProc(Window window, std::uint32_t message, WParam wParam, LParam lParam) {
  switch (message) {
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    case WM_SYSCOMMAND:
      // The low four bits are masked off, so 0xF063 also counts as SC_CLOSE (0xF060).
      if ((wParam & 0xFFF0) == SC_CLOSE) SendMessage(window, WM_CLOSE, 0, 0);
      return 0;
    case WM_SYSKEYDOWN:
      // Bit 29 of lParam is set while Alt is held. Posting puts the close behind the messages
      // already queued.
      if (wParam == VK_F4 && (lParam & (1 << 29))) PostMessage(window, WM_SYSCOMMAND, SC_CLOSE, 0);
      return 0;
    case WM_SYSKEYUP:
      if (wParam == VK_MENU || wParam == VK_F10) SendMessage(window, WM_SYSCOMMAND, SC_KEYMENU, 0);
      return 0;
    // Validates the window even though nothing is drawn; otherwise the paint would be reported
    // again each time the queue runs empty.
    case WM_PAINT: {
      Rect r;
      BeginPaint(window, r);
      EndPaint(window);
      return 0;
    }
    default:
      return 0;
  }
}

bool BeginPaint(Window window, Rect& paint_rect) {
  if (!IsWindow(window)) return false;
  paint_rect = Rect{0, 0, window->width, window->height};
  return true;
}

void EndPaint(Window window) {
  std::lock_guard<std::mutex> lock(State().mutex);
  window->invalid = false;
}

void InvalidateWindow(Window window) {
  std::lock_guard<std::mutex> lock(State().mutex);
  for (auto& w : State().windows)
    if (w.get() == window) w->invalid = true;
}

bool TakeMessageOf(Window window, std::uint32_t first, std::uint32_t second, Msg& out) {
  PumpBackend();
  std::lock_guard<std::mutex> lock(State().mutex);
  auto& queue = State().queue;
  // The oldest match is taken even from behind other messages, whose order stays as it was. A
  // pending repaint is a flag, not a queue entry, so it is not found here.
  const auto it = std::find_if(queue.begin(), queue.end(), [&](const Msg& m) {
    return m.window == window && (m.message == first || m.message == second);
  });
  if (it == queue.end()) return false;
  out = *it;
  queue.erase(it);
  return true;
}

void FlushInputMessages() {
  // Pumping first means input still held by the backend is dropped as well.
  PumpBackend();
  std::lock_guard<std::mutex> lock(State().mutex);
  std::erase_if(State().queue, [](const Msg& m) { return IsInputMessage(m.message); });
}

int ShowCursor(bool show) {
  // Hides and shows must balance: two hides give -1 and -2, and one show only gets back to -1,
  // still hidden.
  int count = (State().cursor_count += show ? 1 : -1);
  Impl()->ShowSystemCursor(count >= 0);
  return count;
}

bool IsAltDown() { return Impl()->AltDown(); }

void ResetWindowing() {
  std::lock_guard<std::mutex> lock(State().mutex);
  // Destroyed windows have a null native and are skipped, so no native window is freed twice.
  // Procedures get no WM_DESTROY, old handles dangle afterwards, and the chosen backend is kept.
  for (auto& w : State().windows)
    if (w->alive && w->native) Impl()->DestroyNative(w->native);
  State().windows.clear();
  State().classes.clear();
  State().queue.clear();
  State().cursor_count = 0;
}

namespace detail {
void* NativeOf(Window window) { return IsWindow(window) ? window->native : nullptr; }
WindowBackend* CurrentWindowBackend() { return Impl(); }
}  // namespace detail

}  // namespace plat
