// The services a window backend provides to the platform layer (internal).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/dialog.h"
#include "platform/display.h"
#include "platform/msgbox.h"
#include "platform/window.h"

namespace plat::detail {

// A backend event already in message form; the window layer addresses it.
struct BackendEvent {
  std::uint32_t message = 0;
  WParam wParam = 0;
  LParam lParam = 0;
};

class WindowBackend {
 public:
  virtual ~WindowBackend() = default;
  // Makes the native window; returns an opaque handle, null on failure.
  virtual void* CreateNative(const std::string& title, int x, int y, int width, int height) = 0;
  virtual void DestroyNative(void* native) = 0;
  virtual void ShowNative(void* native) = 0;
  // Appends the waiting native events as messages.
  virtual void Pump(void* native, std::vector<BackendEvent>& out) = 0;
  // Waits at most timeout_ms for a native event.
  virtual void WaitForEvents(std::uint32_t timeout_ms) = 0;
  virtual int ShowBox(void* native, const BoxRequest& request) = 0;
  virtual void ShowSystemCursor(bool show) = 0;
  virtual bool AltDown() = 0;
  virtual void Beep() = 0;
  // Shows a frame of 16 or 32 bits, scaled to the window.
  virtual bool PresentFrame(void* native, const FrameBuffer& frame) = 0;
  // Full screen on the desktop (the picture scaled), or back to the window.
  virtual void SetFullscreen(void* native, bool on) = 0;
  virtual void Minimize(void* native, bool minimise) = 0;
  // Runs a modal dialog in a window of its own; the id of the button pressed.
  virtual int ShowDialog(void* owner_native, Dialog& dialog) = 0;
};

WindowBackend* SdlWindowBackend();
WindowBackend* CurrentWindowBackend();
void* NativeOf(Window window);
WindowBackend* NullWindowBackend();
// The SDL backend's dialog window (Dear ImGui over an SDL renderer).
int SdlRunDialog(Dialog& dialog);

}  // namespace plat::detail
