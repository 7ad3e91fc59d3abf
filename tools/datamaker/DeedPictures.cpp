/*
 * Turns a title deed's data ID into the lines printed on it, then into an indexed picture.
 * DeedRecordOf decodes the ID, joins the board's names and colours with the game's own lot table,
 * and fills a record; DeedPicture lays out that record and looks nothing up itself. DeedItem
 * chains the two to make one data set item, while DeedRecordsText stops at the records and writes
 * them as text for both ID ranges. A failure comes back as false with the message left in error.
 */
#include "tools/datamaker/DeedPictures.h"

#include <algorithm>
#include <cstdio>

#include "TrevLib/L_Types.h"
#include "game/board/BoardSquares.h"
#include "game/core/GameState.h"
#include "game/core/Options.h"
#include "platform/wstr.h"
#include "tools/datamaker/TextPicture.h"

namespace datawriter {
namespace {

constexpr std::uint32_t kPaper = 0xFBF8EE, kBackPaper = 0xE9E4DA, kInk = 0x1A1A1A, kEdge = 0x2A2A2A;
constexpr std::uint32_t kRailwayBand = 0x2C2C30, kUtilityBand = 0x5C6A78, kMortgagedInk = 0xB41E1E;
// What a utility's rent is times the dice with one and with both owned.
constexpr int kUtilityTimes[2] = {4, 10};
constexpr int kLineHeight = 16;

// Reverses square_lot_index by searching the 40 squares. DeedRecordOf indexes its tables with the
// result, so each lot from 0 to 27 has to appear there.
int SquareOfLot(int lot) {
  for (int square = 0; square < 40; ++square)
    if (square_lot_index[square] == lot) return square;
  return -1;
}

// A mortgaged deed's band: two thirds of the way to grey.
std::uint32_t Faded(std::uint32_t rgb) { return MixRgb(rgb, 0xC0C0C0, 2, 3); }

// The weights add up to 1000, so the limit is a brightness of 140 on a 0-255 scale. The railway
// band 0x2C2C30 gives 44456 and counts as dark, so it gets white lettering.
bool Dark(std::uint32_t rgb) {
  const int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
  return r * 299 + g * 587 + b * 114 < 140000;
}

std::u16string Wide(const char* text) { return plat::Utf8ToWide(text); }

}  // namespace

bool DeedRecordOf(std::uint32_t id, const std::string& content_dir, const TextTable& texts, DeedRecord* out,
                  std::string* error) {
  // Each range holds 28 x 11 = 308 IDs and the two do not overlap, so the ID alone tells face from
  // back.
  const bool mortgaged = id >= kMortgagedDeedIds && id < kMortgagedDeedIds + kDeedLots * kDeedBoards;
  if (!mortgaged && (id < kDeedIds || id >= kDeedIds + kDeedLots * kDeedBoards)) {
    *error = "no deed has this data ID";
    return false;
  }
  // For example, 0x50CEE is 30 past kDeedIds: board 1, lot 2.
  const int n = static_cast<int>(id - (mortgaged ? kMortgagedDeedIds : kDeedIds));
  // Filled locally and moved to out at the end, so a failure leaves the caller's record as it was.
  DeedRecord r;
  r.id = id;
  r.board = n / kDeedLots;
  r.lot = n % kDeedLots;
  r.square = SquareOfLot(r.lot);
  r.mortgaged = mortgaged;
  meshwriter::BoardDescription board;
  if (!LoadBoardDescription(content_dir, texts, r.board, &board, error)) return false;
  const meshwriter::BoardSquare& sq = board.squares[static_cast<std::size_t>(r.square)];
  // Indexed by board square, not by lot number.
  const LotInfo& info = lot_info_table[r.square];
  r.name = sq.name;
  // The game's table decides the kind; the group from board.tsv counts only for lots that are
  // neither railway nor utility, and must then be 0-7.
  if (info.kind == SQUARE_RAILWAY) r.band = kRailwayBand;
  else if (info.kind == SQUARE_UTILITY) r.band = kUtilityBand;
  else if (sq.group >= 0 && sq.group < 8) r.band = board.group_colour[static_cast<std::size_t>(sq.group)];
  else {
    *error = "lot " + std::to_string(r.lot) + " has no colour group in board.tsv";
    return false;
  }
  r.heading = Wide(info.kind == SQUARE_RAILWAY ? "RAILWAY" : info.kind == SQUARE_UTILITY ? "UTILITY" : "TITLE DEED");
  if (mortgaged) {
    // The interest is a house rule: the back names no sum it sets.
    r.band = Faded(r.band);
    r.lines.push_back({Wide("Mortgaged for"), info.mortgage});
    r.lines.push_back({Wide("Redeem for the mortgage plus the interest of the house rules.")});
    r.lines.push_back({Wide("No rent is paid on a mortgaged lot.")});
  } else if (info.kind == SQUARE_RAILWAY) {
    // For a railway, rent[n] is the rent with n owned, so the entries used start at 1.
    r.lines.push_back({Wide("Rent"), info.rent[1]});
    for (int owned = 2; owned <= 4; ++owned)
      r.lines.push_back({Wide("With ") + plat::IntToWide(owned) + Wide(" railways owned"), info.rent[owned]});
    r.lines.push_back({Wide("Mortgage value"), info.mortgage, true});
  } else if (info.kind == SQUARE_UTILITY) {
    // These amounts are multipliers of the dice, not sums of money, and do not come from the lot
    // table.
    r.lines.push_back({Wide("Rent with one utility owned, times the dice"), kUtilityTimes[0]});
    r.lines.push_back({Wide("Rent with both owned, times the dice"), kUtilityTimes[1]});
    r.lines.push_back({Wide("Mortgage value"), info.mortgage, true});
  } else {
    // Here the rent index is the number of houses, with 5 for the hotel.
    r.lines.push_back({Wide("Rent"), info.rent[0]});
    r.lines.push_back({Wide("With 1 house"), info.rent[1]});
    for (int houses = 2; houses <= 4; ++houses)
      r.lines.push_back({Wide("With ") + plat::IntToWide(houses) + Wide(" houses"), info.rent[houses]});
    r.lines.push_back({Wide("With a hotel"), info.rent[5]});
    r.lines.push_back({Wide("Each house costs"), info.building_cost, true});
    r.lines.push_back({Wide("A hotel costs"), info.building_cost});
    r.lines.push_back({Wide("Mortgage value"), info.mortgage, true});
  }
  *out = std::move(r);
  return true;
}

IndexedPicture DeedPicture(const DeedRecord& r) {
  IndexedPicture p = PlainPicture(kDeedWidth, kDeedHeight, r.mortgaged ? kBackPaper : kPaper);
  FrameRect(&p, 0, 0, kDeedWidth, kDeedHeight, 2, AddColour(&p, kEdge));
  // The band: heading and name.
  const int bx = 8, by = 8, bw = kDeedWidth - 16, bh = 54;
  FillRect(&p, bx, by, bw, bh, AddColour(&p, r.band));
  FrameRect(&p, bx, by, bw, bh, 1, AddColour(&p, kEdge));
  const std::uint8_t band_ink = AddColour(&p, Dark(r.band) ? 0xFFFFFF : kInk);
  DrawText(&p, {bx, by + 3, bw, 12, TextAlign::Centre}, r.heading, {"Arial", 8, true}, band_ink);
  DrawText(&p, {bx + 4, by + 16, bw - 8, bh - 18, TextAlign::Centre}, r.name,
           FittingStyle(r.name, {"Arial", 13, true}, bw - 8, bh - 18, 2), band_ink);
  const std::uint8_t ink = AddColour(&p, kInk);
  const TextStyle style{"Arial", 9, false};
  // Lines start at y = 70, or 110 below the mortgaged title. A street's nine lines and two rules
  // end at 70 + 9 x 16 + 2 x 6 = 226 of 230 if none is wide, which leaves no room for another
  // line.
  int y = by + bh + 8;
  if (r.mortgaged) {
    DrawText(&p, {8, y, kDeedWidth - 16, 30, TextAlign::Centre}, u"MORTGAGED", {"Arial", 18, true},
             AddColour(&p, kMortgagedInk));
    y += 40;
  }
  for (std::size_t i = 0; i < r.lines.size(); ++i) {
    const DeedLine& line = r.lines[i];
    // A caption over 130 pixels, or one without an amount, gets two line heights. A narrow caption
    // starts at x = 14 and so ends by 144, short of the amounts at 150.
    const bool wide = line.amount < 0 || TextWidth(line.caption, style) > 130;
    if (line.apart) {
      FillRect(&p, 14, y + 2, kDeedWidth - 28, 1, ink);
      y += 6;
    }
    const int h = wide ? 2 * kLineHeight : kLineHeight;
    // Only a wide caption beside an amount is held to 136 pixels, so that it wraps before the
    // amount's column.
    DrawText(&p, {14, y, wide && line.amount >= 0 ? 136 : kDeedWidth - 28, h, TextAlign::Left}, line.caption, style,
             ink);
    if (line.amount >= 0)
      DrawText(&p, {150, y, kDeedWidth - 164, h, TextAlign::Right}, plat::IntToWide(line.amount), {"Arial", 9, true},
               ink);
    y += h;
  }
  return p;
}

bool DeedItem(std::uint32_t id, const std::string& content_dir, const TextTable& texts, Item* out, std::string* error) {
  DeedRecord record;
  if (!DeedRecordOf(id, content_dir, texts, &record, error)) return false;
  *out = Item{LE_DATA_DataUAP, UapPicture(DeedPicture(record))};
  return true;
}

// Clears out first; on failure it keeps the lines of the deeds written before the faulty one.
bool DeedRecordsText(const std::string& content_dir, const TextTable& texts, std::string* out, std::string* error) {
  out->clear();
  for (std::uint32_t base : {kDeedIds, kMortgagedDeedIds})
    for (std::uint32_t n = 0; n < kDeedLots * kDeedBoards; ++n) {
      DeedRecord r;
      if (!DeedRecordOf(base + n, content_dir, texts, &r, error)) return false;
      char id[16];
      std::snprintf(id, sizeof id, "0x%05X", r.id);
      const std::string head = std::string(id) + "\t" + std::to_string(r.board) + "\t" + std::to_string(r.lot) + "\t";
      *out += head + "name\t" + plat::WideToUtf8(r.name) + "\n";
      for (const DeedLine& line : r.lines)
        *out += head + plat::WideToUtf8(line.caption) + "\t" + (line.amount < 0 ? "" : std::to_string(line.amount)) +
                "\n";
    }
  return true;
}

}  // namespace datawriter
