// The windowless backend's controls for tests.
#pragma once

namespace plat {
// While set, creating a native window fails.
void NullBackendFailCreate(bool fail);
// Frames presented since the start.
int NullBackendPresentCount();
}  // namespace plat
