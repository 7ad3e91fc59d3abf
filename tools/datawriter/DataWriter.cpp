/*
 * Packs items into a data file and makes the contents of simple items to put in it. Pack checks
 * and compresses one item, and BuildDataFile lays the header and index down first, then appends
 * each stream and fills in its index entry. The content makers return plain bytes that a caller
 * wraps in an Item; the picture writers all start from an IndexedPicture. The only state kept
 * between calls is one compressor for each thread. Bad arguments and compression failures throw
 * std::runtime_error, while ReadFile and WriteFile report failure by returning false.
 */
#include "tools/datawriter/DataWriter.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "tools/datawriter/Synth.h"

namespace datawriter {

namespace {
constexpr std::size_t kHeaderSize = 28;
constexpr std::size_t kEntrySize = 16;
// Offsets and sizes are stored in 32 bits, so this is the last value they can hold.
constexpr std::uint32_t kLargestFile = 0xFFFFFFFFu;

}  // namespace

namespace {

// One deflate state a thread, reset for each stream: a reset state makes the
// bytes a fresh one makes, without allocating and clearing its quarter
// megabyte again for every item (most items are small).
class Deflater {
 public:
  // The braces on stream_ zero it first, and deflateInit reads its null allocator fields as a
  // request for zlib's own. If this throws, the destructor does not run, so deflateEnd never sees
  // a stream that was not set up.
  Deflater() {
    if (deflateInit(&stream_, kCompressionLevel) != Z_OK) throw std::runtime_error("zlib does not start");
  }
  ~Deflater() { deflateEnd(&stream_); }
  // A copy would share zlib's internal state, and both destructors would then free it.
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;

  // Compresses in a single deflate call. The buffer gets deflateBound's worst-case size, so
  // Z_FINISH can end the stream at once, and any result but Z_STREAM_END is an error.
  Bytes Compress(const Bytes& bytes) {
    // avail_in is a 32-bit count, so a larger size would be cut by the cast below. The reset also
    // clears what an earlier call left behind, even one that failed.
    if (bytes.size() > 0xFFFFFFFFu || deflateReset(&stream_) != Z_OK)
      throw std::runtime_error("zlib compression failed");
    Bytes out(deflateBound(&stream_, static_cast<uLong>(bytes.size())));
    if (out.size() > 0xFFFFFFFFu) throw std::runtime_error("zlib compression failed");
    // zlib declares its input pointer without const but does not write through it.
    stream_.next_in = const_cast<Bytef*>(bytes.data());
    stream_.avail_in = static_cast<uInt>(bytes.size());
    stream_.next_out = out.data();
    stream_.avail_out = static_cast<uInt>(out.size());
    if (deflate(&stream_, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("zlib compression failed");
    // total_out starts from zero at each reset, so it is this stream's length alone.
    out.resize(stream_.total_out);
    return out;
  }

 private:
  z_stream stream_{};
};

}  // namespace

// Being thread_local, the compressor needs no lock when several threads pack items. It is made at
// a thread's first call and freed when the thread ends.
Bytes Compress(const Bytes& bytes) {
  thread_local Deflater deflater;
  return deflater.Compress(bytes);
}

// Empty bytes are not compressed, as even empty input gives a stream of a few bytes. Size 0 with
// an empty stream is what BuildDataFile turns into an all-zero entry.
PackedItem Pack(const Item& item) {
  if (item.type < 0 || item.type > 17) throw std::runtime_error("data type out of range");
  if (item.bytes.size() > kLargestFile) throw std::runtime_error("an item stays below 4 GB");
  PackedItem packed;
  packed.type = item.type;
  if (!item.bytes.empty()) {
    packed.size = static_cast<std::uint32_t>(item.bytes.size());
    packed.stream = Compress(item.bytes);
  }
  return packed;
}

Bytes BuildDataFile(const std::vector<Item>& items) {
  std::vector<PackedItem> packed;
  packed.reserve(items.size());
  for (const Item& item : items) packed.push_back(Pack(item));
  return BuildDataFile(packed);
}

// An item's place in the vector is its place in the index, so empty items have to stay in the list
// to keep the later ones at their numbers.
Bytes BuildDataFile(const std::vector<PackedItem>& items) {
  if (items.size() > 0xFFFF) throw std::runtime_error("a data file holds at most 65535 items");
  // Header and index are laid out as zeros first, so out.size() is the offset of the next stream.
  // With two items the first stream starts at 28 + 2 * 16 = 60; if it has 100 bytes, the second
  // starts at 160.
  Bytes out(kHeaderSize + items.size() * kEntrySize, 0);
  std::size_t total = out.size();
  for (const PackedItem& item : items) total += item.size == 0 ? 0 : item.stream.size();
  out.reserve(total);
  const char magic[] = "Trevok";
  std::copy(magic, magic + 7, out.begin());  // with its terminating zero
  out[8] = 2;                                // version 2.3
  out[10] = 3;
  plat::PutLE32(out.data() + 20, static_cast<std::uint32_t>(items.size()));
  for (std::size_t i = 0; i < items.size(); ++i) {
    const PackedItem& item = items[i];
    // The entry stays zero throughout, so the type of an empty item is not stored.
    if (item.size == 0) continue;
    // Tested before the offset is cast to 32 bits and before the stream is appended.
    if (out.size() + item.stream.size() > kLargestFile) throw std::runtime_error("a data file stays below 4 GB");
    const std::size_t entry = kHeaderSize + i * kEntrySize;
    plat::PutLE32(out.data() + entry, static_cast<std::uint32_t>(out.size()));
    plat::PutLE32(out.data() + entry + 4, item.size);
    plat::PutLE32(out.data() + entry + 8, static_cast<std::uint32_t>(item.type));
    plat::PutLE32(out.data() + entry + 12, static_cast<std::uint32_t>(item.stream.size()));
    out.insert(out.end(), item.stream.begin(), item.stream.end());
  }
  return out;
}

// If the file does not open, *bytes is left as it was. After a read error it holds what was read
// up to then.
bool ReadFile(const std::string& path, Bytes* bytes) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  bytes->clear();
  // Read in one piece where the size is known.
  if (std::fseek(f, 0, SEEK_END) == 0) {
    // The size only serves to reserve memory; the loop below reads to the end whatever ftell says,
    // including -1 for failure. The rewind is needed to read from the start, and it clears the
    // error flag too.
    const long size = std::ftell(f);
    if (size > 0) bytes->reserve(static_cast<std::size_t>(size));
    std::rewind(f);
  }
  std::uint8_t buffer[65536];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
    bytes->insert(bytes->end(), buffer, buffer + n);
  const bool ok = std::ferror(f) == 0;
  std::fclose(f);
  return ok;
}

// An existing file is emptied on opening, so a failure can leave a shortened file behind.
bool WriteFile(const std::string& path, const Bytes& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose comes first so that the file is closed even after a short write. Its result counts
  // because buffered bytes may only reach the disk, and fail, at this point.
  return std::fclose(f) == 0 && written;
}

// Each entry takes 6 bytes. Equal keys are all kept, ordered by item, since pairs compare by their
// second part next.
Bytes IndexTable(std::vector<std::pair<std::uint32_t, std::uint16_t>> entries) {
  std::sort(entries.begin(), entries.end());
  Bytes out;
  for (const auto& [key, item] : entries) {
    plat::AppendLE32(out, key);
    plat::AppendLE16(out, item);
  }
  return out;
}

Bytes WideText(std::u16string_view text) {
  Bytes out;
  for (char16_t c : text) plat::AppendLE16(out, c);
  plat::AppendLE16(out, 0);
  return out;
}

// The size limit matches the 16-bit width and height in UapPicture's header. Widening to size_t
// before multiplying matters, as 65535 * 65535 overflows an int.
IndexedPicture PlainPicture(int width, int height, std::uint32_t rgb) {
  if (width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF) throw std::runtime_error("bad picture size");
  IndexedPicture p{
      width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height, 1), {0, rgb}, {0, 255}};
  return p;
}

IndexedPicture PatternPicture(int width, int height) {
  IndexedPicture p = PlainPicture(width, height, 0);
  p.colours = {0x000000, 0xE02020, 0x20C040, 0x2040E0, 0xF0E020, 0xF0F0F0, 0x802080, 0x20A0A0};
  p.alphas = {0, 255, 255, 192, 128, 64, 255, 255};
  const int entries = static_cast<int>(p.colours.size()) - 1;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // The notch is a triangle, so a flipped or turned picture can be told apart. A width or
      // height below 4 gives no notch.
      const bool notch = x < width / 4 && y < height / 4 && x >= y;
      // Bands are 3 pixels wide and move 2 pixels left with each row. Outside the notch, x 10 and
      // y 4 give 18 / 3 = 6, hence entry 7; the 1 added keeps the bands off the transparent entry.
      p.indices[static_cast<std::size_t>(y) * width + x] = notch ? 0
                                                                 : static_cast<std::uint8_t>(1 + ((x + 2 * y) / 3) %
                                                                                                     entries);
    }
  return p;
}

// Expects width * height indices. Opacities are not used, so transparent entries come out in their
// plain colour.
Bytes BmpPicture(const IndexedPicture& picture, int bits, bool top_down) {
  if (picture.width <= 0 || picture.height <= 0) throw std::runtime_error("picture without pixels");
  if (bits != 8 && bits != 24) throw std::runtime_error("BMP pictures have 8 or 24 bits per pixel");
  const std::uint32_t width = static_cast<std::uint32_t>(picture.width);
  // Rounds a row up to a multiple of 4 bytes: 5 pixels at 24 bits take 15 bytes and are padded to
  // 16.
  const std::uint32_t pitch = (bits / 8 * width + 3) & ~3u;
  const std::uint32_t pixels = pitch * static_cast<std::uint32_t>(picture.height);
  const std::uint32_t colours = bits == 8 ? static_cast<std::uint32_t>(picture.colours.size()) : 0;
  // 54 is the 14-byte file header and the 40-byte info header; 8 colours at 8 bits put the pixels
  // at 54 + 32 = 86.
  const std::uint32_t offset = 54 + 4 * colours;
  Bytes out;
  out.push_back('B');
  out.push_back('M');
  plat::AppendLE32(out, offset + pixels);  // file size
  plat::AppendLE32(out, 0);
  plat::AppendLE32(out, offset);  // pixel data offset
  plat::AppendLE32(out, 40);      // info header
  plat::AppendLE32(out, width);
  plat::AppendLE32(out, static_cast<std::uint32_t>(top_down ? -picture.height : picture.height));
  plat::AppendLE16(out, 1);
  plat::AppendLE16(out, static_cast<std::uint32_t>(bits));
  plat::AppendLE32(out, 0);  // no compression
  plat::AppendLE32(out, pixels);
  plat::AppendLE32(out, 2835);  // 72 dpi
  plat::AppendLE32(out, 2835);
  plat::AppendLE32(out, colours);
  plat::AppendLE32(out, 0);
  for (std::uint32_t i = 0; i < colours; ++i) plat::AppendLE32(out, picture.colours[i]);  // blue, green, red, 0
  for (int row = 0; row < picture.height; ++row) {
    // The indices run from the top row down, so a bottom-up file takes the last row first.
    const int y = top_down ? row : picture.height - 1 - row;
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::uint8_t index = picture.indices[static_cast<std::size_t>(y) * width + x];
      if (bits == 8) {
        out.push_back(index);
        continue;
      }
      // at() throws std::out_of_range for an index without a colour; the 8-bit path copies indexes
      // as they are.
      const std::uint32_t rgb = picture.colours.at(index);
      out.push_back(static_cast<std::uint8_t>(rgb));
      out.push_back(static_cast<std::uint8_t>(rgb >> 8));
      out.push_back(static_cast<std::uint8_t>(rgb >> 16));
    }
    for (std::uint32_t pad = bits / 8 * width; pad < pitch; ++pad) out.push_back(0);
  }
  return out;
}

Bytes Bmp24(int width, int height, std::uint32_t rgb) { return BmpPicture(PlainPicture(width, height, rgb), 24); }

Bytes UapPicture(const IndexedPicture& picture, std::uint32_t flags, std::uint16_t translucent_count, int x_offset,
                 int y_offset) {
  if (picture.width <= 0 || picture.height <= 0 || picture.width > 0xFFFF || picture.height > 0xFFFF)
    throw std::runtime_error("bad picture size");
  Bytes out;
  plat::AppendLE16(out, static_cast<std::uint32_t>(picture.width));
  plat::AppendLE16(out, static_cast<std::uint32_t>(picture.height));
  // Negative offsets are kept as 16-bit two's complement: -1 becomes 0xFFFF.
  plat::AppendLE16(out, static_cast<std::uint32_t>(x_offset) & 0xFFFF);
  plat::AppendLE16(out, static_cast<std::uint32_t>(y_offset) & 0xFFFF);
  plat::AppendLE32(out, flags);
  plat::AppendLE16(out, static_cast<std::uint32_t>(picture.colours.size()));
  plat::AppendLE16(out, translucent_count);
  for (std::size_t i = 0; i < picture.colours.size(); ++i) {
    // Entries beyond the end of alphas count as opaque.
    const std::uint32_t alpha = i < picture.alphas.size() ? picture.alphas[i] : 255;
    std::uint32_t colour = picture.colours[i] & 0xFFFFFF;  // blue, green, red, 0
    // Blended entries are stored weighted by their alpha, as the blend adds them.
    if ((flags & 2) && i >= 1 && i < translucent_count) {
      std::uint32_t weighted = 0;
      // Each colour byte is scaled on its own and rounded down: 0x2040E0 at alpha 192 becomes
      // 0x1830A8. The alpha is still stored beside the weighted colour.
      for (int shift : {0, 8, 16}) weighted |= (((colour >> shift) & 0xFF) * alpha / 255) << shift;
      colour = weighted;
    }
    plat::AppendLE32(out, colour);
    plat::AppendLE32(out, alpha);
  }
  const int pitch = (picture.width + 3) & ~3;
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < pitch; ++x)
      out.push_back(x < picture.width ? picture.indices[static_cast<std::size_t>(y) * picture.width + x] : 0);
  return out;
}

Bytes Uap(int width, int height, std::uint32_t rgb, int x_offset, int y_offset) {
  return UapPicture(PlainPicture(width, height, rgb), 0, 0, x_offset, y_offset);
}

Bytes WaveSilence(int ticks) {
  const WaveLayout layout{22050, 16, 1};
  // Multiplying before dividing keeps the half sample in 22050 / 60 = 367.5: 3 ticks give 1102
  // samples. Zero or negative ticks count as one, so there are always some samples.
  const std::size_t samples = static_cast<std::size_t>(std::max(ticks, 1)) * layout.rate / 60;
  return WaveFile(layout, std::vector<double>(samples, 0.0));
}

// Writes the chunks by hand, the child first because the grouping's header needs its length.
// Values too large for their fields are masked here, not refused: end_mode 4 becomes 0.
Bytes ChunkySequence(std::uint32_t bitmap_id, std::uint32_t end_ticks, std::uint32_t end_mode) {
  constexpr std::uint32_t kGrouping = 0x01, kBitmap = 0x03, kDimension = 0x81;
  constexpr std::uint32_t kAbsoluteIds = 1u << 4;
  const std::uint32_t end = end_ticks & 0xFFFFFF;  // 0: never ends
  Bytes child;
  if (bitmap_id != 0) {
    // 20 is the header word, three timing words and the bitmap ID, 4 bytes each.
    plat::AppendLE32(child, (kBitmap << 24) | 20);
    plat::AppendLE32(child, 0);                  // start 0, label 0
    plat::AppendLE32(child, end | (60u << 24));  // frame step 60
    plat::AppendLE32(child, 2 | kAbsoluteIds);   // hold the last frame; full data IDs
    plat::AppendLE32(child, bitmap_id);
  }
  Bytes out;
  // 16 bytes of header and timing, 5 of the dimension chunk, then the child: 41 in all, or 21
  // without a child.
  const std::uint32_t length = 16 + 5 + static_cast<std::uint32_t>(child.size());
  plat::AppendLE32(out, (kGrouping << 24) | length);
  plat::AppendLE32(out, 0);
  plat::AppendLE32(out, end | (1u << 24) | (1u << 30));  // frame step 1, keeps to the parent clock
  plat::AppendLE32(out, end_mode & 3);
  plat::AppendLE32(out, (kDimension << 24) | 5);
  out.push_back(2);
  out.insert(out.end(), child.begin(), child.end());
  return out;
}

Bytes HmdTriangle(std::uint32_t rgb) {
  // Word offsets: header 0-4, primitive headers 5-9, polygon set 10-15,
  // packet 16-18, vertex table 19-24, normal table 25-26.
  constexpr std::uint32_t kSection = 0x80000000u, kNotRead = 0x80000000u;
  // The parts refer to each other by word number: word 4 names the set at 10, and words 7 to 9
  // name 16, 19 and 25. Adding or removing a word means recounting these. Coordinates are packed
  // as 16-bit halves with y in the upper one, so 0xF0000000 is x 0, y -4096.
  const std::uint32_t words[] = {
      0x50,
      0,
      5,
      1,
      10,  // id, mapped flag, headers, one block -> set
      1,
      3,
      kSection | 16,
      kSection | 19,
      kSection | 25,  // one polygon header
      0xFFFFFFFFu,
      6,
      kNotRead | 1,  // set: no next, header, one entry
      0x08,
      kNotRead | (1u << 16) | 2,
      0,  // flat untextured triangles, one packet
      rgb & 0xFFFFFF,
      0x00000000,
      0x00020001,  // colour, vertex 0 / normal 0, vertices 1 and 2
      0,
      0,
      100,
      0,
      0,
      100,  // (0,0,0) (100,0,0) (0,0,100)
      0xF0000000u,
      0,  // normal (0, -4096, 0): up
  };
  Bytes out;
  for (std::uint32_t w : words) plat::AppendLE32(out, w);
  return out;
}

}  // namespace datawriter
