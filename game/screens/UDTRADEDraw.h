// The trade screen as drawn: every element a sequencer element (data ID and
// label) started, moved or stopped only when what it shows changed.
#pragma once
#include <cstdint>

#include "TrevLib/L_Data.h"

// The trade's own font slot: the cash plates' font (the chat panel's size).
constexpr int TRADE_CASH_FONT_SLOT = 6;
// The pickers' font slot, left at 8 points bold by the drawing's set-up.
constexpr int TRADE_PICKER_FONT_SLOT = 7;

// Pictures of the screen.
constexpr LE_DATA_DataId TRADE_PIC_BACKGROUND = 0x502CD, TRADE_PIC_PROPOSER_SIDE = 0x502AD,
                         TRADE_PIC_NO_PROPOSER = 0x502B3, TRADE_PIC_PARTNER_SIDE = 0x502B4,
                         TRADE_PIC_NO_PARTNER = 0x502BA, TRADE_PIC_FRAME = 0x502BB, TRADE_PIC_KEYPAD_FIXED = 0x502DF,
                         TRADE_PIC_OFFER_PANEL = 0x502AC, TRADE_PIC_HELP_BACK = 0x502CF,
                         TRADE_PIC_PICKER_BACK = 0x502D0, TRADE_PIC_DEALS_ALLOWED = 0x502CE,
                         TRADE_PIC_FUTURE_RENT_ALLOWED = 0x502D1, TRADE_PIC_IMMUNITY_ALLOWED = 0x502D8,
                         TRADE_PIC_PROPOSE_LIT = 0x501B8, TRADE_PIC_PROPOSE_OFF = 0x501BA,
                         TRADE_PIC_CANCEL_LIT = 0x501AF, TRADE_PIC_CANCEL_OFF = 0x501B1, TRADE_PIC_TOKENS = 0x201C0,
                         TRADE_PIC_CASH_ICON = 0x20355, TRADE_PIC_JAIL_CARDS = 0x200DD,
                         TRADE_PIC_FUTURE_RENT_BUTTON = 0x51027, TRADE_PIC_IMMUNITY_BUTTON = 0x51053;
// Their labels (drawing order).
enum TradeLabel : std::uint16_t {
  TRADE_LABEL_BACKGROUND = 80,
  TRADE_LABEL_SIDES = 95,
  TRADE_LABEL_CASH_ICONS = 100,  // + plate
  TRADE_LABEL_KEYPAD_FIXED = 130,
  TRADE_LABEL_OFFER_PANEL = 140,
  TRADE_LABEL_PANEL_BACKS = 145,
  TRADE_LABEL_PANELS = 148,
  TRADE_LABEL_FUTURE_RENT_ALLOWED = 150,
  TRADE_LABEL_DEALS_ALLOWED = 155,
  TRADE_LABEL_IMMUNITY_ALLOWED = 160,
  TRADE_LABEL_CANCEL = 201,
  TRADE_LABEL_PROPOSE = 202,
  TRADE_LABEL_PROPOSER_TOKEN = 274,
  TRADE_LABEL_PARTNER_TOKEN = 275,
  TRADE_LABEL_ICONS = 275,  // + bit number of a jail card's or deal's state
  TRADE_LABEL_DEEDS = 324,  // + 50 x stack + the deed's label offset
  TRADE_LABEL_CASH_PLATES = 474,
  TRADE_LABEL_SLIDE = 626,  // + 50 x destination stack
  TRADE_LABEL_FRAME = 1000,
};

constexpr int TRADE_LABEL_STEP = 50;  // between the labels of two deed stacks

// Places of the screen, in layout units.
constexpr int TRADE_PANEL_W = 200, TRADE_PANEL_H = 225, TRADE_PICKER_PANEL_X = 600;
constexpr int TRADE_NAME_W = 135, TRADE_NAME_H = 35, TRADE_NAME_Y = 229, TRADE_PROPOSER_NAME_X = 56,
              TRADE_PARTNER_NAME_X = 604;
constexpr int TRADE_TOKEN_Y = 235, TRADE_PROPOSER_TOKEN_X = 10, TRADE_PARTNER_TOKEN_RIGHT = 790;
constexpr int TRADE_PLATE_W = 50, TRADE_PLATE_H = 11;
extern const std::int32_t trade_plate_place[4][2], trade_cash_icon_place[4][2];
// Jail-card icons and deal buttons by state bit (0-3) and deck or deal kind.
extern const std::int32_t trade_jail_icon_place[4][2][2], trade_deal_button_place[4][2][2];

// What the screen shows now.
extern std::int32_t trade_shown_pair;     // TRADE_NO_PAIR while the screen is down
extern std::int32_t trade_cash_shown[4];  // the value each plate shows; -1 right after it came into view
extern std::int32_t trade_jail_drawn[2], trade_deals_drawn[2];
constexpr std::int32_t TRADE_SLIDE_NONE = 0;
extern std::int32_t trade_slide_step;  // TRADE_SLIDE_NONE; 1-3 the quarter of the way the sliding deed is at
extern std::int32_t trade_slide_square;
// The square whose deed the input moves into or out of an offer: the next
// redraw slides it there (-1 none). Deeds the host's items move just appear.
extern std::int32_t trade_slide_request;
extern std::uint32_t trade_slide_tick;

// The bitmaps and fonts, from the screen's init; their freeing, from its shut-down.
void UDTRADE_CreateDrawing();
void UDTRADE_FreeDrawing();
// Brings every element in line with the trade and its view (from the redraw).
void UDTRADE_DrawScreen();
// The sliding deed's next step, every more than TRADE_SLIDE_STEP_MS (from the update).
void UDTRADE_StepSlide();
// The card a deed of the square shows on the screen: the lot's card
// (UDTRADE_DeedPicture) with the lot's name written on its paper, its
// buildings on its band and, mortgaged, the word on its stamp; one bitmap a
// square, redrawn when what it shows changes. The lot's card itself when the
// bitmap cannot be made.
LE_DATA_DataId UDTRADE_DeedCard(int square, bool mortgaged);
constexpr int TRADE_TEXT_MORTGAGED = 2035;

// The panel the deal pickers draw in (200 x 225, at 600, 0).
LE_DATA_DataId UDTRADE_PickerPanel();
