/*
 * Writes and reads packs of compressed items, and fixes how the rendered items are split over pack
 * files. WriteItemPack and ReadItemPack mirror each other: four words, then the stream, repeated
 * until the bytes end. RenderedPackNames and RenderedPackJobOf have to agree on the order of
 * packs, since a job is found from a name's position: boards, then markers, then tokens.
 */
#include "tools/datawriter/ItemPack.h"

#include <cstdio>


namespace datawriter {

namespace {

constexpr int kBoards = 11;
constexpr int kMarkerPacks = 4;
constexpr int kPresets = 39;

void Put32(Bytes* out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

}  // namespace

// The map hands out its items by rising ID, so equal items give equal bytes.
Bytes WriteItemPack(const PackedItems& items) {
  Bytes out;
  std::size_t total = 0;
  for (const auto& entry : items) total += 16 + entry.second.stream.size();
  out.reserve(total);
  for (const auto& [id, item] : items) {
    Put32(&out, id);
    Put32(&out, static_cast<std::uint32_t>(item.type));
    Put32(&out, item.size);
    Put32(&out, static_cast<std::uint32_t>(item.stream.size()));
    out.insert(out.end(), item.stream.begin(), item.stream.end());
  }
  return out;
}

// Empty input is a valid pack without items. On failure, entries read before the bad one stay in
// *items.
bool ReadItemPack(const Bytes& bytes, PackedItems* items, std::string* error) {
  std::size_t at = 0;
  const auto get = [&](std::uint32_t* v) {
    if (bytes.size() - at < 4) return false;
    *v = static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
         static_cast<std::uint32_t>(bytes[at + 2]) << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
    at += 4;
    return true;
  };
  while (at < bytes.size()) {
    std::uint32_t id = 0, type = 0, size = 0, length = 0;
    // Comparing the length with the bytes left, rather than adding it to at, cannot overflow; at
    // never passes the end.
    if (!get(&id) || !get(&type) || !get(&size) || !get(&length) || length > bytes.size() - at) {
      *error = "item pack cut short";
      return false;
    }
    // The type is still unsigned here, so a negative one counts as above 17. Size and stream have
    // to be both empty or both present.
    if (type > 17 || (size == 0) != (length == 0)) {
      *error = "item pack entry of a bad type or size";
      return false;
    }
    PackedItem item;
    item.type = static_cast<std::int32_t>(type);
    item.size = size;
    item.stream.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                       bytes.begin() + static_cast<std::ptrdiff_t>(at + length));
    at += length;
    // emplace keeps the item already there, so IDs also clash with those of packs read earlier
    // into the same map.
    if (!items->emplace(id, std::move(item)).second) {
      *error = "item pack gives data ID " + std::to_string(id) + " twice";
      return false;
    }
  }
  return true;
}

std::vector<std::string> RenderedPackNames() {
  std::vector<std::string> names;
  char name[32];
  for (int b = 0; b < kBoards; ++b) {
    std::snprintf(name, sizeof name, "board%02d.pack", b);
    names.push_back(name);
  }
  for (int m = 0; m < kMarkerPacks; ++m) {
    std::snprintf(name, sizeof name, "markers%d.pack", m);
    names.push_back(name);
  }
  names.push_back("tokens.pack");
  return names;
}

RenderedPackJob RenderedPackJobOf(std::size_t pack) {
  RenderedPackJob job;
  if (pack < kBoards) {
    job.board = static_cast<int>(pack);
    return job;
  }
  const int m = static_cast<int>(pack - kBoards);
  if (m >= kMarkerPacks) {
    job.tokens = true;
    return job;
  }
  // Neighbouring runs use the same formula, so they meet without gaps: 39 presets over 4 packs
  // split at 0, 9, 19, 29 and 39, with end_preset not included.
  job.first_preset = m * kPresets / kMarkerPacks;
  job.end_preset = (m + 1) * kPresets / kMarkerPacks;
  return job;
}

}  // namespace datawriter
