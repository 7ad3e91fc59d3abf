// The SDL2 backend: the native window, its events in Windows message form,
// message boxes and presenting frames.
#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/backend.h"
#include "platform/display.h"
#include "platform/files.h"
#include "platform/frame_scaler.h"
#include "platform/keys.h"
#include "platform/wstr.h"
#include "platform/log.h"

namespace plat {

namespace {

std::uint32_t VirtualKeyOf(SDL_Keycode key) {
  if (key >= SDLK_a && key <= SDLK_z) return VK_A + (key - SDLK_a);
  if (key >= SDLK_0 && key <= SDLK_9) return VK_0 + (key - SDLK_0);
  if (key >= SDLK_F1 && key <= SDLK_F12) return VK_F1 + (key - SDLK_F1);
  if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return VK_NUMPAD0 + 1 + (key - SDLK_KP_1);
  switch (key) {
    case SDLK_BACKSPACE:
      return VK_BACK;
    case SDLK_TAB:
      return VK_TAB;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return VK_RETURN;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
      return VK_SHIFT;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
      return VK_CONTROL;
    case SDLK_LALT:
    case SDLK_RALT:
      return VK_MENU;
    case SDLK_PAUSE:
      return VK_PAUSE;
    case SDLK_CAPSLOCK:
      return VK_CAPITAL;
    case SDLK_ESCAPE:
      return VK_ESCAPE;
    case SDLK_SPACE:
      return VK_SPACE;
    case SDLK_PAGEUP:
      return VK_PRIOR;
    case SDLK_PAGEDOWN:
      return VK_NEXT;
    case SDLK_END:
      return VK_END;
    case SDLK_HOME:
      return VK_HOME;
    case SDLK_LEFT:
      return VK_LEFT;
    case SDLK_UP:
      return VK_UP;
    case SDLK_RIGHT:
      return VK_RIGHT;
    case SDLK_DOWN:
      return VK_DOWN;
    case SDLK_INSERT:
      return VK_INSERT;
    case SDLK_DELETE:
      return VK_DELETE;
    case SDLK_KP_0:
      return VK_NUMPAD0;
    case SDLK_KP_MULTIPLY:
      return VK_MULTIPLY;
    case SDLK_KP_PLUS:
      return VK_ADD;
    case SDLK_KP_MINUS:
      return VK_SUBTRACT;
    case SDLK_KP_PERIOD:
      return VK_DECIMAL;
    case SDLK_KP_DIVIDE:
      return VK_DIVIDE;
    case SDLK_NUMLOCKCLEAR:
      return VK_NUMLOCK;
    case SDLK_SCROLLLOCK:
      return VK_SCROLL;
    case SDLK_SEMICOLON:
      return VK_OEM_1;
    case SDLK_EQUALS:
      return VK_OEM_PLUS;
    case SDLK_COMMA:
      return VK_OEM_COMMA;
    case SDLK_MINUS:
      return VK_OEM_MINUS;
    case SDLK_PERIOD:
      return VK_OEM_PERIOD;
    case SDLK_SLASH:
      return VK_OEM_2;
    case SDLK_BACKQUOTE:
      return VK_OEM_3;
    case SDLK_LEFTBRACKET:
      return VK_OEM_4;
    case SDLK_BACKSLASH:
      return VK_OEM_5;
    case SDLK_RIGHTBRACKET:
      return VK_OEM_6;
    case SDLK_QUOTE:
      return VK_OEM_7;
    default:
      return 0;
  }
}

// The digit row by its place: its virtual keys are 0x30-0x39 whatever the
// layout puts on it (AZERTY's "&", "-", "_" ...), as on Windows.
std::uint32_t VirtualKeyOfDigitRow(SDL_Scancode place) {
  if (place >= SDL_SCANCODE_1 && place <= SDL_SCANCODE_9) return VK_0 + 1 + (place - SDL_SCANCODE_1);
  if (place == SDL_SCANCODE_0) return VK_0;
  return 0;
}

// A letter key whose layout gives no Latin letter (Cyrillic, Greek ...) is
// still the virtual key of its place, as on Windows.
std::uint32_t VirtualKeyOfLetterPlace(SDL_Scancode place) {
  if (place >= SDL_SCANCODE_A && place <= SDL_SCANCODE_Z) return VK_A + (place - SDL_SCANCODE_A);
  return 0;
}

// The first free "screenshot_NNN.png" of the home folder.
std::string NextScreenshotPath() {
  char name[32];
  for (int i = 0; i < 1000; ++i) {
    std::snprintf(name, sizeof name, "screenshot_%03d.png", i);
    const std::string path = HomeFolder() + name;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
      std::fclose(f);
      continue;
    }
    return path;
  }
  return HomeFolder() + "screenshot_999.png";
}

LParam ClientPoint(int x, int y) {
  return MakeLParam(static_cast<std::uint16_t>(std::clamp(x, 0, 0xFFFF)),
                    static_cast<std::uint16_t>(std::clamp(y, 0, 0xFFFF)));
}

// Appends typed text as 16-bit character messages, a character beyond
// 0xFFFF as its surrogate pair; malformed sequences are dropped.
void AppendText(const char* utf8, std::vector<detail::BackendEvent>& out) {
  const std::string_view text(utf8);
  for (std::size_t i = 0; i < text.size();) {
    const char32_t c = DecodeUtf8(text, &i);
    if (c < 0x10000) {
      if (c < 0xD800 || c >= 0xE000) out.push_back({WM_CHAR, c, 1});
    } else if (c <= 0x10FFFF) {
      out.push_back({WM_CHAR, 0xD800 + ((c - 0x10000) >> 10), 1});
      out.push_back({WM_CHAR, 0xDC00 + ((c - 0x10000) & 0x3FF), 1});
    }
  }
}

class SdlBackend final : public detail::WindowBackend {
 public:
  void* CreateNative(const std::string& title, int x, int y, int width, int height) override {
    if (!Start()) return nullptr;
    SDL_Window* w = SDL_CreateWindow(title.c_str(), x, y, width, height, SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS);
    if (!w) LOG_Warning("window: %s", SDL_GetError());
    return w;
  }

  void DestroyNative(void* native) override {
    if (native == shown_window_) {
      shown_window_ = nullptr;
      scaler_.Forget();
    }
    if (native) SDL_DestroyWindow(static_cast<SDL_Window*>(native));
  }

  void ShowNative(void* native) override {
    if (!native) return;
    SDL_ShowWindow(static_cast<SDL_Window*>(native));
    SDL_StartTextInput();
  }

  void Pump(void* native, std::vector<detail::BackendEvent>& out) override {
    if (!started_) return;
    SDL_Event e;
    while (SDL_PollEvent(&e)) Translate(native, e, out);
  }

  void WaitForEvents(std::uint32_t timeout_ms) override {
    if (!started_) {
      SDL_Delay(timeout_ms);
      return;
    }
    // Leaves the event queued: Pump takes it.
    SDL_WaitEventTimeout(nullptr, static_cast<int>(timeout_ms));
  }

  int ShowBox(void* native, const BoxRequest& request) override {
    std::vector<SDL_MessageBoxButtonData> buttons;
    std::vector<std::string> labels;
    labels.reserve(request.buttons.size());
    // SDL's buttons hold one line: a button's first line is its label, and
    // the lines after it (the error box's explanations) go under the message.
    std::string message = request.text;
    bool explained = false;
    for (const auto& b : request.buttons) {
      const std::string text = Label(b.text);
      const std::size_t lf = text.find('\n');
      labels.push_back(text.substr(0, lf));
      if (lf == std::string::npos) continue;
      message += explained ? "\n" : "\n\n";
      message += labels.back() + ": " + text.substr(lf + 1);
      explained = true;
    }
    for (std::size_t i = 0; i < request.buttons.size(); ++i) {
      const auto& b = request.buttons[i];
      SDL_MessageBoxButtonData d{};
      d.buttonid = b.id;
      d.text = labels[i].c_str();
      if (b.id == request.default_id) d.flags = SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
      buttons.push_back(d);
    }
    SDL_MessageBoxData data{};
    // The buttons in the order given (Abort on the left of the error box).
    data.flags = SDL_MESSAGEBOX_ERROR | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
    data.window = static_cast<SDL_Window*>(native);
    data.title = request.title.c_str();
    data.message = message.c_str();
    data.numbuttons = static_cast<int>(buttons.size());
    data.buttons = buttons.data();
    int answer = request.default_id;
    // SDL's own box needs core X fonts a server may lack: the box is then a
    // dialog of the dialog kit, with the same text and buttons.
    if (SDL_ShowMessageBox(&data, &answer) != 0) answer = ShowBoxAsDialog(request, message, labels);
    if (answer < 0) answer = request.default_id;
    return answer;
  }

  static int ShowBoxAsDialog(const BoxRequest& request, const std::string& message,
                             const std::vector<std::string>& labels) {
    constexpr int kBoxWidth = 520, kLineHeight = 18, kLinesAboveText = 4, kCharsPerLine = 70;
    Dialog dialog;
    dialog.title = request.title;
    dialog.width = kBoxWidth;
    int lines = kLinesAboveText;
    for (std::size_t at = 0; at <= message.size();) {
      const std::size_t lf = std::min(message.find('\n', at), message.size());
      lines += 1 + static_cast<int>((lf - at) / kCharsPerLine);
      at = lf + 1;
    }
    dialog.height = lines * kLineHeight;
    dialog.default_id = request.default_id;
    dialog.controls.push_back(DialogControl::Of(0, DialogControlKind::Label, message));
    for (std::size_t i = 0; i < request.buttons.size(); ++i)
      dialog.controls.push_back(DialogControl::Of(request.buttons[i].id, DialogControlKind::Button, labels[i]));
    return detail::SdlRunDialog(dialog);
  }

  void ShowSystemCursor(bool show) override {
    if (started_) SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
  }

  bool AltDown() override { return started_ && (SDL_GetModState() & KMOD_ALT) != 0; }

  void Beep() override { std::fputc('\a', stderr); }

  bool PresentFrame(void* native, const FrameBuffer& frame) override {
    auto* window = static_cast<SDL_Window*>(native);
    if (!window || !frame.pixels) return false;
    const int bits = static_cast<int>(frame.format.bitCount);
    if (bits != 16 && bits != 32) return false;
    const Uint32 format = SDL_MasksToPixelFormatEnum(bits, frame.format.rMask, frame.format.gMask, frame.format.bMask,
                                                     0);
    if (format == SDL_PIXELFORMAT_UNKNOWN) return false;
    SDL_Surface* target = SDL_GetWindowSurface(window);
    if (!target) return false;
    shown_window_ = window;
    if (target->format->BytesPerPixel == 4) {
      // Only what changed since the last frame is converted, scaled and sent.
      if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) return false;
      const ScaleTarget to{
          target->pixels,       target->w, target->h, target->pitch, target->format->Rmask, target->format->Gmask,
          target->format->Bmask};
      if (FrameScaler::Takes(frame, to)) {
        const std::vector<Rect>& changed = scaler_.Update(frame, to);
        if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
        if (changed.empty()) return true;
        rects_.clear();
        for (const Rect& r : changed) rects_.push_back(SDL_Rect{r.left, r.top, r.right - r.left, r.bottom - r.top});
        return SDL_UpdateWindowSurfaceRects(window, rects_.data(), static_cast<int>(rects_.size())) == 0;
      }
      if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
    }
    scaler_.Forget();
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(frame.pixels, frame.width, frame.height, bits, frame.pitch,
                                                             format);
    if (!source) return false;
    bool ok = (target->w == frame.width && target->h == frame.height)
                  ? SDL_BlitSurface(source, nullptr, target, nullptr) == 0
                  : SDL_BlitScaled(source, nullptr, target, nullptr) == 0;
    SDL_FreeSurface(source);
    return ok && SDL_UpdateWindowSurface(window) == 0;
  }

  // Full screen is the borderless window over the whole desktop at its origin
  // (the picture scaled), which needs nothing of a window manager.
  void SetFullscreen(void* native, bool on) override {
    auto* window = static_cast<SDL_Window*>(native);
    if (!window) return;
    if (on) {
      SDL_GetWindowSize(window, &windowed_w_, &windowed_h_);
      SDL_DisplayMode desktop;
      if (SDL_GetDesktopDisplayMode(SDL_GetWindowDisplayIndex(window), &desktop) != 0) return;
      SDL_SetWindowPosition(window, 0, 0);
      SDL_SetWindowSize(window, desktop.w, desktop.h);
    } else if (windowed_w_ > 0 && windowed_h_ > 0) {
      SDL_SetWindowSize(window, windowed_w_, windowed_h_);
    }
  }

  int ShowDialog(void*, Dialog& dialog) override { return Start() ? detail::SdlRunDialog(dialog) : dialog.default_id; }

  void Minimize(void* native, bool minimise) override {
    if (!native) return;
    if (minimise) SDL_MinimizeWindow(static_cast<SDL_Window*>(native));
    else SDL_RestoreWindow(static_cast<SDL_Window*>(native));
  }

  ~SdlBackend() override {
    if (started_) SDL_Quit();
  }

 private:
  FrameScaler scaler_;
  std::vector<SDL_Rect> rects_;
  SDL_Window* shown_window_ = nullptr;  // the window a frame was last shown in
  bool no_display_ = false;             // said once: no display to open a window on

  // A button label without its mnemonic marks ("&&" stands for "&").
  static std::string Label(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '&' && i + 1 < text.size()) ++i;
      out += text[i];
    }
    return out;
  }

  bool Start() {
    if (started_) return true;
    if (no_display_) return false;
    // The stop signals are the platform's own.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The frame is drawn in memory and copied to the window as it is. A window
    // surface through a renderer would make SDL remake the native window at the
    // first frame (with OpenGL), losing whatever was sent to the first one: a
    // close request in the first moments, say.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // The click that brings the window back acts, as on Windows: SDL would
    // drop a press that comes with the focus.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
      LOG_Warning("video: %s", SDL_GetError());
      return false;
    }
    // Without a display SDL falls back to a window nobody sees; only a test
    // that names its driver (SDL_VIDEODRIVER) asks for one.
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    const char* driver = SDL_GetCurrentVideoDriver();
    if ((!asked || !*asked) && driver && IsWindowlessDriver(driver)) {
      const char* display = std::getenv("DISPLAY");
      if (display && *display)
        LOG_Error("no display could be opened: DISPLAY=%s names no X server that answers.", display);
      else LOG_Error("no display could be opened: DISPLAY is not set.");
      SDL_Quit();
      no_display_ = true;
      return false;
    }
    if (driver && std::strcmp(driver, "x11") == 0) EndWhenDisplayIsLost();
    started_ = true;
    return true;
  }

  // Xlib ends the process with exit() when its server goes away, from inside
  // a call; exit's handlers then call into Xlib again and the program never
  // ends. It ends at once instead, saying why. (The handler's argument is the
  // Display, unused; the library is SDL's, loaded already.)
  static int OnDisplayLost(void*) {
    LOG_Error("the display was lost (its X server went away or closed the connection); the game ends.");
    std::_Exit(1);
  }

  static void EndWhenDisplayIsLost() {
    void* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (!x11) return;
    using Handler = int (*)(void*);
    using SetHandler = Handler (*)(Handler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(x11, "XSetIOErrorHandler"))) set(OnDisplayLost);
    dlclose(x11);
  }

  static bool IsWindowlessDriver(const char* driver) {
    return std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0 ||
           std::strcmp(driver, "evdev") == 0;
  }

  void Translate(void* native, const SDL_Event& e, std::vector<detail::BackendEvent>& out) {
    switch (e.type) {
      case SDL_QUIT:
        // One close request per close: the window's own close event is not mapped.
        out.push_back({WM_SYSCOMMAND, SC_CLOSE, 0});
        break;
      case SDL_WINDOWEVENT:
        if (native && e.window.windowID != SDL_GetWindowID(static_cast<SDL_Window*>(native))) break;
        switch (e.window.event) {
          case SDL_WINDOWEVENT_FOCUS_GAINED:
            out.push_back({WM_ACTIVATEAPP, 1, 0});
            break;
          case SDL_WINDOWEVENT_FOCUS_LOST:
            out.push_back({WM_ACTIVATEAPP, 0, 0});
            break;
          case SDL_WINDOWEVENT_EXPOSED:
            // The window's picture is shown again as it stands.
            if (shown_window_ && native) SDL_UpdateWindowSurface(shown_window_);
            out.push_back({WM_PAINT, 0, 0});
            break;
          case SDL_WINDOWEVENT_MOVED:
            out.push_back({WM_MOVE, 0, ClientPoint(e.window.data1, e.window.data2)});
            break;
          case SDL_WINDOWEVENT_SIZE_CHANGED:
            out.push_back({WM_SIZE, 0, ClientPoint(e.window.data1, e.window.data2)});
            break;
          default:
            break;
        }
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        if (e.key.keysym.scancode == SDL_SCANCODE_PRINTSCREEN) {
          // The key writes the next frame shown to a numbered PNG in the home folder.
          if (e.type == SDL_KEYDOWN && !e.key.repeat) RequestFrameCapture(NextScreenshotPath());
          break;
        }
        std::uint32_t vk = VirtualKeyOfDigitRow(e.key.keysym.scancode);
        if (vk == 0) vk = VirtualKeyOf(e.key.keysym.sym);
        if (vk == 0) vk = VirtualKeyOfLetterPlace(e.key.keysym.scancode);
        if (vk == 0) vk = 0xFF;  // a key without a virtual-key number
        bool down = e.type == SDL_KEYDOWN;
        bool alt = (e.key.keysym.mod & KMOD_ALT) != 0;
        bool system = alt || vk == VK_MENU || vk == VK_F10;
        LParam lp = 1 | (static_cast<LParam>(e.key.keysym.scancode & 0xFF) << 16);
        if (alt) lp |= 1 << 29;
        if (!down || e.key.repeat) lp |= 1 << 30;
        if (!down) lp |= static_cast<LParam>(1) << 31;
        std::uint32_t message = system ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
        out.push_back({message, vk, lp});
        break;
      }
      case SDL_TEXTINPUT:
        // Text typed with the left Alt held is a system key's, and no character
        // on Windows; the right Alt is AltGr on many layouts and types characters.
        if (!(SDL_GetModState() & KMOD_LALT)) AppendText(e.text.text, out);
        break;
      case SDL_MOUSEMOTION:
        out.push_back({WM_MOUSEMOVE, 0, ClientPoint(e.motion.x, e.motion.y)});
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        bool down = e.type == SDL_MOUSEBUTTONDOWN;
        std::uint32_t message = 0;
        if (e.button.button == SDL_BUTTON_LEFT) message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
        if (e.button.button == SDL_BUTTON_RIGHT) message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
        if (e.button.button == SDL_BUTTON_MIDDLE) message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
        if (message) out.push_back({message, 0, ClientPoint(e.button.x, e.button.y)});
        break;
      }
      default:
        break;
    }
  }

  bool started_ = false;
  int windowed_w_ = 0, windowed_h_ = 0;
};

}  // namespace

detail::WindowBackend* detail::SdlWindowBackend() {
  static SdlBackend backend;
  return &backend;
}

}  // namespace plat
