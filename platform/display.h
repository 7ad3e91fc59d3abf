// The software display: a 16-bit (5-6-5) frame in memory that the window shows.
#pragma once
#include <cstdint>
#include <string>

#include "platform/window.h"

namespace plat {

struct FrameBuffer {
  std::uint16_t* pixels = nullptr;  // RGB 5-6-5
  int width = 0;
  int height = 0;
  int pitch = 0;  // bytes per row
};

// Opens the display of a window at the given size; false on failure.
bool DisplayOpen(Window window, int width, int height, FrameBuffer& out);
// Shows the frame in the window (scaled to the window's size).
bool DisplayPresent(Window window, const FrameBuffer& frame);
void DisplayClose(Window window);
// Writes a frame as a 24-bit BMP file (native path); false on failure.
bool SaveFrameBmp(const FrameBuffer& frame, const std::string& native_path);

}  // namespace plat
