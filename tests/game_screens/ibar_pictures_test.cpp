// The control bar's pictures as the data builder makes them, held against
// the bar's own geometry: every slot's four sequences in both looks show
// its button where the bar hit-tests it, the panels, cards, bank panel and
// quit answers have the sizes the bar reads; and a few of them drawn
// together (golden pictures).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "TrevLib/L_Blit.h"
#include "TrevLib/L_DirIni.h"
#include "TrevLib/L_Fonts.h"
#include "TrevLib/L_Rend2D.h"
#include "TrevLib/L_Types.h"
#include "game/board/BoardSquares.h"
#include "game/core/Lang.h"
#include "game/screens/UDIBAR.h"
#include "golden.h"
#include "platform/bytes.h"
#include "platform/msgbox.h"
#include "platform/window.h"
#include "drawn_screen_fixture.h"
#include "seqncr_fixture.h"
#include "tools/datamaker/BarPictures.h"
#include "two_surface_display.h"

namespace {

using datawriter::Item;

Item Made(std::uint32_t id) {
  Item item;
  std::string error;
  EXPECT_TRUE(datawriter::BarItem(id, ESTATORY_CONTENT_DIR, &item, &error)) << std::hex << id << ": " << error;
  return item;
}

struct Placed {
  int w = 0, h = 0, x = 0, y = 0;
};

Placed Header(const Item& item) {
  if (item.type != LE_DATA_DataUAP || item.bytes.size() < 16) return {};
  const std::uint8_t* b = item.bytes.data();
  return {plat::GetLE16(b), plat::GetLE16(b + 2), plat::GetLE16(b + 4), plat::GetLE16(b + 6)};
}

// A 2D grouping's timing and the bitmaps it shows.
struct Shown {
  std::uint32_t id;
  std::int32_t start, end;  // end 0: for ever
};
struct Sequence {
  std::int32_t end = -1;
  int end_mode = -1;
  std::vector<Shown> shown;
};

std::int32_t Signed24(std::uint32_t v) { return static_cast<std::int32_t>(v << 8) >> 8; }

Sequence Read(const Item& item) {
  Sequence s;
  const auto& b = item.bytes;
  if (item.type != LE_DATA_DataChunky || b.size() < 16 || plat::GetLE32(b.data()) >> 24 != 1) return s;
  s.end = Signed24(plat::GetLE32(b.data() + 8));
  s.end_mode = static_cast<int>(plat::GetLE32(b.data() + 12) & 7);
  const std::size_t length = plat::GetLE32(b.data()) & 0xFFFFFF;
  for (std::size_t at = 16; at + 4 <= length && at + 4 <= b.size();) {
    const std::uint32_t head = plat::GetLE32(b.data() + at);
    const std::size_t size = head & 0xFFFFFF;
    if (size < 5) break;
    if (head >> 24 == 3 && at + 20 <= b.size())
      s.shown.push_back({plat::GetLE32(b.data() + at + 16), Signed24(plat::GetLE32(b.data() + at + 4)),
                         Signed24(plat::GetLE32(b.data() + at + 8))});
    at += size;
  }
  return s;
}

// A state in which each slot shows, so its button's rectangle is the one the bar hit-tests.
constexpr int kSlotState[IBAR_SLOTS] = {
    IBAR_BUY_OR_AUCTION,
    IBAR_BUY_OR_AUCTION,
    IBAR_ROLL,
    IBAR_END_TURN,
    IBAR_ROLL,
    IBAR_INCOME_TAX,
    IBAR_INCOME_TAX,
    IBAR_ROLL,
    IBAR_TRADE_REVIEW,
    IBAR_TRADE_REVIEW,
    IBAR_RAISE_CASH,
    IBAR_TRADE_REVIEW,
    IBAR_ROLL,
    IBAR_ROLL,
    IBAR_ROLL,
    IBAR_JAIL_ROLL_PAY,
    IBAR_GAME_OVER,
    IBAR_ROLL,
    IBAR_ROLL,
    IBAR_ROLL,
    IBAR_ROLL,
    IBAR_GAME_OVER,
    IBAR_IDLE,
    IBAR_JAIL_PAY_CARD,
    IBAR_BUILDING_AUCTION_OFFER,
    IBAR_BUILDING_AUCTION_OFFER_HOTELS,
    IBAR_PLACE_WON_BUILDING,
    IBAR_PLACE_WON_HOTEL,
};

TEST(IbarPictures, EverySlotShowsItsButtonWhereTheBarHitsItInFourFramesAndBothLooks) {
  UDIBAR_Init();
  for (int k = 0; k < IBAR_SLOTS; ++k) {
    const int button = UDIBAR_SlotButton(k, kSlotState[k]);
    plat::Rect rect{0, 450, 800, 600};  // slots without a button stay on the bar
    if (button >= 0) rect = UDIBAR_ButtonRects(kSlotState[k])[button];
    std::vector<datawriter::Bytes> whole(2);
    for (int look = 0; look < 2; ++look)
      for (int f = 0; f < 4; ++f) {
        SCOPED_TRACE("slot " + std::to_string(k) + " frame " + std::to_string(f) + (look ? " greyed" : " active"));
        const Sequence s = Read(Made((look ? 0x50106 : 0x5008A) + 4 * k + f));
        ASSERT_NE(s.end_mode, -1) << "not a 2D grouping";
        EXPECT_EQ(s.end_mode, f == 1 ? 3 : 2) << "shown loops, the others hold";
        EXPECT_GT(s.end, 0);
        if (k == 22) {
          EXPECT_TRUE(s.shown.empty());
          continue;
        }
        ASSERT_FALSE(s.shown.empty());
        for (const Shown& b : s.shown) {
          const Placed p = Header(Made(b.id));
          ASSERT_GT(p.w, 0) << std::hex << b.id << " is not a picture";
          EXPECT_GE(p.x, rect.left);
          EXPECT_GE(p.y, rect.top);
          EXPECT_LE(p.x + p.w, rect.right);
          EXPECT_LE(p.y + p.h, rect.bottom);
          if (f == 2 || f == 3) {
            EXPECT_TRUE(b.end > 0 && b.start + b.end <= s.end) << "left on screen";
          }
        }
        const Shown& last = s.shown.back();
        if (f == 0) {
          // Come on, the whole button stays.
          EXPECT_EQ(last.end, 0);
          const Placed p = Header(Made(last.id));
          if (button >= 0) {
            EXPECT_EQ(p.x, rect.left);
            EXPECT_EQ(p.y, rect.top);
            EXPECT_EQ(p.w, rect.right - rect.left);
            EXPECT_EQ(p.h, rect.bottom - rect.top);
          }
          whole[look] = Made(last.id).bytes;
          EXPECT_LE(last.start, static_cast<std::int32_t>(datawriter::kBarSlotComeTicks));
        }
        if (f == 1) {
          EXPECT_EQ(Read(Made((look ? 0x50106 : 0x5008A) + 4 * k)).shown.back().id, s.shown[0].id);
        }
        if (f == 3) {
          EXPECT_NE(Made(s.shown[0].id).bytes, whole[look]) << "the press looks like the button";
        }
      }
    if (k != 22) {
      EXPECT_NE(whole[0], whole[1]) << "slot " << k << ": the greyed look is the active one";
    }
  }
}

TEST(IbarPictures, PanelsCardsAndBoxesHaveTheSizesTheBarReadsAndNoOffsets) {
  UDIBAR_Init();
  struct Case {
    std::uint32_t first, last;
    int w, h;
  };
  const plat::Rect& card = strip_card_rect[0];
  const Case cases[] = {
      {0x2015B, 0x20160, 800, 150},  // bar backgrounds by colour, at 0, 450
      {0x20162, 0x20162, 800, 150},  // the bank's
      {0x20163, 0x201B6, card.right - card.left, card.bottom - card.top},
      {0x201C0, 0x201CA, 40, 28},  // tokens at x + 5, 565 on a panel
      {0x201CB, 0x201D0, UDIBAR_PanelWidth(4), IBAR_PANEL_HEIGHT},
      {0x201D1, 0x201D6, UDIBAR_PanelWidth(5), IBAR_PANEL_HEIGHT},
      {0x502F5, 0x502F5, IBAR_BANK_PANEL_W, IBAR_BANK_PANEL_BOTTOM - IBAR_PANEL_Y},
      {0x516BA, 0x516BA, 381 - 299 + 1, 219 - 183 + 1},  // yes: the click box at 299, 183
      {0x50E4F, 0x50E4F, 501 - 419 + 1, 219 - 183 + 1},  // no
      {0x201B9, 0x201B9, 140, 20},                       // the name bitmap the name is centred in
  };
  for (const Case& c : cases)
    for (std::uint32_t id = c.first; id <= c.last; ++id) {
      const Placed p = Header(Made(id));
      EXPECT_EQ(p.w, c.w) << std::hex << id;
      EXPECT_EQ(p.h, c.h) << std::hex << id;
      EXPECT_EQ(p.x, 0) << std::hex << id;
      EXPECT_EQ(p.y, 0) << std::hex << id;
    }
  // Every strip card rectangle is as large as the first.
  for (const plat::Rect& r : strip_card_rect) {
    EXPECT_EQ(r.right - r.left, card.right - card.left);
    EXPECT_EQ(r.bottom - r.top, card.bottom - card.top);
  }
  // The jail cards and counters, at 740, 506 and 750, 525, stay on the screen
  // and above the panels; the quit answers lie inside the box at 289, 83.
  const Placed deck1 = Header(Made(0x50993)), houses = Header(Made(0x201BE));
  EXPECT_LE(750 + deck1.w, 800);
  EXPECT_LE(525 + deck1.h, IBAR_PANEL_Y);
  EXPECT_LE(750 + houses.w, 800);
  EXPECT_LE(525 + houses.h, IBAR_PANEL_Y);
  const Placed box = Header(Made(0x502F4));
  EXPECT_LE(419 + 83, 289 + box.w);
  EXPECT_LE(183 + 37, 83 + box.h);
}

// ---- Drawn together ----

// The pictures drawn over an RGBA picture whose top-left is (x0, y0) of the
// screen, each at its own offset plus (x, y); entry 0 stays clear.
struct Sketch {
  plat::RgbaImage image;
  int x0, y0;
  Sketch(int w, int h, int x, int y) : x0(x), y0(y) {
    image.width = w;
    image.height = h;
    image.pixels.assign(static_cast<std::size_t>(w) * h * 4, 0);
    for (std::size_t i = 3; i < image.pixels.size(); i += 4) image.pixels[i] = 255;
  }
  void Draw(std::uint32_t id, int x = 0, int y = 0) {
    const Item item = Made(id);
    const Placed p = Header(item);
    ASSERT_GT(p.w, 0) << std::hex << id;
    const std::uint8_t* b = item.bytes.data();
    const int colours = plat::GetLE16(b + 12), pitch = (p.w + 3) & ~3;
    const std::uint8_t* rows = b + 16 + 8 * colours;
    for (int r = 0; r < p.h; ++r)
      for (int c = 0; c < p.w; ++c) {
        const int e = rows[static_cast<std::size_t>(r) * pitch + c];
        const int sx = x + p.x + c - x0, sy = y + p.y + r - y0;
        if (e == 0 || sx < 0 || sy < 0 || sx >= image.width || sy >= image.height) continue;
        const std::uint32_t rgb = plat::GetLE32(b + 16 + 8 * e);
        std::uint8_t* px = &image.pixels[(static_cast<std::size_t>(sy) * image.width + sx) * 4];
        px[0] = static_cast<std::uint8_t>(rgb >> 16), px[1] = static_cast<std::uint8_t>(rgb >> 8);
        px[2] = static_cast<std::uint8_t>(rgb);
      }
  }
  // The picture a slot's frame shows at `tick`.
  void DrawSlot(int slot, int frame, bool greyed, std::int32_t tick) {
    const Sequence s = Read(Made(datawriter::BarSlotId(slot, frame, greyed)));
    for (const Shown& b : s.shown)
      if (tick >= b.start && (b.end == 0 || tick < b.start + b.end)) Draw(b.id);
  }
};

// The bar of a four-seat game in the roll state: its buttons, the deed
// strip's three looks, the panels with one seat in jail, the bank's
// counters and the current player's marker.
TEST(IbarPictures, TheBarOfAFourSeatGameIsDrawn) {
  UDIBAR_Init();
  Sketch s(800, 150, 0, 450);
  s.Draw(0x2015B + 1);
  for (int slot : {2, 4, 7, 12, 14, 17, 18, 19, 20}) s.DrawSlot(slot, 1, false, 0);
  for (int lot = 0; lot < BOARD_OWNABLE_LOTS; ++lot) {
    const std::uint32_t look = lot % 3 == 0 ? 0x20163 : lot % 3 == 1 ? 0x2017F : 0x2019B;
    s.Draw(look + static_cast<std::uint32_t>(lot), strip_card_rect[lot].left, strip_card_rect[lot].top);
  }
  const int tokens[4] = {0, 3, 8, 10};
  for (int i = 0; i < 4; ++i) {
    const int x = UDIBAR_PanelX(i, 4);
    s.Draw(0x201CB + static_cast<std::uint32_t>(i), x, IBAR_PANEL_Y);
    s.Draw(0x201C0 + static_cast<std::uint32_t>(tokens[i]), x + 5, 565);
    if (i == 2) s.Draw(0x201BF, x + 1, 559);
  }
  s.Draw(0x502F5, IBAR_BANK_PANEL_X, IBAR_PANEL_Y);
  s.Draw(0x201BE, 740, 506);
  s.Draw(0x201BD, 750, 525);
  s.Draw(0x201B9, 336, 530);
  const Sequence marker = Read(Made(0x2005F + 3));
  ASSERT_FALSE(marker.shown.empty());
  EXPECT_EQ(marker.end_mode, 3);
  s.Draw(marker.shown[0].id, 0, -4);
  EXPECT_TRUE(MatchesGolden("ibar/bar_four_seats", s.image));
}

// The current player's name is written in black (colour 0) at 336, 530 over
// the bar's background: on every background, seat's or bank's, the field
// under it is light enough for black to read at 4.5 : 1 or more.
TEST(IbarPictures, TheCurrentPlayersNameReadsOnEveryBarBackground) {
  const auto luminance = [](const std::uint8_t* px) {
    double l = 0;
    const double weights[3] = {0.2126, 0.7152, 0.0722};
    for (int i = 0; i < 3; ++i) {
      const double c = px[i] / 255.0;
      l += weights[i] * (c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
    }
    return l;
  };
  for (std::uint32_t background : {0x2015Bu, 0x2015Cu, 0x2015Du, 0x2015Eu, 0x2015Fu, 0x20160u, 0x20162u}) {
    Sketch s(800, 150, 0, 450);
    s.Draw(background, 0, 450);
    double lowest = 1;
    // Inside the plate's frame, where a name's letters fall.
    for (int y = 530 + 2; y < 530 + 18; ++y)
      for (int x = 336 + 2; x < 336 + 138; ++x)
        lowest = std::min(lowest, luminance(&s.image.pixels[(static_cast<std::size_t>(y - 450) * 800 + x) * 4]));
    EXPECT_GE((lowest + 0.05) / 0.05, 4.5) << "background " << std::hex << background;
  }
}

// One button through its frames, active and greyed: coming on, shown with
// the light passing, pressed, going; with the jail cards, the five-seat
// panels, the tokens and the quit question.
TEST(IbarPictures, AButtonsFramesThePanelsOfFiveTheTokensAndTheQuitQuestionAreDrawn) {
  Sketch frames(6 * 104, 2 * 30, 0, 0);
  const int ticks[6][2] = {{0, 3}, {0, 9}, {1, 160}, {3, 0}, {2, 6}, {1, 0}};  // frame, tick
  for (int look = 0; look < 2; ++look)
    for (int i = 0; i < 6; ++i) {
      Sketch one(102, 28, 361, 455);
      one.DrawSlot(17, ticks[i][0], look == 1, ticks[i][1]);
      for (int r = 0; r < 28; ++r)
        std::copy_n(&one.image.pixels[static_cast<std::size_t>(r) * 102 * 4], 102 * 4,
                    &frames.image.pixels[(static_cast<std::size_t>(look * 30 + r) * frames.image.width + i * 104) * 4]);
    }
  EXPECT_TRUE(MatchesGolden("ibar/roll_button_frames", frames.image));

  Sketch panels(800, 40, 0, 558);
  for (int i = 0; i < 5; ++i) {
    const int x = UDIBAR_PanelX(i, 5);
    panels.Draw(0x201D1 + static_cast<std::uint32_t>(i), x, IBAR_PANEL_Y);
    panels.Draw(0x201C0 + static_cast<std::uint32_t>(2 * i + 1), x + 5, 565);
  }
  panels.Draw(0x201BF, UDIBAR_PanelX(4, 5) + 1, 559);
  panels.Draw(0x502F5, IBAR_BANK_PANEL_X, IBAR_PANEL_Y);
  EXPECT_TRUE(MatchesGolden("ibar/panels_five_seats", panels.image));

  Sketch tokens(11 * 44, 28, 0, 0);
  for (int t = 0; t < 11; ++t) tokens.Draw(0x201C0 + static_cast<std::uint32_t>(t), 44 * t, 0);
  EXPECT_TRUE(MatchesGolden("ibar/tokens", tokens.image));

  Sketch quit(222, 140 + 60, 289, 83);
  quit.Draw(0x502F4, 289, 83);
  quit.Draw(0x516BA, 299, 183);
  quit.Draw(0x50E4F, 419, 183);
  quit.Draw(0x50992, 289 + 40, 83 + 150);
  quit.Draw(0x50993, 289 + 110, 83 + 150);
  EXPECT_TRUE(MatchesGolden("ibar/quit_question_and_jail_cards", quit.image));
}

// The slots' sequences run by the engine from the built data set on its
// memory display, started at 0, 0 with the bar's clock mode.
class IbarSlotsOnScreen : public SeqncrFixture {
 protected:
  static constexpr int kW = 800, kH = 600;
  void SetUp() override {
    plat::SelectBackend(plat::Backend::Null);
    plat::SetBoxPresenter([](const plat::BoxRequest&) { return 0; });
    SeqncrFixture::SetUp();
    ASSERT_NO_FATAL_FAILURE(StartDrawnDisplay(kW, kH));
  }
  void TearDown() override {
    StopDrawnDisplay();
    SeqncrFixture::TearDown();
    ResetDrawnScreenGlobals();
  }
  // The rectangle of what the next frame draws on a black screen (left =
  // right when nothing is).
  static plat::Rect Drawn() {
    plat::BltFx fx;
    fx.fillColor = LE_BLT_RGBToPixel(0);
    TwoSurfaceDisplay::Render()->Blt(nullptr, nullptr, nullptr, plat::BLT_COLORFILL, &fx);
    LE_GRAFIX_InvalidateRect(nullptr);
    Frame(1);
    const plat::RgbaImage screen = TwoSurfaceDisplay::Primary()->ToRgba();
    plat::Rect r{kW, kH, 0, 0};
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const std::uint8_t* px = &screen.pixels[(static_cast<std::size_t>(y) * kW + x) * 4];
        if (px[0] == 0 && px[1] == 0 && px[2] == 0) continue;
        r.left = std::min(r.left, x), r.top = std::min(r.top, y);
        r.right = std::max(r.right, x + 1), r.bottom = std::max(r.bottom, y + 1);
      }
    if (r.right == 0) r = plat::Rect{0, 0, 0, 0};
    return r;
  }
};

TEST_F(IbarSlotsOnScreen, ASlotComesOnAtItsButtonHoldsLoopsAndGoesLeavingNothing) {
  UDIBAR_Init();
  struct Case {
    int slot, state;
  };
  const Case cases[] = {{IBAR_SLOT_ROLL, IBAR_ROLL},
                        {IBAR_SLOT_BUY, IBAR_BUY_OR_AUCTION},
                        {IBAR_SLOT_TRADE_ANSWER_C, IBAR_TRADE_REVIEW},
                        {IBAR_SLOT_CAMERA, IBAR_ROLL}};
  for (const Case& c : cases) {
    for (const bool greyed : {false, true}) {
      SCOPED_TRACE("slot " + std::to_string(c.slot) + (greyed ? " greyed" : " active"));
      const plat::Rect want = UDIBAR_ButtonRects(c.state)[UDIBAR_SlotButton(c.slot, c.state)];
      const LE_DATA_DataId on = datawriter::BarSlotId(c.slot, 0, greyed);
      ASSERT_EQ(LE_SEQNCR_StartXYClockMode(on, 1002, 0, 0, 2), 1);
      Frame(1);
      EXPECT_EQ(LE_SEQNCR_IsFinished(on, 1002, 0), 0);
      Frames(static_cast<int>(datawriter::kBarSlotComeTicks));
      EXPECT_NE(LE_SEQNCR_IsFinished(on, 1002, 0), 0) << "coming on never ends";
      plat::Rect r = Drawn();
      EXPECT_EQ(r.left, want.left);
      EXPECT_EQ(r.top, want.top);
      EXPECT_EQ(r.right, want.right);
      EXPECT_EQ(r.bottom, want.bottom);
      LE_SEQNCR_Stop(on, 1002);

      const LE_DATA_DataId shown = datawriter::BarSlotId(c.slot, 1, greyed);
      ASSERT_EQ(LE_SEQNCR_StartXYClockMode(shown, 1002, 0, 0, 2), 1);
      Frames(static_cast<int>(3 * datawriter::kBarSlotLoopTicks) + 7);
      EXPECT_EQ(LE_SEQNCR_IsFinished(shown, 1002, 0), 0) << "the shown loop ends";
      r = Drawn();
      EXPECT_EQ(r.left, want.left);
      EXPECT_EQ(r.bottom, want.bottom);
      LE_SEQNCR_Stop(shown, 1002);

      for (const int frame : {2, 3}) {
        const LE_DATA_DataId off = datawriter::BarSlotId(c.slot, frame, greyed);
        ASSERT_EQ(LE_SEQNCR_StartXYClockMode(off, 1002, 0, 0, 2), 1);
        Frames(static_cast<int>(datawriter::kBarSlotComeTicks * 2));
        EXPECT_NE(LE_SEQNCR_IsFinished(off, 1002, 0), 0);
        r = Drawn();
        EXPECT_EQ(r.right, r.left) << "frame " << frame << " leaves a picture";
        LE_SEQNCR_Stop(off, 1002);
        Frame(1);
      }
    }
  }
}

}  // namespace
