// A backend without a window, sound or user: boxes answer with their default.
#include <atomic>
#include <mutex>
#include <vector>

#include "platform/backend.h"
#include "platform/null/null_backend.h"

namespace plat {

namespace {
// These variables sit outside the class so that the free control functions below reach the same
// state the backend methods use. Being atomic, each can be set on one thread and read on another
// without the mutex.
std::atomic<bool> fail_create{false};
std::atomic<int> present_count{0};
std::atomic<bool> full_screen{false};
std::atomic<bool> minimised{false};
// Guards pending_events, which both queueing and pumping change.
std::mutex events_mutex;
std::vector<detail::BackendEvent> pending_events;

class NullBackend final : public detail::WindowBackend {
 public:
  void* CreateNative(const std::string&, int, int, int, int) override {
    if (fail_create) return nullptr;
    // The token's address only serves as a non-null handle, and every window gets the same one.
    return &token_;
  }
  void DestroyNative(void*) override {}
  void ShowNative(void*) override {}
  // Appends to out, keeping what it already holds, in the order queued. Clearing under the same
  // lock delivers each event once and loses none queued meanwhile.
  void Pump(void*, std::vector<detail::BackendEvent>& out) override {
    std::lock_guard<std::mutex> lock(events_mutex);
    out.insert(out.end(), pending_events.begin(), pending_events.end());
    pending_events.clear();
  }
  // Returns at once, so a loop around it does not sleep here.
  void WaitForEvents(std::uint32_t) override {}
  int ShowBox(void*, const BoxRequest& request) override { return request.default_id; }
  void ShowSystemCursor(bool) override {}
  bool AltDown() override { return false; }
  void Beep() override {}
  bool PresentFrame(void*, const FrameBuffer&) override {
    ++present_count;
    return true;
  }
  void SetFullscreen(void*, bool on) override { full_screen = on; }
  void Minimize(void*, bool minimise) override { minimised = minimise; }
  int ShowDialog(void*, Dialog& dialog) override { return dialog.default_id; }

 private:
  int token_ = 0;
};
}  // namespace

void NullBackendFailCreate(bool fail) { fail_create = fail; }
int NullBackendPresentCount() { return present_count; }
bool NullBackendFullscreen() { return full_screen; }
bool NullBackendMinimized() { return minimised; }

void NullBackendQueueEvent(std::uint32_t message, WParam wParam, LParam lParam) {
  std::lock_guard<std::mutex> lock(events_mutex);
  pending_events.push_back({message, wParam, lParam});
}

detail::WindowBackend* detail::NullWindowBackend() {
  // Built on the first call and kept until the program ends; callers must not delete it.
  static NullBackend backend;
  return &backend;
}

}  // namespace plat
