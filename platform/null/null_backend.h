// The windowless backend's controls for tests.
#pragma once
#include <cstdint>

#include "platform/types.h"

namespace plat {
// While set, creating a native window fails.
void NullBackendFailCreate(bool fail);
// Frames presented since the start.
int NullBackendPresentCount();
// The native window's state as the display last set it.
bool NullBackendFullscreen();
bool NullBackendMinimized();
// An event of the native window, as the backend reports it, for the next pump.
void NullBackendQueueEvent(std::uint32_t message, WParam wParam, LParam lParam);
}  // namespace plat
