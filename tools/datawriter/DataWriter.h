// Writing packed data files: a 28-byte header ("Trevok", version 2.3, the item
// count), an index of 16-byte entries {offset, size, type, compressed size}
// and one zlib stream per item, in index order. Compression uses a fixed level,
// so the same items always give the same bytes. Also the item contents the
// game's loaders read (index tables, texts, pictures, sounds, sequences,
// meshes) in their smallest valid forms.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/bytes.h"

namespace datawriter {

using Bytes = std::vector<std::uint8_t>;

// zlib's default: level 9 took five times as long on the rendered views for 3%
// smaller streams.
constexpr int kCompressionLevel = 6;

struct Item {
  std::int32_t type = 0;  // data type 0-17
  Bytes bytes;            // empty: an index entry of size 0 that never loads
};

// An item ready for its file: its zlib stream and sizes.
struct PackedItem {
  std::int32_t type = 0;
  std::uint32_t size = 0;  // 0: an entry that never loads
  Bytes stream;
};
PackedItem Pack(const Item& item);

// The whole file. Items without bytes get an all-zero entry.
Bytes BuildDataFile(const std::vector<Item>& items);
Bytes BuildDataFile(const std::vector<PackedItem>& items);
// The zlib stream of one item (window bits 15, the fixed level).
Bytes Compress(const Bytes& bytes);
bool WriteFile(const std::string& path, const Bytes& bytes);
[[nodiscard]] bool ReadFile(const std::string& path, Bytes* bytes);

// An index table: {key, item} entries sorted by unsigned key.
Bytes IndexTable(std::vector<std::pair<std::uint32_t, std::uint16_t>> entries);
// A NUL-terminated UTF-16LE text.
Bytes WideText(std::u16string_view text);

// A picture as palette indices (rows top to bottom) with the entries'
// colours (0xRRGGBB) and opacities, from which the picture writers make
// items of every bitmap kind.
struct IndexedPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> indices;
  std::vector<std::uint32_t> colours;
  std::vector<std::uint8_t> alphas;
};
// Every pixel of one entry: entry 0 transparent black, entry 1 the colour.
IndexedPicture PlainPicture(int width, int height, std::uint32_t rgb);
// A pattern that shows orientation and every entry: a transparent (index 0)
// notch at the top-left corner, diagonal bands of the other entries, and
// entries of falling opacity.
IndexedPicture PatternPicture(int width, int height);
// A Windows BMP file of 8 bits (with its colour table) or 24 bits per pixel,
// rows padded to 4 bytes, bottom-up unless top_down (a negative height).
Bytes BmpPicture(const IndexedPicture& picture, int bits, bool top_down = false);
// A Windows BMP file, 24 bits per pixel, bottom-up rows padded to 4 bytes,
// every pixel of one colour (0xRRGGBB).
Bytes Bmp24(int width, int height, std::uint32_t rgb);
// An 8-bit image with palette: 16-byte bitmap header (flags bit 0 opaque,
// bit 1 translucent; the translucent entry count), palette entries of 8
// bytes {B, G, R, 0, u32 alpha}, top-down rows padded to 4. With the
// translucent flag, entries 1 to count - 1 are stored premultiplied by
// their alpha, which is how the blitters blend them.
Bytes UapPicture(const IndexedPicture& picture, std::uint32_t flags = 0, std::uint16_t translucent_count = 0,
                 int x_offset = 0, int y_offset = 0);
// An 8-bit image with palette: 16-byte bitmap header, palette entries of 8
// bytes {B, G, R, 0, u32 alpha}, top-down rows padded to 4. Entry 0 is
// transparent (alpha 0), entry 1 the colour (alpha 255); every pixel uses 1.
Bytes Uap(int width, int height, std::uint32_t rgb, int x_offset = 0, int y_offset = 0);
// A RIFF/WAVE of 16-bit mono PCM silence at 22050 Hz lasting ticks / 60 s.
Bytes WaveSilence(int ticks);
// A chunky sequence: a 2D grouping ending after end_ticks (0: never) with
// end mode 0 discard, 1 remove, 2 hold or 3 loop, and one 2D bitmap child
// showing the picture bitmap_id (0: no child).
Bytes ChunkySequence(std::uint32_t bitmap_id, std::uint32_t end_ticks = 0, std::uint32_t end_mode = 2);
// An HMD model block holding one flat untextured triangle.
Bytes HmdTriangle(std::uint32_t rgb);

}  // namespace datawriter
