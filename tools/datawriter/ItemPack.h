// Packs of items made ahead by another build step (the rendered board views
// and markers): each a run of {data ID, data type, size, stream length,
// zlib stream}, little-endian 32-bit words, items ready for their data file.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tools/datawriter/DataWriter.h"

namespace datawriter {

using PackedItems = std::map<std::uint32_t, PackedItem>;

Bytes WriteItemPack(const PackedItems& items);
// Adds the pack's items to *items; false (with a message) for bytes that do
// not hold together or a data ID given twice.
[[nodiscard]] bool ReadItemPack(const Bytes& bytes, PackedItems* items, std::string* error);

// The packs the view builder makes, by file name, in the order they are read.
std::vector<std::string> RenderedPackNames();
// Which part of the rendered items a pack holds: a board's views (0-10), a
// run of camera presets' markers, or the token screen's pictures.
struct RenderedPackJob {
  int board = -1;       // -1 for markers and tokens
  bool tokens = false;  // the token screen's pictures
  int first_preset = 0, end_preset = 0;
};
RenderedPackJob RenderedPackJobOf(std::size_t pack);

}  // namespace datawriter
