/*
 * Packs images and triangles into one block of 32-bit words, stored low byte first. Write checks
 * the images, turns each triangle into a packet grouped by kind while two tables collect its
 * vertices and normals, and then works out where every section starts. Only after that does it
 * emit the words, in exactly the order the positions assume: headers, image set, polygon set,
 * packets, vertices, normals, texels, palettes. A section added or resized must change both the
 * position sums and the emission.
 */
#include "tools/meshwriter/MeshWriter.h"

#include <algorithm>
#include <map>
#include <tuple>

namespace meshwriter {
namespace {

constexpr std::uint32_t kNotRead = 0x80000000u;
constexpr std::uint32_t kSection = 0x80000000u;
constexpr std::uint32_t kNoNext = 0xFFFFFFFFu;
// Packet counts sit in bits 16-30 of a word whose top bit is kNotRead, which leaves 15 bits.
constexpr std::size_t kMaxEntryCount = 32767;
constexpr std::size_t kMaxIndex = 65535;

bool Fail(std::string* error, const char* why) {
  if (error) *error = why;
  return false;
}

// A table of 16-bit triples, each stored once.
class Table {
 public:
  // -1 when the triple cannot be mirrored.
  long Index(const Vec3i& p) {
    // Y is negated on the way in, and 32768 does not fit in 16 bits.
    if (p.y == -32768) return -1;
    const auto key = std::make_tuple(p.x, static_cast<std::int16_t>(-p.y), p.z);
    // A new triple gets the current size as its index, so it must be appended right after to keep
    // the map and the list in step.
    auto [it, fresh] = index_.try_emplace(key, entries_.size());
    if (fresh) entries_.push_back(key);
    return static_cast<long>(it->second);
  }
  std::size_t size() const { return entries_.size(); }
  void Emit(std::vector<std::uint32_t>& w) const {
    for (const auto& [x, y, z] : entries_) {
      // The casts to unsigned 16 bits stop sign extension: an x of -1 must become 0xFFFF and not
      // spill ones into y's half.
      w.push_back(static_cast<std::uint16_t>(x) | static_cast<std::uint32_t>(static_cast<std::uint16_t>(y)) << 16);
      w.push_back(static_cast<std::uint16_t>(z));
    }
  }

 private:
  using Key = std::tuple<std::int16_t, std::int16_t, std::int16_t>;
  std::map<Key, std::size_t> index_;
  std::vector<Key> entries_;
};

// The flags also fix the packet's length: 3 words for textured or 1 for coloured, plus 3 for
// smooth or 2 for flat.
std::uint8_t Flags(const Triangle& t) {
  return static_cast<std::uint8_t>(0x08 | (t.textured ? 0x01 : 0) | (t.smooth ? 0x04 : 0));
}

bool Holds(const Image& im, std::uint16_t page, int u, int v) {
  // One layout step in x spans two texels, so an image at (80, 300) starts at u 32, v 44 of its
  // page. The far edges count as held, so images side by side both hold their common border.
  const int bu = (im.x % 64) * 2, bv = im.y % 256;
  return PageWord(im.x, im.y) == page && u >= bu && u <= bu + im.width && v >= bv && v <= bv + im.height;
}

// The image a texel selects as the loader looks textures up: the last one
// of the block holding it; -1 for none.
long Selected(const std::vector<Image>& images, std::uint16_t page, int u, int v) {
  for (std::size_t i = images.size(); i-- > 0;)
    if (Holds(images[i], page, u, v)) return static_cast<long>(i);
  return -1;
}

// A textured triangle lying in one image only gets a first corner that
// selects that image (turning the corners keeps the winding).
Triangle WithOwnImageFirst(const std::vector<Image>& images, Triangle t) {
  if (!t.textured) return t;
  long own = -1;
  for (std::size_t i = 0; i < images.size(); ++i) {
    bool all = true;
    for (int k = 0; k < 3; ++k) all = all && Holds(images[i], t.page, t.u[k], t.v[k]);
    if (!all) continue;
    // With two images holding the whole triangle there is no single owner, and it stays as given.
    if (own >= 0) return t;
    own = static_cast<long>(i);
  }
  if (own < 0) return t;
  for (int r = 0; r < 3; ++r) {
    if (Selected(images, t.page, t.u[r], t.v[r]) != own) continue;
    if (r == 0) return t;
    Triangle turned = t;
    for (int k = 0; k < 3; ++k) {
      // Corner k takes the place of corner k + r, so r = 1 gives the order 1, 2, 0. A flat
      // triangle's one normal belongs to the whole face and stays in slot 0.
      const int from = (k + r) % 3;
      turned.position[k] = t.position[from];
      turned.u[k] = t.u[from];
      turned.v[k] = t.v[from];
      if (t.smooth) turned.normal[k] = t.normal[from];
    }
    return turned;
  }
  return t;
}

}  // namespace

std::uint16_t PageWord(int x, int y) {
  // Bits 0-3 hold x / 64, bit 4 and bit 11 the 256 and 512 parts of y, and 0x80 is set throughout:
  // (80, 300) gives 0x91, (80, 600) gives 0x881.
  return static_cast<std::uint16_t>(((x >> 6) & 0xF) | (((y >> 8) & 1) << 4) | 0x80 | (((y >> 9) & 1) << 11));
}

// Fails with a reason in `error`, if given, and leaves `out` untouched until all checks have
// passed. With no images or triangles it still writes both set headers, but the pointers to them
// are 0.
bool MeshWriter::Write(Bytes* out, std::string* error) const {
  for (const Image& im : images_) {
    if (im.x < 0 || im.x > 1023 || im.y < 0 || im.y > 1023) return Fail(error, "image outside the layout");
    // The record stores half the width, so an odd one would lose a column.
    if (im.width <= 0 || im.width % 2 || im.height <= 0) return Fail(error, "image size not positive and even");
    // A page is 256 texels each way: an image at x 40 starts at texel 80 and can be at most 176
    // wide.
    if ((im.x % 64) * 2 + im.width > 256 || im.y % 256 + im.height > 256) return Fail(error, "image off its page");
    if (im.texels.size() != static_cast<std::size_t>(im.width) * im.height) return Fail(error, "texel count");
  }

  // Packets by kind, in the order the triangles came.
  Table vertices, normals;
  // Kinds in the order they first come, so triangles keep their order
  // wherever their kinds do not interleave.
  std::vector<std::pair<std::uint8_t, std::vector<std::vector<std::uint32_t>>>> packets;
  for (const Triangle& given : triangles_) {
    const Triangle t = own_images_ ? WithOwnImageFirst(images_, given) : given;
    long vi[3], ni[3];
    for (int k = 0; k < 3; ++k) {
      vi[k] = vertices.Index(t.position[k]);
      // A flat triangle uses only its first normal; the other two are not added to the table, and
      // their 0 is not written.
      ni[k] = (t.smooth || k == 0) ? normals.Index(t.normal[k]) : 0;
      if (vi[k] < 0 || ni[k] < 0) return Fail(error, "a y of -32768 cannot be mirrored");
    }
    std::vector<std::uint32_t> p;
    if (t.textured) {
      p.push_back(t.u[0] | t.v[0] << 8);
      p.push_back(t.u[1] | t.v[1] << 8 | static_cast<std::uint32_t>(t.page) << 16);
      p.push_back(t.u[2] | t.v[2] << 8);
    } else {
      p.push_back(t.colour & 0xFFFFFF);
    }
    const auto u = [](long i) { return static_cast<std::uint32_t>(i); };
    if (t.smooth) {
      // Each smooth corner is one word, vertex index high and normal index low. The flat form
      // below pairs the first vertex with the normal and puts the other two vertices in one word,
      // the second one low.
      for (int k = 0; k < 3; ++k) p.push_back(u(vi[k]) << 16 | u(ni[k]));
    } else {
      p.push_back(u(vi[0]) << 16 | u(ni[0]));
      p.push_back(u(vi[1]) | u(vi[2]) << 16);
    }
    auto kind = std::find_if(packets.begin(), packets.end(), [&](const auto& k) { return k.first == Flags(t); });
    if (kind == packets.end()) kind = packets.insert(packets.end(), {Flags(t), {}});
    kind->second.push_back(std::move(p));
  }
  // Larger indices would already have been cut in the packets above, so this must come before
  // anything is output.
  if (vertices.size() > kMaxIndex + 1 || normals.size() > kMaxIndex + 1)
    return Fail(error, "more table entries than 16-bit indices reach");

  // Type entries: polygon entries hold up to kMaxEntryCount packets, image
  // entries as many records as a 16-bit length holds.
  struct PolygonEntry {
    std::uint8_t flags;
    std::size_t first, count;  // packets
    std::size_t offset;        // words into the packet section
  };
  std::vector<PolygonEntry> poly;
  std::vector<std::uint32_t> packet_words;
  for (const auto& [flags, list] : packets) {
    // A kind with 40000 packets becomes two entries, of 32767 and 7233.
    for (std::size_t first = 0; first < list.size(); first += kMaxEntryCount) {
      const std::size_t count = std::min(kMaxEntryCount, list.size() - first);
      poly.push_back({flags, first, count, packet_words.size()});
      for (std::size_t i = first; i < first + count; ++i)
        packet_words.insert(packet_words.end(), list[i].begin(), list[i].end());
    }
  }
  // An entry's length is 1 + 6 words per image in 16 bits, so 10922 images fit, giving 65533.
  constexpr std::size_t kImagesPerEntry = (0xFFFF - 1) / 6;
  const std::size_t image_entries = (images_.size() + kImagesPerEntry - 1) / kImagesPerEntry;

  // Word positions.
  const std::uint32_t n = 2, P = 4 + n;
  const std::uint32_t headerA = P + 1, headerB = P + 4;
  const std::uint32_t S0 = P + 8;
  const std::uint32_t S0_end = S0 + 3 + static_cast<std::uint32_t>(image_entries * 2 + images_.size() * 6);
  const std::uint32_t S1 = S0_end;
  const std::uint32_t S1_end = S1 + 3 + static_cast<std::uint32_t>(poly.size() * 3);
  const std::uint32_t packet_at = S1_end;
  const std::uint32_t vertex_at = packet_at + static_cast<std::uint32_t>(packet_words.size());
  const std::uint32_t normal_at = vertex_at + static_cast<std::uint32_t>(vertices.size() * 2);
  const std::uint32_t texel_at = normal_at + static_cast<std::uint32_t>(normals.size() * 2);
  std::size_t texel_words = 0;
  for (const Image& im : images_) texel_words += (im.texels.size() + 3) / 4;
  const std::size_t palette_at = texel_at + texel_words;
  const std::size_t total = palette_at + images_.size() * 128;
  // Positions must leave the top bit free, as kSection is set there.
  if (total >= 0x80000000u) return Fail(error, "block too large");

  std::vector<std::uint32_t> w;
  w.reserve(total);
  w.insert(w.end(), {0x50u, 0u, P, n, images_.empty() ? 0u : S0, poly.empty() ? 0u : S1});
  w.insert(w.end(), {2u, 2u, kSection | texel_at, kSection | static_cast<std::uint32_t>(palette_at), 3u,
                     kSection | packet_at, kSection | vertex_at, kSection | normal_at});
  // Image set.
  w.insert(w.end(), {kNoNext, headerA, kNotRead | static_cast<std::uint32_t>(image_entries)});
  std::size_t texel_offset = 0;
  for (std::size_t first = 0; first < images_.size(); first += kImagesPerEntry) {
    const std::size_t count = std::min(kImagesPerEntry, images_.size() - first);
    w.push_back(0x02000001u);
    w.push_back(kNotRead | static_cast<std::uint32_t>(count) << 16 | static_cast<std::uint32_t>(1 + 6 * count));
    for (std::size_t i = first; i < first + count; ++i) {
      const Image& im = images_[i];
      w.push_back(static_cast<std::uint32_t>(im.x) | static_cast<std::uint32_t>(im.y) << 16);
      w.push_back(static_cast<std::uint32_t>(im.width / 2) | static_cast<std::uint32_t>(im.height) << 16);
      w.push_back(static_cast<std::uint32_t>(texel_offset));
      w.push_back(0);
      w.push_back(0);
      w.push_back(static_cast<std::uint32_t>(i * 128));
      // Must round up as the padding of the texels below does, or later images would point at the
      // wrong words: 6 x 3 texels take 5 words.
      texel_offset += (im.texels.size() + 3) / 4;
    }
  }
  // Polygon set.
  w.insert(w.end(), {kNoNext, headerB, kNotRead | static_cast<std::uint32_t>(poly.size())});
  for (const PolygonEntry& e : poly) {
    w.push_back(e.flags);
    w.push_back(kNotRead | static_cast<std::uint32_t>(e.count) << 16 | 2u);
    w.push_back(static_cast<std::uint32_t>(e.offset));
  }
  w.insert(w.end(), packet_words.begin(), packet_words.end());
  vertices.Emit(w);
  normals.Emit(w);
  for (const Image& im : images_) {
    std::vector<std::uint8_t> padded = im.texels;
    padded.resize((padded.size() + 3) / 4 * 4, 0);
    for (std::size_t i = 0; i < padded.size(); i += 4)
      w.push_back(padded[i] | padded[i + 1] << 8 | padded[i + 2] << 16 |
                  static_cast<std::uint32_t>(padded[i + 3]) << 24);
  }
  for (const Image& im : images_)
    for (int i = 0; i < 256; i += 2) w.push_back(im.palette[i] | static_cast<std::uint32_t>(im.palette[i + 1]) << 16);
  // Catches a disagreement between the computed positions and the words written, though only in
  // their total.
  if (w.size() != total) return Fail(error, "layout mismatch");

  out->clear();
  out->reserve(total * 4);
  for (std::uint32_t v : w)
    for (int b = 0; b < 4; ++b) out->push_back(static_cast<std::uint8_t>(v >> (8 * b)));
  return true;
}

}  // namespace meshwriter
