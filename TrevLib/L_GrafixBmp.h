// Windows BMP headers as the graphics module reads them from untrusted items.
#pragma once
#include <cstdint>

struct LI_GRAFIX_BmpInfo {
  std::int32_t width = 0;
  std::int32_t height = 0;  // negative: rows top-down
  std::uint16_t bits = 0;
  std::uint32_t compression = 0;
  std::uint32_t pixel_offset = 0;
  std::uint32_t file_size = 0;
  std::uint32_t info_size = 0;
  std::uint32_t colours_used = 0;
};
// Reads a BMP's headers; false when the block is not a BMP (short, wrong
// signature or reserved words, file size, pixel offset or info header past
// the block, info header below 40 bytes).
[[nodiscard]] bool LI_GRAFIX_ReadBmpInfo(const void* data, std::uint32_t size, LI_GRAFIX_BmpInfo* info);
// Whether the sizes are sane and the rows (tight pitch, from the pixel
// offset) lie within size bytes.
bool LI_GRAFIX_BmpRowsFit(const LI_GRAFIX_BmpInfo& info, std::uint32_t size);
// Reads a bitmap object's or UAP image's header; false when size is short of it.
struct LE_GRAFIX_ObjectHeaderRecord;
[[nodiscard]] bool LI_GRAFIX_ReadObjectHeader(const void* data, std::uint32_t size,
                                              LE_GRAFIX_ObjectHeaderRecord* header);
