// The title deeds of the 28 lots of every board: the face (the lot's name on
// a band of its group's colour, its rents, building cost and mortgage value)
// and the mortgaged back (the mortgage and what redeeming it costs). What a
// deed prints is first set down as a record, and the picture draws the
// record, so the records say exactly what each deed shows.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/datamaker/DataSet.h"
#include "tools/datawriter/DataWriter.h"

namespace datawriter {

// Deed of lot l (0-27) on board b (0 classic, 1-10 the cities): face at
// kDeedIds + l + 28 b, mortgaged back at kMortgagedDeedIds + l + 28 b.
constexpr std::uint32_t kDeedIds = 0x50CD0;
constexpr std::uint32_t kMortgagedDeedIds = 0x50B53;
constexpr int kDeedLots = 28;
constexpr int kDeedBoards = 11;
constexpr int kDeedWidth = 200, kDeedHeight = 230;

// One printed line: its caption and the amount printed beside it (none: -1),
// with a rule above it when it starts a part of its own.
struct DeedLine {
  std::u16string caption;
  std::int32_t amount = -1;
  bool apart = false;
};

struct DeedRecord {
  std::uint32_t id = 0;
  int board = 0, lot = 0, square = 0;
  bool mortgaged = false;
  std::u16string name;     // the lot's name on this board
  std::u16string heading;  // above the name
  std::uint32_t band = 0;  // 0xRRGGBB
  std::vector<DeedLine> lines;
};

// The record of a deed's data ID; false for an ID that is no deed or a board
// whose names or groups cannot be read (the message says which).
bool DeedRecordOf(std::uint32_t id, const std::string& content_dir, const TextTable& texts, DeedRecord* out,
                  std::string* error);
IndexedPicture DeedPicture(const DeedRecord& record);
bool DeedItem(std::uint32_t id, const std::string& content_dir, const TextTable& texts, Item* out, std::string* error);

// Every deed's record as text, faces first, one line a printed line:
// "0xID<TAB>board<TAB>lot<TAB>caption<TAB>amount" (the amount empty when none),
// the name first with the caption "name" (UTF-8).
bool DeedRecordsText(const std::string& content_dir, const TextTable& texts, std::string* out, std::string* error);

}  // namespace datawriter
