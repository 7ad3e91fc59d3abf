// UDAUCTION: the auction screen. It shows an auction the host runs (a lot,
// or a house or hotel), the auctioneer's animations and lines, a plate group
// per bidding seat and bid buttons for the persons at this machine; it
// acknowledges the opening once its lines have played and returns to the
// screen mode it came from.
#pragma once
#include <cstdint>

#include "TrevLib/L_Queue.h"
#include "game/core/GameMessage.h"
#include "game/core/GameState.h"

enum AuctionStep : std::int32_t {
  AUCTION_OFF = 0,
  AUCTION_IDLE = 1,
  AUCTION_OPENING_1 = 2,
  AUCTION_OPENING_2 = 3,
  AUCTION_OPENING_3 = 4,
  AUCTION_ACKNOWLEDGE = 5,
  AUCTION_NEW_BID = 6,
  AUCTION_GOING_ONCE = 7,
  AUCTION_GOING_TWICE = 8,
  AUCTION_CLOSING = 9,
  AUCTION_SOLD = 10,
  AUCTION_LEAVE = 11,
};

// The lot numbers of a building auction (after the 28 ownable lots).
constexpr std::int32_t AUCTION_LOT_HOUSE = 28;
constexpr std::int32_t AUCTION_LOT_HOTEL = 29;
constexpr int AUCTION_BID_BUTTONS = 7;
// The bid buttons' row and the width of each, in layout units.
constexpr int AUCTION_BUTTON_TOP = 478, AUCTION_BUTTON_BOTTOM = 509, AUCTION_BUTTON_WIDTH = 18;
constexpr int AUCTION_PLATE_Y = 450;

// The auctioneer's sequences by step (three choices where a step has three),
// and the lines it speaks.
constexpr std::uint32_t AUCTION_ANIM_OPENING_1[3] = {0x3000E, 0x30017, 0x30018};
constexpr std::uint32_t AUCTION_ANIM_OPENING_2[3] = {0x3000F, 0x30019, 0x3001A};
constexpr std::uint32_t AUCTION_ANIM_OPENING_3[3] = {0x3001B, 0x3001C, 0x30010};
constexpr std::uint32_t AUCTION_ANIM_BID = 0x30011, AUCTION_ANIM_GOING_ONCE = 0x30012,
                        AUCTION_ANIM_GOING_TWICE = 0x30013, AUCTION_ANIM_CLOSING = 0x30014;
constexpr std::uint32_t AUCTION_ANIM_SOLD[3] = {0x30015, 0x3001D, 0x3001E};
constexpr int AUCTION_LINE_OPENING_1 = 62, AUCTION_LINE_OPENING_2 = 63, AUCTION_LINE_OPENING_3 = 64,
              AUCTION_LINE_GOING_ONCE = 66, AUCTION_LINE_GOING_TWICE = 67, AUCTION_LINE_CLOSED_WITH_BID = 68,
              AUCTION_LINE_LOT_SOLD = 69;
constexpr int AUCTION_CLIP_BID_BY_TOKEN = 2145, AUCTION_CLIP_NO_BID = 2159, AUCTION_CLIP_BUILDING_SOLD = 2161;

extern std::int32_t auction_step;
extern std::int32_t auction_step_due;
extern std::int32_t auction_sold;
extern std::int32_t auction_intro_played;
extern std::int32_t auction_current_bid;
extern std::int32_t auction_high_bidder;
extern std::int32_t auction_bidders;
extern std::int32_t auction_lot;  // 0-27, AUCTION_LOT_HOUSE or _HOTEL; -1 no lot picture
extern std::int32_t auction_seat_bids[GAME_MAX_SEATS];
extern std::int32_t auction_plate_x[GAME_MAX_SEATS];
extern std::int32_t auction_plate_width;
// The screen mode the auction returns to (its own: the trade screen keeps another).
extern std::int32_t auction_return_mode;
extern const std::int32_t auction_bid_steps[AUCTION_BID_BUTTONS];
// The auctioneer's sequence wanted and the one running (0 none).
extern std::uint32_t auction_anim_wanted, auction_anim_running;
// The voice last played (a host line, or an absolute clip) and how many were started.
extern std::int32_t auction_voice_number, auction_voice_is_clip, auction_voices_started;

// Plate centres of `seats` seats (2-6) and the plate width: evenly spaced,
// every plate inside the 800 units.
void UDAUCTION_LayOutPlates(int seats, std::int32_t* centres, std::int32_t* plate_width);
// The rectangle of bid button j of the plate group centred at x.
void UDAUCTION_ButtonRect(int centre, int j, int* left, int* top, int* right, int* bottom);
// The seats whose bid buttons answer: placed on the screen and played by a person here.
bool UDAUCTION_SeatHasButtons(int seat);

void UDAUCTION_Init();
void UDAUCTION_Shutdown();
void UDAUCTION_Update();
void UDAUCTION_HandleEvent(const LE_QUEUE_MessageRecord* message);
// NOTIFY_AUCTION_BID and NOTIFY_AUCTION_STEP.
void UDAUCTION_HandleAuctionMessage(const GameMessage* message);
// NOTIFY_ACK_REQUEST for NOTIFY_AUCTION_BID: the seats and stamp to
// acknowledge once the opening lines have played; at once when the screen
// is not presenting an opening (or not running at all, as in a headless series).
void UDAUCTION_SetAckRequest(const GameMessage* message);
