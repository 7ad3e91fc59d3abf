// Basic Windows-shaped value types used across the platform layer.
#pragma once
#include <cstdint>

namespace plat {

using WParam = std::uintptr_t;  // unsigned, pointer-sized
using LParam = std::intptr_t;   // signed, pointer-sized
using LResult = std::intptr_t;

struct Rect {
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;
};
struct Point {
  std::int32_t x = 0, y = 0;
};

constexpr std::uint16_t LoWord(LParam v) { return static_cast<std::uint16_t>(v & 0xFFFF); }
constexpr std::uint16_t HiWord(LParam v) { return static_cast<std::uint16_t>((v >> 16) & 0xFFFF); }
constexpr LParam MakeLParam(std::uint16_t lo, std::uint16_t hi) {
  return static_cast<LParam>(static_cast<std::uint32_t>(lo) | (static_cast<std::uint32_t>(hi) << 16));
}

}  // namespace plat
