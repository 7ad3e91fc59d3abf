// Types shared by every engine module.
#pragma once
#include <cstdint>

// One data item: data-file group in the high 16 bits, item in the low 16.
using LE_DATA_DataId = std::uint32_t;
constexpr LE_DATA_DataId LED_EI = 0;  // no item

constexpr LE_DATA_DataId LE_DATA_IdFromGroupItem(std::uint32_t group, std::uint32_t item) {
  return (group << 16) | (item & 0xFFFF);
}
constexpr std::uint32_t LE_DATA_GroupOf(LE_DATA_DataId id) { return id >> 16; }
constexpr std::uint32_t LE_DATA_ItemOf(LE_DATA_DataId id) { return id & 0xFFFF; }
