// Showing a frame of the display in a window of any size: the frame keeps
// its shape, centred with black bars beside or above it, and the parts of it
// that changed since the last time are converted to the window's 32-bit
// pixels and scaled into it, once each: by whole pixels at a whole multiple
// of its size, else filtered (bilinear).
#pragma once
#include <cstdint>
#include <vector>

#include "platform/display.h"

namespace plat {

// Where the frame is shown: 32-bit pixels of these channel masks.
struct ScaleTarget {
  void* pixels = nullptr;
  int width = 0;
  int height = 0;
  int pitch = 0;
  std::uint32_t rMask = 0xFF0000, gMask = 0xFF00, bMask = 0xFF;
};

// Where a frame of frame_w x frame_h shows in a target of target_w x
// target_h: the largest area of the frame's shape, centred.
Rect ShownArea(int frame_w, int frame_h, int target_w, int target_h);

class FrameScaler {
 public:
  // True for the frames (16 or 32 bits of RGB) and targets this scaler takes.
  static bool Takes(const FrameBuffer& frame, const ScaleTarget& target);
  // Brings the target up to date with the frame and returns the target
  // rectangles it changed: none when the frame is the one shown last, all of
  // it when the frame's or the target's size, format or memory differ.
  const std::vector<Rect>& Update(const FrameBuffer& frame, const ScaleTarget& target);
  // The next update draws the whole frame.
  void Forget() { shown_.clear(); }

 private:
  void Reshape(const FrameBuffer& frame, const ScaleTarget& target);
  // Rows (source coordinates) that differ from the frame shown, as bands.
  void FindChanges(const FrameBuffer& frame);
  void Draw(const FrameBuffer& frame, const ScaleTarget& target, const Rect& source);
  void DrawFiltered(const FrameBuffer& frame, const ScaleTarget& target, const Rect& source);
  // Frame row y's pixels from left to right as target pixels, into out.
  void ConvertRow(const FrameBuffer& frame, int y, int left, int right, std::uint32_t* out) const;
  void Bars(const ScaleTarget& target);

  FrameBuffer frame_;  // shape of the frame shown (its pixels are not kept)
  ScaleTarget target_;
  std::vector<std::uint8_t> shown_;     // the frame shown, tightly packed rows
  std::vector<std::uint32_t> lut16_;    // 16-bit pixel to target pixel
  std::vector<std::uint16_t> repeats_;  // target columns showing each frame column
  std::vector<std::int32_t> rows_;      // target row to frame row
  std::vector<std::uint32_t> row_;      // one target row being made
  Rect area_;                           // where the frame shows in the target
  bool filtered_ = false;               // not a whole multiple: bilinear
  // Filtered: the frame column (row) left of (above) each target column
  // (row) and the weight of the one after it, in 256ths.
  std::vector<std::int32_t> fx_, fy_;
  std::vector<std::uint16_t> wx_, wy_;
  std::vector<std::uint32_t> converted_;  // a frame row as target pixels
  std::vector<std::uint32_t> spread_[2];  // frame rows scaled across
  int spread_row_[2] = {-1, -1};          // which frame row each holds
  std::vector<Rect> changed_;             // frame rectangles
  std::vector<Rect> updated_;             // target rectangles
};

}  // namespace plat
