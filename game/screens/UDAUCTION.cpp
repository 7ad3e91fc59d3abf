// The auction screen: the host's auction notifications turned into a step
// machine of the auctioneer's animations and lines, and the plates, lot and
// current bid as sequencer elements, each restarted or redrawn only when
// what it shows changed. The game's copy is only read.
#include "game/screens/UDAUCTION.h"

#include <algorithm>
#include <string>

#include "TrevLib/L_Data.h"
#include "TrevLib/L_Fonts.h"
#include "TrevLib/L_Grafix.h"
#include "TrevLib/L_Seqncr.h"
#include "game/board/BoardSquares.h"
#include "game/core/GameNotify.h"
#include "game/core/Lang.h"
#include "game/core/MessageCodes.h"
#include "game/core/MessageViews.h"
#include "game/core/Net.h"
#include "game/core/Presentation.h"
#include "game/scene/UDBOARD.h"
#include "game/scene/UDSOUND.h"
#include "game/screens/UDFRONT.h"
#include "game/screens/UDIBAR.h"
#include "game/screens/UDMONEY.h"
#include "game/core/Seats.h"
#include "game/screens/UDBITMAPS.h"

// Host messages only store the bids, pick a step and mark it due; UDAUCTION_Update does the
// showing, so it has to be called repeatedly. While the auction is on screen, each update runs at
// most one due step, and that step records a wanted animation and voice and names its successor.
// The later calls in the same update compare what is wanted with what is running and start or stop
// sequencer elements to match. When an animation ends, the next step falls due, unless the machine
// is idle and waiting for the host. UDAUCTION_Init creates the text bitmaps all this draws into,
// and UDAUCTION_Shutdown stops the elements and frees them.
std::int32_t auction_step = AUCTION_OFF;
// Set to 1 by a message, by the end of an animation or by a step that starts none; the update
// clears it before running the step, so a step can set it again for the next update.
std::int32_t auction_step_due = 0;
std::int32_t auction_sold = 0;
std::int32_t auction_intro_played = 0;
std::int32_t auction_current_bid = 0;
// -1 means nobody has bid yet, which is how the closing step tells a sale from a lot without bids.
std::int32_t auction_high_bidder = -1;
std::int32_t auction_bidders = 0;
std::int32_t auction_lot = 0;
std::int32_t auction_seat_bids[GAME_MAX_SEATS] = {};
std::int32_t auction_plate_x[GAME_MAX_SEATS] = {};
std::int32_t auction_plate_width = 200;
std::int32_t auction_return_mode = SCREEN_BOARD;
// Largest first, in the order of the buttons from left to right; the index is the j of
// UDAUCTION_ButtonRect.
const std::int32_t auction_bid_steps[AUCTION_BID_BUTTONS] = {500, 100, 50, 20, 10, 5, 1};
std::uint32_t auction_anim_wanted = 0, auction_anim_running = 0;
std::int32_t auction_voice_number = 0, auction_voice_is_clip = 0, auction_voices_started = 0;

namespace {

constexpr std::uint16_t kBackdropLabel = 314, kPlateLabel = 315, kTokenLabel = 316, kTextLabel = 317,
                        kAuctioneerLabel = 325, kLotLabel = 330, kBidPlateLabel = 331;
// The colour index is added to a plate base, so each base needs six pictures in a row: 0x30370 to
// 0x30375 are the wide ones and the narrow ones follow directly at 0x30376.
constexpr LE_DATA_DataId kBackdrop = 0x3036F, kColourPlateWide = 0x30370, kColourPlateNarrow = 0x30376,
                         kBidStrip = 0x30383, kBidFrame = 0x30384, kDeeds = 0x50CD0, kBuildingPictures = 0x508F0;
// Indexed by token number. The ids are not in numeric order, so they cannot be computed from a
// base.
constexpr LE_DATA_DataId kTokenPictures[11] = {0x30004, 0x30005, 0x30006, 0x3000A, 0x30008, 0x30007,
                                               0x30003, 0x3000C, 0x30009, 0x3000D, 0x3000B};
constexpr int kTextCurrentBid = 2000;
constexpr int kVoiceMode = 0;
constexpr int kLayoutWidth = 800;
// Four wide plates fill the 800 units exactly; from five seats on the narrow plate is used.
constexpr int kWidePlate = 200, kNarrowPlate = 134, kMostWideSeats = 4;
constexpr int kNameW = 134, kNameH = 30, kBidW = 110, kBidH = 27, kCashW = 134, kCashH = 30;
constexpr int kCurrentW = 200, kCurrentH = 50;
constexpr int kLotX = 20, kLotY = 20, kCurrentX = 20, kCurrentY = 280;
constexpr std::uint32_t kTransparent = 0x00FF00, kBlack = 0, kWhite = 0xFFFFFF;
constexpr int kTokens = 11, kColours = 6, kBoards = 11;

// What was started in the sequencer, kept because stopping or redrawing needs the same id and
// label. An id of 0 means nothing is running.
struct Element {
  LE_DATA_DataId id = 0;
  std::uint16_t label = 0;
};

void Stop(Element& e) {
  if (e.id) LE_SEQNCR_Stop(e.id, e.label);
  // Forgetting the id makes a second Stop do nothing and lets the next placement see the slot as
  // empty.
  e = Element{};
}

// The auction's pictures (hall strip, deeds, plates, the auctioneer's poses)
// leave the data cache when their elements go: an auction comes seldom.
// Its text bitmaps are locked objects and stay.
void Start(Element& e, LE_DATA_DataId id, std::uint16_t label, int x, int y) {
  LE_SEQNCR_StartXYReleased(id, label, x, y, 0, 0, LE_SEQNCR_RELEASE_UNLOAD);
  e = Element{id, label};
}

std::int16_t S16(int v) { return static_cast<std::int16_t>(v); }

void Clear(LE_DATA_DataId id, int x, int y, int w, int h) {
  if (UDBITMAPS_Usable(id)) LE_GRAFIX_FillRect(id, S16(x), S16(y), S16(w), S16(h), kTransparent);
}

// A seat's plate group: placed or not, and its seven elements.
struct SeatPlates {
  bool placed = false;
  Element colour_plate, strip, frame, token, name, bid, cash;
  // The bid the three texts were last drawn for; -1 matches no real bid.
  std::int32_t shown_bid = -1;
};

SeatPlates seat_plates[GAME_MAX_SEATS];
LE_DATA_DataId name_bitmaps[GAME_MAX_SEATS], bid_bitmaps[GAME_MAX_SEATS], cash_bitmaps[GAME_MAX_SEATS];
// LED_EI marks a bitmap that does not exist; Free puts it back after releasing one.
LE_DATA_DataId current_bitmap = LED_EI;
Element backdrop, lot_picture, current_plate, auctioneer;
bool current_shown = false;
std::int32_t current_drawn = 0;
// Chosen in OpenAuction by the same seat limit that UDAUCTION_LayOutPlates uses for the width, so
// picture and spacing agree.
LE_DATA_DataId colour_plate_base = kColourPlateWide;
// Makes the end of an animation count once: the finished element stays in place, and without this
// flag each update would make another step due.
bool auctioneer_ended = true;
// The voice wanted: a host line or an absolute clip.
struct Voice {
  int number = 0;
  bool clip = false;
};
Voice voice_wanted;
bool ack_pending = false;
std::int32_t ack_mask = 0, ack_stamp = 0;
bool screen_running = false;

bool Shown() { return screen_mode == SCREEN_AUCTION; }
// The clamp keeps the value usable as an index into the token pictures, whatever the game state
// holds.
int Token(int seat) { return std::clamp<int>(mirror_game_state.seats[seat].token, 0, kTokens - 1); }
int Colour(int seat) { return std::clamp<int>(mirror_game_state.seats[seat].colour, 0, kColours - 1); }

// Stops at the terminator or after GAME_NAME_CHARS - 1 characters, so a name that fills its array
// is not read past the end.
std::u16string SeatName(int seat) {
  const char16_t* name = mirror_game_state.seats[seat].name;
  std::size_t n = 0;
  while (n < GAME_NAME_CHARS - 1 && name[n]) ++n;
  return std::u16string(name, n);
}

std::uint32_t OneOf(const std::uint32_t (&choices)[3]) {
  // The cast comes before the remainder because a negative number % 3 could give a negative index.
  return choices[static_cast<unsigned>(GAME_PresentRandom()) % 3];
}

void Acknowledge() {
  if (!ack_pending) return;
  // Cleared first, so one request is answered once however often this is called.
  ack_pending = false;
  GameMessage m;
  GAME_WriteValues(&m, NotifyAckRequest{.seats_mask = ack_mask, .stamp = ack_stamp, .code = NOTIFY_AUCTION_BID});
  GAME_AcknowledgeNotice(&m);
  ack_stamp = 0;
}

// Only records the wish; Speak plays it later in the same update if it differs from the last
// voice.
void Say(int number, bool clip) { voice_wanted = Voice{number, clip}; }

// ---- The step machine ----
void RunStep() {
  switch (auction_step) {
    case AUCTION_OPENING_1:
      // The first two opening lines play once per program run, since nothing here resets the flag.
      // Later auctions go straight to the third line.
      if (!auction_intro_played) {
        auction_anim_wanted = OneOf(AUCTION_ANIM_OPENING_1);
        Say(AUCTION_LINE_OPENING_1, false);
        auction_intro_played = 1;
        auction_step = AUCTION_OPENING_2;
      } else {
        auction_step = AUCTION_OPENING_3;
        // No animation was started here whose end could make the next step due, so the step does
        // it itself.
        auction_step_due = 1;
      }
      break;
    case AUCTION_OPENING_2:
      auction_anim_wanted = OneOf(AUCTION_ANIM_OPENING_2);
      Say(AUCTION_LINE_OPENING_2, false);
      auction_step = AUCTION_OPENING_3;
      break;
    case AUCTION_OPENING_3:
      auction_anim_wanted = OneOf(AUCTION_ANIM_OPENING_3);
      Say(AUCTION_LINE_OPENING_3, false);
      auction_step = AUCTION_ACKNOWLEDGE;
      break;
    case AUCTION_ACKNOWLEDGE:
      auction_anim_wanted = 0;
      // Number 0 plays nothing but makes Speak forget the last line, so the same line can be heard
      // again in a later auction.
      Say(0, false);
      auction_step = AUCTION_IDLE;
      Acknowledge();
      break;
    case AUCTION_NEW_BID:
      if (GAME_IsSeat(auction_high_bidder)) {
        auction_anim_wanted = AUCTION_ANIM_BID;
        // One clip per token in token order: token 3 gives 2145 + 3 = 2148. The highest, 2155,
        // stays below the no-bid clip 2159.
        Say(AUCTION_CLIP_BID_BY_TOKEN + Token(auction_high_bidder), true);
      }
      // Idle keeps the end of the animation from triggering anything; the next move is the host's.
      auction_step = AUCTION_IDLE;
      break;
    case AUCTION_GOING_ONCE:
      auction_anim_wanted = AUCTION_ANIM_GOING_ONCE;
      Say(AUCTION_LINE_GOING_ONCE, false);
      auction_step = AUCTION_IDLE;
      break;
    case AUCTION_GOING_TWICE:
      auction_anim_wanted = AUCTION_ANIM_GOING_TWICE;
      Say(AUCTION_LINE_GOING_TWICE, false);
      auction_step = AUCTION_IDLE;
      break;
    case AUCTION_CLOSING: {
      // Whether anyone bid comes from the bids, not from what the plate drew:
      // a bid and the close may arrive in one update.
      const bool bid = GAME_IsSeat(auction_high_bidder);
      auction_anim_wanted = AUCTION_ANIM_CLOSING;
      if (bid) Say(AUCTION_LINE_CLOSED_WITH_BID, false);
      else Say(AUCTION_CLIP_NO_BID, true);
      // With a bid the sold step follows once the closing animation ends; without one the screen
      // goes straight to leaving.
      auction_step = bid ? AUCTION_SOLD : AUCTION_LEAVE;
      break;
    }
    case AUCTION_SOLD:
      auction_anim_wanted = OneOf(AUCTION_ANIM_SOLD);
      if (auction_lot >= AUCTION_LOT_HOUSE) Say(AUCTION_CLIP_BUILDING_SOLD, true);
      else Say(AUCTION_LINE_LOT_SOLD, false);
      auction_step = AUCTION_LEAVE;
      break;
    case AUCTION_LEAVE:
      auction_anim_wanted = 0;
      Say(0, false);
      auction_step = AUCTION_OFF;
      for (SeatPlates& s : seat_plates) s.shown_bid = -1;
      UDBOARD_SetScreenMode(auction_return_mode);
      break;
    default:
      break;
  }
}

// ---- The elements ----
void PlaceBackdrop() {
  const LE_DATA_DataId id = Shown() ? kBackdrop : 0;
  // Comparing ids covers every case: equal means nothing to do, 0 against a running id stops it,
  // and a new id starts it.
  if (id == backdrop.id) return;
  Stop(backdrop);
  if (id) Start(backdrop, id, kBackdropLabel, 0, 450);
}

void PlaceLotPicture() {
  LE_DATA_DataId id = 0;
  if (Shown() && auction_lot >= 0) {
    // Deeds lie board after board. With 28 lots to a board, lot 5 on board 2 is 5 + 28 * 2 = 61,
    // so picture 0x50D0D. House and hotel use their lot number directly: 28 gives 0x5090C.
    id = auction_lot >= AUCTION_LOT_HOUSE
             ? kBuildingPictures + static_cast<LE_DATA_DataId>(auction_lot)
             : kDeeds + static_cast<LE_DATA_DataId>(auction_lot +
                                                    BOARD_OWNABLE_LOTS * std::clamp(display_board, 0, kBoards - 1));
  }
  if (id == lot_picture.id) return;
  Stop(lot_picture);
  if (id) Start(lot_picture, id, kLotLabel, kLotX, kLotY);
}

void Font(int points, int weight) {
  LE_FONTS_SetUnderline(0);
  LE_FONTS_SetItalic(0);
  LE_FONTS_SetPointSize(points);
  LE_FONTS_SetWeight(weight);
}

void DrawCentred(LE_DATA_DataId bitmap, int centre, int y, std::uint32_t colour, const char16_t* text) {
  // The width is measured in the font set last, so Font has to be called first. Text wider than
  // the bitmap starts at 0 instead of at a negative x: centre 67 and width 150 would give -8.
  LANG_DrawText(bitmap, S16(std::max(0, centre - LANG_TextWidth(text) / 2)), S16(y), colour, text);
}

void PlaceCurrentBid() {
  if (!Shown()) {
    if (current_shown) Stop(current_plate);
    current_shown = false;
    return;
  }
  bool started = false;
  if (!current_shown) {
    // The caption in the upper 25 rows is drawn once per showing; later changes clear and redraw
    // only the lower 25 rows with the amount.
    Clear(current_bitmap, 0, 0, kCurrentW, kCurrentH);
    Font(11, 600);
    if (UDBITMAPS_Usable(current_bitmap)) LANG_DrawText(current_bitmap, 10, 5, kWhite, LANG_GetText(kTextCurrentBid));
    Start(current_plate, current_bitmap, kBidPlateLabel, kCurrentX, kCurrentY);
    current_shown = true;
    started = true;
  }
  // A fresh start has just wiped the whole bitmap, so the amount must be drawn even when it equals
  // the one drawn last.
  if (auction_current_bid == current_drawn && !started) return;
  current_drawn = auction_current_bid;
  Clear(current_bitmap, 0, 25, kCurrentW, 25);
  char16_t money[UDBRASS_MONEY_CHARS];
  UDBRASS_FormatMoney(auction_current_bid, static_cast<std::int16_t>(display_system), money, 1);
  Font(14, 700);
  if (UDBITMAPS_Usable(current_bitmap)) LANG_DrawText(current_bitmap, 10, 30, kWhite, money);
  LE_SEQNCR_Redraw(current_bitmap, kBidPlateLabel);
}

void DrawSeatTexts(int seat) {
  char16_t money[UDBRASS_MONEY_CHARS];
  if (UDBITMAPS_Usable(name_bitmaps[seat])) {
    Clear(name_bitmaps[seat], 0, 0, kNameW, kNameH);
    // More than four seats means narrow plates, so the names get a smaller font.
    Font(GAME_SeatCount() > kMostWideSeats ? 9 : 11, 600);
    DrawCentred(name_bitmaps[seat], kNameW / 2, 0, kBlack, SeatName(seat).c_str());
  }
  if (UDBITMAPS_Usable(bid_bitmaps[seat])) {
    Clear(bid_bitmaps[seat], 0, 0, kBidW, kBidH);
    UDBRASS_FormatMoney(auction_seat_bids[seat], static_cast<std::int16_t>(display_system), money, 0);
    Font(12, 700);
    DrawCentred(bid_bitmaps[seat], kBidW / 2, 5, kWhite, money);
  }
  if (UDBITMAPS_Usable(cash_bitmaps[seat])) {
    Clear(cash_bitmaps[seat], 0, 0, kCashW, kCashH);
    // Shows what the seat would have left after paying its own bid: 1500 in cash and a bid of 200
    // show 1300. It is redrawn when the bid changes, not when the cash does.
    UDBRASS_FormatMoney(mirror_game_state.seats[seat].cash - auction_seat_bids[seat],
                        static_cast<std::int16_t>(display_system), money, 1);
    Font(11, 600);
    DrawCentred(cash_bitmaps[seat], kCashW / 2, 5, kBlack, money);
  }
}

void WatchAuctioneer() {
  if (!auction_anim_running || auctioneer_ended) return;
  LE_SEQNCR_ElementRecord r;
  const bool running = LE_SEQNCR_GetElementInfo(auction_anim_running, kAuctioneerLabel, 0, &r, nullptr, nullptr,
                                                nullptr, nullptr) != 0;
  // An element the sequencer no longer knows counts as ended, just like one that has reached its
  // end time; otherwise the machine could wait forever.
  if (running && r.time < r.end_time) return;
  auctioneer_ended = true;
  // In the idle step the picture just stays until a message arrives.
  if (auction_step != AUCTION_IDLE) auction_step_due = 1;
}

void ChangeAuctioneer() {
  // Asking for the running sequence again does not restart it and leaves auctioneer_ended as it
  // is. Steps that wait for an ending therefore need an id different from the step before, which
  // the separate opening, closing and sold ids provide.
  if (auction_anim_wanted == auction_anim_running) return;
  Stop(auctioneer);
  auctioneer_ended = true;
  auction_anim_running = auction_anim_wanted;
  if (auction_anim_running) {
    Start(auctioneer, auction_anim_running, kAuctioneerLabel, 0, 0);
    auctioneer_ended = false;
  }
}

void Speak() {
  // The clip flag is compared too, because host lines and absolute clips are numbered separately.
  if (voice_wanted.number == auction_voice_number && (voice_wanted.clip ? 1 : 0) == auction_voice_is_clip) return;
  auction_voice_number = voice_wanted.number;
  auction_voice_is_clip = voice_wanted.clip ? 1 : 0;
  if (!auction_voice_number) return;
  ++auction_voices_started;
  if (voice_wanted.clip) UDSOUND_PlayHostClip(auction_voice_number, kVoiceMode);
  else UDSOUND_PlayHostLine(auction_voice_number, kVoiceMode);
}

// Only the elements go; the seat's text bitmaps stay allocated for the next auction.
void Unplace(SeatPlates& s) {
  for (Element* e : {&s.colour_plate, &s.strip, &s.frame, &s.token, &s.name, &s.bid, &s.cash}) Stop(*e);
  s.placed = false;
}

void PlaceSeats() {
  const int n = GAME_SeatCount();
  for (int i = 0; i < GAME_MAX_SEATS; ++i) {
    SeatPlates& s = seat_plates[i];
    // Bit i of the mask stands for seat i: a mask of 5 shows seats 0 and 2.
    const bool visible = Shown() && i < n && (auction_bidders >> i & 1);
    if (!visible) {
      if (s.placed) Unplace(s);
      continue;
    }
    const int x = auction_plate_x[i];
    // Seats share the strip and frame pictures, so the seat number in the label is what tells
    // their elements apart. Label ranges of different kinds overlap, for example 316 for seat 1's
    // plate and seat 0's token, but there the ids differ.
    const auto label = [i](std::uint16_t base) { return static_cast<std::uint16_t>(base + i); };
    if (!s.placed) {
      Start(s.colour_plate, colour_plate_base + static_cast<LE_DATA_DataId>(Colour(i)), label(kPlateLabel),
            x - auction_plate_width / 2, 510);
      Start(s.strip, kBidStrip, label(kPlateLabel), x - 65, 473);
      Start(s.frame, kBidFrame, label(kPlateLabel), x - 55, 446);
      Start(s.token, kTokenPictures[Token(i)], label(kTokenLabel), x, 560);
      s.shown_bid = auction_seat_bids[i];
      // The texts are drawn before their elements start, so the bitmaps never appear with the last
      // auction's figures.
      DrawSeatTexts(i);
      // The offsets 67, 55 and 67 are half of kNameW, kBidW and kCashW, which centres the bitmaps
      // on the plate; change them together.
      Start(s.name, name_bitmaps[i], label(kTextLabel), x - 67, 520);
      Start(s.bid, bid_bitmaps[i], label(kTextLabel), x - 55, 446);
      Start(s.cash, cash_bitmaps[i], label(kTextLabel), x - 67, 565);
      s.placed = true;
    } else if (s.shown_bid != auction_seat_bids[i]) {
      s.shown_bid = auction_seat_bids[i];
      DrawSeatTexts(i);
      for (Element* e : {&s.name, &s.bid, &s.cash})
        if (e->id) LE_SEQNCR_Redraw(e->id, e->label);
    }
  }
}

LE_DATA_DataId MakeBitmap(int w, int h) {
  const LE_DATA_DataId id = LE_GRAFIX_ObjectCreate(S16(w), S16(h), 0);
  if (UDBITMAPS_Usable(id)) LE_GRAFIX_FillRect(id, 0, 0, S16(w), S16(h), kTransparent);
  return id;
}

void Free(LE_DATA_DataId& id) {
  if (UDBITMAPS_Usable(id)) LE_DATA_FreeItem(id);
  id = LED_EI;
}

void OpenAuction(const GameMessage& m) {
  // At least one seat, so the layout always has a plate to place.
  const int n = std::max(1, GAME_SeatCount());
  UDAUCTION_LayOutPlates(n, auction_plate_x, &auction_plate_width);
  colour_plate_base = n > kMostWideSeats ? kColourPlateNarrow : kColourPlateWide;
  UDIBAR_SetIbarState(IBAR_IDLE, mirror_game_state.current_seat);
  for (int i = 0; i < GAME_MAX_SEATS; ++i) auction_seat_bids[i] = 0;
  auction_high_bidder = -1;
  // The lot field is a board square, except that 40 stands for a house and 41 for a hotel.
  const auto bid = GAME_Read<NotifyAuctionBid>(m);
  auction_bidders = bid.bidders_mask & 0xFF;
  // A square that cannot be owned shows no lot picture.
  auction_lot = bid.lot == 40 ? AUCTION_LOT_HOUSE : bid.lot == 41 ? AUCTION_LOT_HOTEL : GAME_SquareLot(bid.lot);
  if (Shown() && !auction_sold) return;  // the running presentation goes on
  // Saved before the mode changes, and only when coming from another screen. If a new auction
  // opens while the sold one is still showing, saving again would make the auction return to
  // itself.
  if (!Shown()) auction_return_mode = screen_mode;
  UDBOARD_SetScreenMode(SCREEN_AUCTION);
  auction_step = AUCTION_OPENING_1;
  auction_sold = 0;
  auction_step_due = 1;
}

}  // namespace

// Writes GAME_MAX_SEATS entries to centres, with 0 for the unused ones, so the array must be that
// long.
void UDAUCTION_LayOutPlates(int seats, std::int32_t* centres, std::int32_t* plate_width) {
  const int n = std::clamp(seats, 1, GAME_MAX_SEATS);
  const int w = n > kMostWideSeats ? kNarrowPlate : kWidePlate;
  *plate_width = w;
  // Three seats: 3 * 200 = 600 leaves four gaps of 50 and centres 150, 400 and 650. Six seats: 6 *
  // 134 = 804 does not fit, so the centres run from 67 to 733 about 133 apart and neighbours
  // overlap by a unit or so.
  if (n * w <= kLayoutWidth) {
    const int gap = (kLayoutWidth - n * w) / (n + 1);
    for (int i = 0; i < n; ++i) centres[i] = gap + i * (w + gap) + w / 2;
  } else {
    // Too wide side by side: the outer plates at the edges, the rest between.
    for (int i = 0; i < n; ++i) centres[i] = w / 2 + i * (kLayoutWidth - w) / (n - 1);
  }
  for (int i = n; i < GAME_MAX_SEATS; ++i) centres[i] = 0;
}

// Seven buttons of 18 units are 126 wide, so starting 63 left of the centre centres the row. For
// centre 100, button 0 covers 37 to 55 and button 6 covers 145 to 163.
void UDAUCTION_ButtonRect(int centre, int j, int* left, int* top, int* right, int* bottom) {
  *left = centre + AUCTION_BUTTON_WIDTH * j - 63;
  *right = *left + AUCTION_BUTTON_WIDTH;
  *top = AUCTION_BUTTON_TOP;
  *bottom = AUCTION_BUTTON_BOTTOM;
}

bool UDAUCTION_SeatHasButtons(int seat) {
  // The seat is checked first because it then indexes both arrays.
  return GAME_IsSeat(seat) && seat_plates[seat].placed && local_human_seats[seat] != 0;
}

// Overwrites element records and bitmap ids without stopping or freeing them, so a second call
// needs UDAUCTION_Shutdown in between.
void UDAUCTION_Init() {
  auction_step = AUCTION_OFF;
  auction_step_due = 0;
  auction_sold = 0;
  auction_anim_wanted = auction_anim_running = 0;
  auctioneer_ended = true;
  voice_wanted = Voice{};
  auction_voice_number = auction_voice_is_clip = auction_voices_started = 0;
  auction_high_bidder = -1;
  auction_bidders = 0;
  auction_lot = 0;
  auction_current_bid = 0;
  ack_pending = false;
  ack_mask = ack_stamp = 0;
  won_building_lots = 0;
  backdrop = lot_picture = current_plate = auctioneer = Element{};
  current_shown = false;
  current_drawn = 0;
  for (int i = 0; i < GAME_MAX_SEATS; ++i) {
    seat_plates[i] = SeatPlates{};
    auction_seat_bids[i] = 0;
    name_bitmaps[i] = MakeBitmap(kNameW, kNameH);
    bid_bitmaps[i] = MakeBitmap(kBidW, kBidH);
    cash_bitmaps[i] = MakeBitmap(kCashW, kCashH);
  }
  current_bitmap = MakeBitmap(kCurrentW, kCurrentH);
  screen_running = true;
}

void UDAUCTION_Shutdown() {
  for (SeatPlates& s : seat_plates)
    if (s.placed) Unplace(s);
  // The elements that show the text bitmaps are stopped before those bitmaps are freed below.
  for (Element* e : {&backdrop, &lot_picture, &current_plate, &auctioneer}) Stop(*e);
  current_shown = false;
  auction_anim_running = 0;
  for (int i = 0; i < GAME_MAX_SEATS; ++i) {
    Free(name_bitmaps[i]);
    Free(bid_bitmaps[i]);
    Free(cash_bitmaps[i]);
  }
  Free(current_bitmap);
  screen_running = false;
}

void UDAUCTION_Update() {
  PlaceBackdrop();
  if (!Shown()) {
    // Away from the auction screen the auctioneer is taken down, and a step that is due stays due
    // until the screen is shown.
    auction_anim_wanted = 0;
  } else if (auction_step_due) {
    auction_step_due = 0;
    RunStep();
  }
  PlaceLotPicture();
  PlaceCurrentBid();
  WatchAuctioneer();
  // Runs after the step has chosen its animation, so the choice starts in the same update, and
  // before Speak, so picture and voice begin together.
  ChangeAuctioneer();
  Speak();
  PlaceSeats();
}

void UDAUCTION_HandleEvent(const LE_QUEUE_MessageRecord* message) {
  if (!message || message->type != UIMSG_LEFT_BUTTON_DOWN || !Shown()) return;
  const int x = static_cast<int>(message->a), y = static_cast<int>(message->b);
  for (int seat = 0; seat < GAME_MAX_SEATS; ++seat) {
    if (!UDAUCTION_SeatHasButtons(seat)) continue;
    for (int j = 0; j < AUCTION_BID_BUTTONS; ++j) {
      int left, top, right, bottom;
      UDAUCTION_ButtonRect(auction_plate_x[seat], j, &left, &top, &right, &bottom);
      // Right and bottom are exclusive, so a click on the border of two buttons hits just one of
      // them.
      if (x < left || x >= right || y < top || y >= bottom) continue;
      // The offer is the current bid plus the button's step: at 120 the 50 button offers 170.
      // Nothing changes here until the host's notification comes back.
      NET_Post(static_cast<std::uint8_t>(seat), SEAT_HOST, ActionBid{auction_current_bid + auction_bid_steps[j]});
      break;
    }
  }
}

void UDAUCTION_HandleAuctionMessage(const GameMessage* m) {
  if (!m || (m->code != NOTIFY_AUCTION_BID && m->code != NOTIFY_AUCTION_STEP)) return;
  if (m->code == NOTIFY_AUCTION_BID) {
    const auto bid = GAME_Read<NotifyAuctionBid>(*m);
    auction_current_bid = bid.bid;
    // The host as high bidder announces a new auction; a seat there means that seat has bid.
    if (bid.high_bidder == SEAT_HOST) {
      // Without the screen (a headless series) nothing is shown.
      if (screen_running) OpenAuction(*m);
    } else if (GAME_IsSeat(bid.high_bidder)) {
      auction_seat_bids[bid.high_bidder] = auction_current_bid;
      auction_high_bidder = bid.high_bidder;
      // Replaces whatever step was waiting, so only the latest bid is announced if several arrive
      // before an update.
      auction_step = AUCTION_NEW_BID;
      auction_step_due = 1;
    }
    return;
  }
  const auto step = GAME_Read<NotifyAuctionStep>(*m);
  // Stored even when the screen is not shown, so the current bid stays in step with the host.
  auction_current_bid = step.bid;
  if (!Shown()) return;
  switch (step.step) {
    case AUCTION_GOING_ONCE_STEP:
      auction_step = AUCTION_GOING_ONCE;
      break;
    case AUCTION_GOING_TWICE_STEP:
      auction_step = AUCTION_GOING_TWICE;
      break;
    case AUCTION_SOLD_STEP:
      auction_step = AUCTION_CLOSING;
      // Lets OpenAuction start a fresh opening while this sale is still on screen.
      auction_sold = 1;
      break;
    default:
      // An unknown step returns before anything is made due and leaves the machine as it was.
      return;
  }
  auction_step_due = 1;
}

void UDAUCTION_SetAckRequest(const GameMessage* m) {
  if (!m) return;
  const auto request = GAME_Read<NotifyAckRequest>(*m);
  ack_mask = request.seats_mask;
  ack_stamp = request.stamp;
  ack_pending = true;
  // Only an opening still to be played holds the acknowledgement back.
  const bool opening = Shown() && auction_step >= AUCTION_OPENING_1 && auction_step <= AUCTION_ACKNOWLEDGE;
  // The opening test relies on the steps from AUCTION_OPENING_1 to AUCTION_ACKNOWLEDGE being
  // numbered in a row, 2 to 5. The mask and stamp are stored above because Acknowledge sends them.
  if (!screen_running || !opening) Acknowledge();
}
