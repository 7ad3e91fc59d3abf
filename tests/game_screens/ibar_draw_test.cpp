// The control bar's frame on a running sequencer and the engine's memory
// display: the button slots' animations, the card being drawn, the deed
// popups, the panels and the bank's counters, and golden pictures of the bar.
// The pictures are fixtures made here at the bar's data IDs (plain colours
// placed where the bar expects them), so the pictures of the real data set
// can change without changing these goldens.
#include <string>
#include <vector>

#include "TrevLib/L_Blit.h"
#include "TrevLib/L_DirIni.h"
#include "TrevLib/L_Fonts.h"
#include "TrevLib/L_Rend2D.h"
#include "game/core/DataFiles.h"
#include "game/core/Lang.h"
#include "game/screens/UDFRONT.h"
#include "game/screens/UDMONEY.h"
#include "drawn_screen_fixture.h"
#include "golden.h"
#include "ibar_fixture.h"
#include "platform/msgbox.h"
#include "seqncr_fixture.h"
#include "temp_folder.h"
#include "tools/datawriter/DataWriter.h"
#include "two_surface_display.h"

namespace {

namespace dw = datawriter;
constexpr int kW = 800, kH = 600;
// Lengths given to the slot and card sequences below. The tests count their ticks from these two
// values, so a change here moves the waits along with the data.
constexpr int kSlotTicks = 30, kCardTicks = 10;
// Fixture bitmaps that the fixture sequences show.
constexpr LE_DATA_DataId kSlotBitmaps = 0x51000, kCardBitmaps = 0x51200, kMarkerBitmap = 0x20300,
                         kOpeningBitmap = 0x20301;

// Scales the three channels one by one with integer division and caps each at 255, so a bright
// channel cannot spill into its neighbour. 0xC03030 at 160 percent: 192 becomes 307 and is capped
// at 255, 48 becomes 76, giving 0xFF4C4C.
std::uint32_t Shade(std::uint32_t rgb, int percent) {
  auto c = [&](int shift) { return std::min<std::uint32_t>(255, ((rgb >> shift) & 255) * percent / 100) << shift; };
  return c(16) | c(8) | c(0);
}

// One base colour per seat colour index. Different percentages of it give the three pictures made
// for that index, so they stay related but distinguishable.
constexpr std::uint32_t kColours[6] = {0xC03030, 0x3060C0, 0x30A040, 0xD0A020, 0x9040B0, 0x30A0A0};

// The button a slot sits on and the table of the state it shows in.
plat::Rect SlotRect(int slot) {
  // Most slots are looked up in the roll state. The buy pair and the tax pair are looked up in the
  // states that carry their buttons.
  int state = IBAR_ROLL;
  if (slot == IBAR_SLOT_DECLINE || slot == IBAR_SLOT_BUY) state = IBAR_BUY_OR_AUCTION;
  if (slot == IBAR_SLOT_TAX_FIXED || slot == IBAR_SLOT_TAX_PERCENT) state = IBAR_INCOME_TAX;
  // A negative button means the slot has no place in that state. The empty rectangle returned then
  // makes the constructor skip the slot's pictures.
  const int button = UDIBAR_SlotButton(slot, state);
  return button < 0 ? plat::Rect{0, 0, 0, 0} : UDIBAR_ButtonRects(state)[button];
}

// The two data files of the bar's pictures.
struct FixtureData {
  // A vector position is the low 16 bits of the data ID. IDs whose high half is 2 go to main, the
  // others to screens.
  std::vector<dw::Item> main, screens;

  // Grows the file as far as the ID needs and leaves default items in the gaps. A second item put
  // at the same ID replaces the first.
  static void Put(std::vector<dw::Item>& file, LE_DATA_DataId id, dw::Item item) {
    const std::size_t i = id & 0xFFFF;
    if (file.size() <= i) file.resize(i + 1);
    file[i] = std::move(item);
  }
  void Picture(LE_DATA_DataId id, int w, int h, std::uint32_t rgb, int x = 0, int y = 0) {
    Put((id >> 16) == 2 ? main : screens, id, dw::Item{LE_DATA_DataUAP, dw::Uap(w, h, rgb, x, y)});
  }
  void Sequence(LE_DATA_DataId id, LE_DATA_DataId bitmap, int end, int end_mode) {
    Put((id >> 16) == 2 ? main : screens, id,
        dw::Item{LE_DATA_DataChunky,
                 dw::ChunkySequence(bitmap, static_cast<std::uint32_t>(end), static_cast<std::uint32_t>(end_mode))});
  }

  // Reads the bar's button rectangles through SlotRect, so the bar must have filled its tables
  // before the first FixtureData is built.
  FixtureData() {
    // Slot frames: appear light, shown full, hide dark, press inverted; the inactive set grey.
    const int percents[4] = {150, 100, 50, 30};
    for (int slot = 0; slot < IBAR_SLOTS; ++slot) {
      const plat::Rect r = SlotRect(slot);
      for (int set = 0; set < 2; ++set)
        for (int f = 0; f < 4; ++f) {
          // Four frames per slot, with the inactive set 128 IDs further on. Slot 5, inactive,
          // frame 2 is 128 + 20 + 2 = 150, so 0x51096. The sets stay apart for up to 32 slots, as
          // 4 * 31 + 3 = 127.
          const LE_DATA_DataId bitmap = kSlotBitmaps + static_cast<LE_DATA_DataId>(set * 128 + 4 * slot + f);
          // The step per slot gives neighbouring slots different colours; the mask keeps the sum
          // within 24 bits.
          const std::uint32_t base = set ? 0x808080
                                         : (0x204060 + 0x0B1713 * static_cast<std::uint32_t>(slot)) & 0xFFFFFF;
          if (r.right > r.left)
            Picture(bitmap, r.right - r.left, r.bottom - r.top, f == 3 ? 0xFFFFFF - base : Shade(base, percents[f]),
                    r.left, r.top);
          // Written even for a slot without a rectangle, so its sequence IDs exist although no
          // picture was made for them. Every frame, the shown one included, is stored with end
          // mode 2.
          Sequence((set ? IBAR_SLOT_INACTIVE : IBAR_SLOT_ACTIVE) + static_cast<LE_DATA_DataId>(4 * slot + f), bitmap,
                   kSlotTicks, 2);
        }
    }
    // The last two ranges adjoin: 0x201CB plus six is 0x201D1. A seventh colour would overwrite
    // the first narrow panel.
    for (int c = 0; c < 6; ++c) {
      Picture(0x2015B + c, 800, 150, Shade(kColours[c], 40));
      Picture(0x201CB + c, 130, 40, Shade(kColours[c], 160));
      Picture(0x201D1 + c, 100, 40, Shade(kColours[c], 130));
    }
    Picture(0x20162, 800, 150, 0x303030);
    for (int lot = 0; lot < IBAR_STRIP_LOTS; ++lot) {
      // A small change of colour per lot, so that a card or deed of the wrong lot changes the
      // picture. For the selectable cards it goes into the red channel, for the others into blue.
      const std::uint32_t shade = static_cast<std::uint32_t>(lot) * 4;
      Picture(IBAR_CARD_SELECTABLE + lot, 36, 42, 0x40C040 + (shade << 16));
      Picture(IBAR_CARD_PAYABLE + lot, 36, 42, 0xE08020 + shade);
      Picture(IBAR_CARD_OTHER + lot, 36, 42, 0x606060 + shade);
      Picture(0x50B53 + lot, 200, 230, 0x806040 + shade);        // mortgaged side, board 0
      Picture(0x50B53 + 381 + lot, 200, 230, 0xF0E0B0 - shade);  // front
    }
    Picture(0x201BD, 40, 20, 0x602020);
    Picture(0x201BE, 40, 20, 0x206020);
    Picture(0x201BF, 60, 40, 0x202020);
    // The eleven token pictures end at 0x201CA, just below the panels at 0x201CB. The marker
    // sequences all share one bitmap, so a picture shows where a marker is but not which token it
    // belongs to.
    for (int t = 0; t < 11; ++t) {
      Picture(0x201C0 + t, 40, 28, 0x101010 + 0x151515 * static_cast<std::uint32_t>(t));
      Sequence(0x2005F + t, kMarkerBitmap, 0, 3);
    }
    Picture(kMarkerBitmap, 24, 24, 0xFFFF00, 306, 526);
    Picture(0x201B9, 140, 16, 0xE0E0E0);
    Picture(0x502F5, 45, 32, 0xC0A040);
    // The jail cards of the first and the second deck, in that order.
    Picture(0x50992, 60, 40, 0xF08080);
    Picture(0x50993, 60, 40, 0x8080F0);
    // The card being drawn: the opening, then four pictures of the card.
    Picture(kOpeningBitmap, 160, 100, 0x4040A0, 320, 100);
    // One opening per camera preset and deck. The ranges adjoin, as 15 + 39 = 54, and all of them
    // show the same bitmap; the tests tell them apart by sequence ID.
    for (int preset = 0; preset < 39; ++preset)
      for (int deck = 0; deck < 2; ++deck) Sequence(0x20000 + preset + (deck ? 54 : 15), kOpeningBitmap, kCardTicks, 2);
    for (int n = 0; n < 32; ++n) {
      // Cards 0 to 15 belong to the first deck and 16 to 31 to the second, each with its own
      // offsets in the order the steps play. Card 16 in its second step is 16 - 8 = 8, so the
      // negative offset still lands inside the file, and no two ranges overlap.
      const int offsets[4] = {n < 16 ? 56 : 89, n < 16 ? 24 : -8, n < 16 ? 40 : 73, n < 16 ? 72 : 105};
      for (int step = 0; step < 4; ++step) {
        const LE_DATA_DataId bitmap = kCardBitmaps + static_cast<LE_DATA_DataId>(4 * n + step);
        // Each step is 20 pixels wider and a shade darker than the one before, from 200 to 260
        // wide, so a picture shows which step was caught.
        Picture(bitmap, 200 + 20 * step, 120, 0xF0F0F0 - 0x202020 * static_cast<std::uint32_t>(step), 300, 110);
        Sequence(0x50000 + n + offsets[step], bitmap, kCardTicks, 2);
      }
    }
  }
};

// Puts the base fixture's bar on a real sequencer, display and data files, so that tests can ask
// which sequences run and compare the finished screen.
class IbarDraw : public IbarTest {
 protected:
  void SetUp() override {
    plat::SelectBackend(plat::Backend::Null);
    // Answers each message box with 0 at once, so that a test does not wait for a person.
    plat::SetBoxPresenter([](const plat::BoxRequest&) { return 0; });
    StartSequencerSystems();
    LE_DATA_CreateMemoryItem(4, LE_DATA_DataUnknown, LE_DATA_GROUP_MEMORY);
    ASSERT_NO_FATAL_FAILURE(StartDrawnDisplay(kW, kH));
    UDIBAR_Init();  // the button tables the fixture places its slots on
    // The button tables are still readable after the shutdown, and the data below is built from
    // them. The bar proper is started again by IbarTest::SetUp once its data files are open.
    UDIBAR_Shutdown();
    // Built once, at the first test that gets here, and shared by the later ones; the two files
    // are written anew into each test's own folder.
    static const FixtureData data;
    ASSERT_TRUE(dw::WriteFile(folder_.path() + "main.dat", dw::BuildDataFile(data.main)));
    ASSERT_TRUE(dw::WriteFile(folder_.path() + "screens.dat", dw::BuildDataFile(data.screens)));
    ASSERT_TRUE(LE_DATA_InitDatafile((folder_.path() + "main.dat").c_str(), 2, 0, nullptr));
    LE_DATA_CloseGroup(LANG_GROUP_PICTURES);  // the language's pictures: the fixture's instead
    ASSERT_TRUE(LE_DATA_InitDatafile((folder_.path() + "screens.dat").c_str(), LANG_GROUP_PICTURES, 0, nullptr));
    display_board = 0;
    display_system = UDBRASS_CURRENCY_IN_FORCE;
    remove_local_seats_only = remove_computer_seats_only = 0;
    offered_deed_sprite = 0;
    // Comes after the data files and the display because it ends by starting the bar. It also
    // resets the game copy, so a test must set its seats and lots after this point.
    IbarTest::SetUp();
    timers_clock = kNow;
  }
  // The bar goes first, while the display and the sequencer it uses are still up.
  void TearDown() override {
    UDIBAR_Shutdown();
    IbarTest::TearDown();
    // IbarTest::TearDown leaves the game copy as it is, so seats and lots are cleared here.
    mirror_game_state = GameState{};
    StopDrawnDisplay();
    StopSequencerSystems();
    ResetDrawnScreenGlobals();
    offered_deed_sprite = 0;
    // The base set-up does not reset the hovers, so a leftover one would raise a popup or lift a
    // panel in the next test.
    hovered_strip_lot = hovered_panel = -1;
  }

  // Named seats of their own colours and tokens.
  void Players(int n, std::vector<int> local_humans, std::int32_t cash = 1500) {
    Seats(n, std::move(local_humans), cash);
    static const char16_t* names[] = {u"Ann", u"Bartholomew", u"Cleo", u"Dmitri", u"Eve", u"Fatima"};
    for (int s = 0; s < n; ++s) {
      // The extra character copies the terminating zero.
      std::char_traits<char16_t>::copy(mirror_game_state.seats[s].name, names[s],
                                       std::char_traits<char16_t>::length(names[s]) + 1);
      mirror_game_state.seats[s].colour = s;
      // Token and seat number differ by two on purpose of the checks: seat 0 must show picture
      // 0x201C0 + 2, so mixing up the two numbers is noticed.
      mirror_game_state.seats[s].token = s + 2;
    }
    // A holder left at zero would name seat 0 as the owner of both jail cards.
    for (CardDeck& d : mirror_game_state.decks) d.jail_card_holder = d.jail_card_receiver = SEAT_NONE;
    game_running = 1;
  }
  // One advance: the clock, the bar's frame, then the sequencer.
  static void Tick(int n = 1) {
    for (int i = 0; i < n; ++i) {
      timers_clock = timers_clock + 1;
      UDIBAR_Update();
      LE_SEQNCR_RunFrame(1);
    }
  }
  // True when no slot is in the middle of appearing, hiding or being pressed: -1 is a slot that is
  // off, 1 one that is fully shown.
  static bool Settled() {
    for (int s : ibar_slot_state)
      if (s != -1 && s != 1) return false;
    return true;
  }
  // Settled alone is not enough: right after a new state the slots may all still be off, which
  // counts as settled, so the wanted slots are compared too. The limit of 400 ticks ends the loop
  // without an error, and the test's next expectation then reports a bar that never came to rest.
  static void Settle() {
    for (int i = 0; i < 400 && !(Settled() && SlotsAsWanted()); ++i) Tick();
    Tick(2);
  }
  // Works in both directions: a wanted slot must be shown and an unwanted one must not be.
  static bool SlotsAsWanted() {
    for (int k = 0; k < IBAR_SLOTS; ++k)
      if ((ibar_slot_state[k] == 1) != (ibar_slot_wanted[k] != 0)) return false;
    return true;
  }
  // ID and label are both needed. Label 257, for instance, belongs to the first seat's panel as
  // well as to the second deck's jail card.
  static bool Running(LE_DATA_DataId id, std::uint16_t label) { return LI_SEQNCR_FindElement(id, label, 0, nullptr); }
  static LE_SEQNCR_ElementRecord* Element(LE_DATA_DataId id, std::uint16_t label) {
    return LI_SEQNCR_FindElement(id, label, 0, nullptr);
  }
  // Clears the render surface and invalidates the whole screen, so the picture holds no remains of
  // earlier frames. The sequencer runs by 0 ticks, which draws without moving any animation on.
  static plat::RgbaImage Screen() {
    plat::BltFx fx;
    fx.fillColor = 0;
    TwoSurfaceDisplay::Render()->Blt(nullptr, nullptr, nullptr, plat::BLT_COLORFILL, &fx);
    LE_GRAFIX_InvalidateRect(nullptr);
    LE_SEQNCR_RunFrame(0);
    return TwoSurfaceDisplay::Primary()->ToRgba();
  }
  // Draws into the popup's bitmap, then marks the text as new and stamps the current tick, from
  // which the popup's time is counted. Call it after the clock has reached the wanted start.
  static void PopupText(const char16_t* text) {
    LE_GRAFIX_FillRect(money_popup, 0, 0, 120, 20, 0x00FF00);
    LANG_DrawText(money_popup, 4, 2, 0xFFFFFF, text);
    money_popup_new_text = 1;
    money_popup_tick = static_cast<std::int32_t>(timers_clock.load());
  }

  TempFolder folder_;
};

TEST_F(IbarDraw, SlotsAppearThenLoopAndHideWhenNoLongerWanted) {
  Players(2, {0});
  // Show runs the bar's frame once but moves neither the clock nor the sequencer; the ticks that
  // follow do that.
  Show(IBAR_ROLL, 0);
  EXPECT_EQ(ibar_slot_state[IBAR_SLOT_ROLL], -1) << "a new state first lets the bar settle";
  Tick();
  ASSERT_EQ(ibar_slot_state[IBAR_SLOT_ROLL], IBAR_SLOT_APPEAR);
  EXPECT_EQ(ibar_slot_picture[IBAR_SLOT_ROLL], IBAR_SLOT_ACTIVE + 4 * IBAR_SLOT_ROLL + IBAR_SLOT_APPEAR);
  Tick(kSlotTicks - 5);
  EXPECT_EQ(ibar_slot_state[IBAR_SLOT_ROLL], IBAR_SLOT_APPEAR) << "the appearing frames play to their end";
  Settle();
  EXPECT_EQ(ibar_slot_state[IBAR_SLOT_ROLL], IBAR_SLOT_SHOWN);
  ASSERT_TRUE(Running(IBAR_SLOT_ACTIVE + 4 * IBAR_SLOT_ROLL + 1, 1002));
  // The fixture stores this sequence with end mode 2, so a 3 here can come only from the way the
  // bar started it.
  EXPECT_EQ(Element(IBAR_SLOT_ACTIVE + 4 * IBAR_SLOT_ROLL + 1, 1002)->end_mode, 3) << "a shown slot loops";
  EXPECT_FALSE(Running(IBAR_SLOT_ACTIVE + 4 * IBAR_SLOT_ROLL + 0, 1002)) << "the old frame stopped";
  // The end of the turn: the roll button hides, the end-turn button appears after it.
  Show(IBAR_END_TURN, 0);
  // Hiding begins in the very frame that shows the new state, whereas the appearing above needed
  // one more tick.
  EXPECT_EQ(ibar_slot_state[IBAR_SLOT_ROLL], IBAR_SLOT_HIDE);
  EXPECT_EQ(ibar_slot_state[IBAR_SLOT_DONE], -1) << "nothing appears while a slot hides";
  Settle();
  EXPECT_EQ(ibar_slot_state[IBAR_SLOT_ROLL], -1);
  EXPECT_EQ(ibar_slot_picture[IBAR_SLOT_ROLL], 0u);
  EXPECT_FALSE(Running(IBAR_SLOT_ACTIVE + 4 * IBAR_SLOT_ROLL + 2, 1002));
  EXPECT_EQ(ibar_slot_state[IBAR_SLOT_DONE], IBAR_SLOT_SHOWN);
}

TEST_F(IbarDraw, APressWaitsForAnAppearingSlotBeforeItsFramesPlay) {
  Players(2, {0});
  // Keeps the menu button away at first. Switching the game on later gives one slot that appears
  // while the roll button is already fully shown.
  game_running = 0;
  Show(IBAR_ROLL, 0);
  Settle();
  ASSERT_EQ(ibar_slot_state[IBAR_SLOT_ROLL], IBAR_SLOT_SHOWN);
  game_running = 1;  // the board, menu and trade buttons come
  Tick();
  ASSERT_EQ(ibar_slot_state[IBAR_SLOT_MENU], IBAR_SLOT_APPEAR);
  // The game's answer that the roll was accepted: i0 names the action and i1 is its success. The
  // press is remembered at once but its frames have to wait.
  GameMessage accepted{};
  accepted.code = NOTIFY_ACTION_RESULT;
  accepted.i0 = ACTION_ROLL;
  accepted.i1 = 1;
  UDIBAR_HandleActionResult(&accepted);
  EXPECT_EQ(ibar_pressed_button, IBAR_SLOT_ROLL);
  int waited = 0;
  while (ibar_slot_state[IBAR_SLOT_MENU] == IBAR_SLOT_APPEAR && waited < 100) {
    Tick();
    ++waited;
    // Asked again after the tick, since that tick may have ended the appearing, and from then on
    // the press is free to start.
    if (ibar_slot_state[IBAR_SLOT_MENU] == IBAR_SLOT_APPEAR) {
      ASSERT_EQ(ibar_slot_state[IBAR_SLOT_ROLL], IBAR_SLOT_SHOWN) << "tick " << waited;
    }
  }
  // Makes sure the loop really waited; had it ended at once, the checks inside would have proved
  // nothing.
  EXPECT_GT(waited, kSlotTicks / 2);
  Tick();
  EXPECT_EQ(ibar_slot_state[IBAR_SLOT_ROLL], IBAR_SLOT_PRESS);
  EXPECT_EQ(ibar_slot_picture[IBAR_SLOT_ROLL], IBAR_SLOT_ACTIVE + 4 * IBAR_SLOT_ROLL + IBAR_SLOT_PRESS);
  EXPECT_EQ(ibar_pressed_button, -1);
  Settle();
  EXPECT_EQ(ibar_slot_state[IBAR_SLOT_ROLL], -1) << "no longer wanted after the press";
}

TEST_F(IbarDraw, ShowingAnotherSeatSwapsTheLookAtOnceButNotOfThePermanentButtons) {
  Players(2, {0});
  Show(IBAR_ROLL, 0);
  Settle();
  ASSERT_EQ(ibar_slot_state[IBAR_SLOT_ROLL], IBAR_SLOT_SHOWN);
  ASSERT_EQ(ibar_slot_state[IBAR_SLOT_SHOW_STATUS], IBAR_SLOT_SHOWN);
  const LE_DATA_DataId board_button = ibar_slot_picture[IBAR_SLOT_SHOW_STATUS];
  UDIBAR_SetIbarState(IBAR_IDLE, 1);  // the turn passes
  Show(IBAR_ROLL, 1);                 // to a seat not played here
  EXPECT_EQ(ibar_inactive, 1);
  EXPECT_EQ(ibar_slot_state[IBAR_SLOT_ROLL], IBAR_SLOT_HIDE) << "the roll button goes at once, though the bar moved";
  // Even the hiding frames are taken from the inactive set, so the look changes before the button
  // has gone.
  EXPECT_EQ(ibar_slot_picture[IBAR_SLOT_ROLL], IBAR_SLOT_INACTIVE + 4 * IBAR_SLOT_ROLL + IBAR_SLOT_HIDE);
  EXPECT_EQ(ibar_slot_state[IBAR_SLOT_SHOW_STATUS], IBAR_SLOT_SHOWN);
  EXPECT_EQ(ibar_slot_picture[IBAR_SLOT_SHOW_STATUS], board_button);
  Settle();
  EXPECT_EQ(ibar_slot_picture[IBAR_SLOT_ROLL], IBAR_SLOT_INACTIVE + 4 * IBAR_SLOT_ROLL + IBAR_SLOT_SHOWN);
  EXPECT_EQ(ibar_slot_picture[IBAR_SLOT_SHOW_STATUS], board_button);
  EXPECT_EQ(ibar_slot_picture[IBAR_SLOT_CAMERA], IBAR_SLOT_ACTIVE + 4 * IBAR_SLOT_CAMERA + IBAR_SLOT_SHOWN)
      << "the camera button keeps its set";
}

TEST_F(IbarDraw, TheCardPlaysItsStepsWaitsForTheDrawAndGoes) {
  struct Case {
    int card;
    LE_DATA_DataId opening, steps[4];
  };
  // Written out with the offsets rather than read from the fixture. With camera preset 7, card 3
  // opens with 0x20016 and then plays 0x5003B, 0x5001B, 0x5002B and, when leaving, 0x5004B.
  const Case cases[] = {
      {3, 0x20000 + 7 + 15, {0x50000 + 3 + 56, 0x50000 + 3 + 24, 0x50000 + 3 + 40, 0x50000 + 3 + 72}},
      {20, 0x20000 + 7 + 54, {0x50000 + 20 + 89, 0x50000 + 20 - 8, 0x50000 + 20 + 73, 0x50000 + 20 + 105}},
  };
  Players(2, {0});
  screen_mode = SCREEN_STATUS_PANEL;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.card);
    current_camera_preset = 7;
    Show(IBAR_DRAW_CARD, 0);
    prompted_card = c.card;
    Tick();
    ASSERT_EQ(card_step, IBAR_CARD_TURNING);
    ASSERT_TRUE(Running(c.opening, 1005));
    for (int step = 0; step < 3; ++step) {
      // One sequence length plus the tick in which the bar goes on to the next step.
      Tick(kCardTicks + 1);
      EXPECT_EQ(card_step, step + 1);
      EXPECT_TRUE(Running(c.steps[step], 1005)) << "step " << step;
    }
    // Five times the length of a sequence, so a card that left by itself would be gone by now.
    Tick(50);
    EXPECT_EQ(card_step, IBAR_CARD_HELD) << "the card stays until the draw is done";
    EXPECT_TRUE(Running(c.steps[2], 1005));
    prompted_card = -1;
    Tick();
    EXPECT_EQ(card_step, IBAR_CARD_LEAVING);
    EXPECT_TRUE(Running(c.steps[3], 1005));
    EXPECT_FALSE(Running(c.steps[2], 1005));
    Tick(kCardTicks + 2);
    EXPECT_EQ(card_step, IBAR_CARD_IDLE);
    EXPECT_FALSE(Running(c.steps[3], 1005)) << "the last picture plays once and goes";
    for (int step = 0; step < 4; ++step)
      EXPECT_EQ(LE_DATA_GetPointer(kCardBitmaps + static_cast<LE_DATA_DataId>(4 * c.card + step)), nullptr)
          << "the card's pictures leave the data cache, step " << step;
  }
  // A prompt that is no longer asked for is forgotten.
  Show(IBAR_DRAW_CARD, 0);
  // The fixture's cards run from 0 to 31.
  prompted_card = 40;
  Tick();
  EXPECT_EQ(card_step, IBAR_CARD_IDLE) << "a card number of no card draws nothing";
  prompted_card = 5;
  // Here the state ends before a card was started, so the prompt has to be dropped by the bar and
  // not by the test.
  UDIBAR_SetIbarState(IBAR_IDLE, 0);
  Tick();
  EXPECT_EQ(prompted_card, -1);
  EXPECT_EQ(card_step, IBAR_CARD_IDLE);
}

TEST_F(IbarDraw, FiveOrSixSeatsUseTheNarrowPanelsAndTheirFonts) {
  struct Case {
    int seats;
    LE_DATA_DataId panel;
    int width;
  };
  const Case cases[] = {{2, 0x201CB, 184}, {4, 0x201CB, 184}, {5, 0x201D1, 127}, {6, 0x201D1, 127}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seats);
    Players(c.seats, {0});
    Show(IBAR_ROLL, 0);
    Tick();
    EXPECT_EQ(UDIBAR_PanelWidth(c.seats), c.width);
    for (int i = 0; i < GAME_MAX_SEATS; ++i) {
      // Seats beyond the count must have an empty record.
      if (i >= c.seats) {
        EXPECT_EQ(panel_shown[i].panel, 0u) << i;
        continue;
      }
      EXPECT_EQ(panel_shown[i].panel, c.panel + i);
      EXPECT_EQ(panel_shown[i].x, UDIBAR_PanelX(i, c.seats));
      EXPECT_TRUE(Running(c.panel + i, static_cast<std::uint16_t>(257 + i)));
      EXPECT_TRUE(Running(0x201C0 + i + 2, static_cast<std::uint16_t>(305 + i))) << "the seat's token";
    }
  }
  // A hover lifts one panel by a unit; jail puts bars over it.
  mirror_game_state.seats[1].square = SQUARE_JAIL;
  // The last case had six seats, so this part runs on the narrow panels.
  hovered_panel = 1;
  Tick();
  EXPECT_EQ(panel_shown[1].y, 561);
  EXPECT_EQ(panel_shown[1].bars, 0x201BFu);
  EXPECT_EQ(panel_shown[0].y, 560);
  EXPECT_EQ(panel_shown[0].bars, 0u);
  // Out of the bar's screens the panels go.
  screen_mode = SCREEN_INTRO;
  Tick();
  EXPECT_FALSE(Running(0x201D1, 257));
}

TEST_F(IbarDraw, PanelCashRisesOnlyTwentyTicksAfterAFall) {
  Players(2, {0});
  Show(IBAR_ROLL, 0);
  Tick();
  EXPECT_EQ(panel_cash[1].shown, 1500);
  mirror_game_state.seats[1].cash = 1400;
  Tick();
  EXPECT_EQ(panel_cash[1].shown, 1400);
  mirror_game_state.seats[1].cash = 1450;
  Tick(5);
  mirror_game_state.seats[1].cash = 1600;
  // With the five ticks before, this is three ticks short of the full spacing since the fall; the
  // three below complete it. The display then goes straight to 1600, the cash at that moment.
  Tick(IBAR_CASH_SOUND_TICKS - 8);
  EXPECT_EQ(panel_cash[1].shown, 1400) << "both rises wait for the fall's spacing";
  Tick(3);
  EXPECT_EQ(panel_cash[1].shown, 1600);
}

TEST_F(IbarDraw, TheBankViewShowsTheBuildingCountersWhereTheJailCardsWouldBe) {
  Players(2, {0});
  const int hotel = mirror_game_state.rules.hotel_level;
  // Three and two houses make the five missing from the bank. The lot at hotel level counts as one
  // hotel and adds nothing to the houses.
  mirror_game_state.lots[1].level = 3;
  mirror_game_state.lots[3].level = 2;
  mirror_game_state.lots[6].level = static_cast<std::uint8_t>(hotel);
  mirror_game_state.decks[0].jail_card_holder = 0;
  mirror_game_state.decks[1].jail_card_holder = 1;
  Show(IBAR_ROLL, 0);
  Tick();
  EXPECT_TRUE(Running(0x50992, 256)) << "seat 0 holds the first deck's card";
  EXPECT_FALSE(Running(0x50993, 257));
  // The cards drawn are those of the player the bar shows, not of the seat whose turn it is.
  mirror_game_state.current_seat = 0;
  UDIBAR_ClickPanel(1);
  Tick();
  ASSERT_EQ(ibar_player, 1);
  EXPECT_TRUE(Running(0x50993, 257)) << "seat 1 holds the second deck's card";
  EXPECT_FALSE(Running(0x50992, 256));
  UDIBAR_ClickPanel(IBAR_BANK);
  Tick();
  EXPECT_EQ(UDIBAR_HousesLeft(), mirror_game_state.rules.bank_houses - 5);
  EXPECT_EQ(UDIBAR_HotelsLeft(), mirror_game_state.rules.bank_hotels - 1);
  EXPECT_EQ(counter_drawn[0], UDIBAR_HousesLeft());
  EXPECT_EQ(counter_drawn[1], UDIBAR_HotelsLeft());
  EXPECT_FALSE(Running(0x50992, 256));
  EXPECT_EQ(Element(0x50992, 256), nullptr);
  mirror_game_state.lots[8].level = 1;
  Tick();
  EXPECT_EQ(counter_drawn[0], mirror_game_state.rules.bank_houses - 6);
  // The status panel shows neither.
  screen_mode = SCREEN_STATUS_PANEL;
  Tick();
  EXPECT_EQ(counter_drawn[0], mirror_game_state.rules.bank_houses - 6);
  // Taking the house away would bring the counter back to five fewer than the bank's stock if it
  // were still drawn; the old value shows that it is not.
  mirror_game_state.lots[8].level = 0;
  Tick();
  EXPECT_EQ(counter_drawn[0], mirror_game_state.rules.bank_houses - 6) << "no counter drawn out of the board";
}

TEST_F(IbarDraw, ADeedPopsUpOnlyAfterThePointerRestsOnACard) {
  Players(2, {0});
  Own(0, {1, 3});
  mirror_game_state.lots[3].mortgaged = 1;
  Own(1, {6});
  Show(IBAR_ROLL, 0);
  struct Case {
    int square;
    LE_DATA_DataId deed;  // 0: none
  };
  const Case cases[] = {
      {1, 0x50B53 + 381 + 0},  // a selectable card: the deed's front
      {3, 0x50B53 + 1},        // a payable one: the mortgaged side
      {6, 0},                  // another player's card
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.square);
    hovered_strip_lot = c.square;
    // The pointer has rested exactly the set time here and nothing may show yet; the popup is
    // expected within the next two ticks.
    Tick(IBAR_POPUP_REST_TICKS);
    EXPECT_FALSE(Running(c.deed, 1003));
    Tick(2);
    if (c.deed) {
      EXPECT_TRUE(Running(c.deed, 1003));
      EXPECT_EQ(UDIBAR_DeedPicture(c.square), c.deed);
      EXPECT_NE(LE_DATA_GetPointer(c.deed), nullptr);
    }
    hovered_strip_lot = -1;
    Tick(2);
    EXPECT_FALSE(Running(c.deed, 1003));
    if (c.deed) {
      EXPECT_EQ(LE_DATA_GetPointer(c.deed), nullptr) << "the deed leaves the data cache with its popup";
    }
  }
  // On the trade screen the hovered deed of a deal shows on its side.
  screen_mode = SCREEN_TRADE;
  // The square is the last part of the sum. Square 6 is lot 3, hence the front at 381 + 3 expected
  // below.
  trade_hover_deed = 1000 + 100 + 6;
  Tick(IBAR_POPUP_REST_TICKS + 2);
  ASSERT_TRUE(Running(0x50B53 + 381 + 3, 1003));
  screen_mode = SCREEN_BOARD;
  Tick();
  EXPECT_EQ(trade_hover_deed, -1) << "leaving the trade screen forgets the hover";
  EXPECT_FALSE(Running(0x50B53 + 381 + 3, 1003));
}

TEST_F(IbarDraw, TheMoneyPopupStaysTwoHundredFortyTicksOrWhileCashIsRaised) {
  Players(2, {0});
  Show(IBAR_ROLL, 0);
  PopupText(u"$ 200");
  Tick();
  EXPECT_TRUE(Running(money_popup, 5000));
  // Together with the tick before, this is two ticks short of the popup's time; the three that
  // follow take it one tick past.
  Tick(IBAR_MONEY_POPUP_TICKS - 3);
  EXPECT_TRUE(Running(money_popup, 5000));
  Tick(3);
  EXPECT_FALSE(Running(money_popup, 5000));
  Show(IBAR_RAISE_CASH, 0);
  PopupText(u"$ 75");
  Tick(IBAR_MONEY_POPUP_TICKS * 2);
  EXPECT_TRUE(Running(money_popup, 5000)) << "kept up while the bar waits for the cash";
}

// ---- Pictures ----

TEST_F(IbarDraw, TheBarInItsStatesIsDrawn) {
  struct Case {
    const char* golden;
    int state;
    int mode;
  };
  const Case cases[] = {
      {"ibar/before_roll", IBAR_ROLL, SCREEN_BOARD},
      {"ibar/buy_offer", IBAR_BUY_OR_AUCTION, SCREEN_BOARD},
      {"ibar/in_jail", IBAR_JAIL_ROLL_PAY_CARD, SCREEN_BOARD},
      {"ibar/raising_cash", IBAR_RAISE_CASH, SCREEN_BOARD},
      {"ibar/deed_strip_mortgage", IBAR_PICK_MORTGAGE, SCREEN_BOARD},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.golden);
    // Each picture starts from a fresh bar: the old one is shut down, its sequences are stopped
    // and a frame is run before the base set-up starts the bar again. The data files stay open
    // throughout.
    UDIBAR_Shutdown();
    LE_SEQNCR_StopAll(0xFF, 0);
    LE_SEQNCR_RunFrame(1);
    IbarTest::SetUp();
    Players(3, {0});
    // Three, four and five digits across the panels, so the pictures cover amounts of different
    // widths.
    mirror_game_state.seats[1].cash = 240;
    mirror_game_state.seats[2].cash = 12345;
    Own(0, {1, 3, 6, 8, 9, 39});
    mirror_game_state.lots[8].mortgaged = 1;
    mirror_game_state.lots[6].level = 2;
    Own(1, {11, 12, 25});
    screen_mode = c.mode;
    if (c.state == IBAR_BUY_OR_AUCTION) {
      mirror_game_state.seats[0].square = 16;
      // Set before the state is shown, as the front of square 16's deed, and cleared at the end of
      // the round so that the next picture has no offer in it.
      offered_deed_sprite = static_cast<std::int32_t>(0x50B53 + 381 + GAME_SquareLot(16));
    }
    if (c.state == IBAR_JAIL_ROLL_PAY_CARD) {
      mirror_game_state.seats[0].square = SQUARE_JAIL;
      mirror_game_state.decks[1].jail_card_holder = 0;
    }
    Show(c.state, 0);
    // Placed before Settle, whose length varies. In this state the popup stays up however many
    // ticks that takes.
    if (c.state == IBAR_RAISE_CASH) PopupText(u"Owed: $ 180");
    Settle();
    EXPECT_TRUE(MatchesGolden(c.golden, Screen()));
    offered_deed_sprite = 0;
  }
}

TEST_F(IbarDraw, PopupsAndTheCardAreDrawn) {
  Players(2, {0});
  Own(0, {1, 3});
  Show(IBAR_ROLL, 0);
  Settle();
  hovered_strip_lot = 3;
  PopupText(u"Paid $ 60");
  Tick(IBAR_POPUP_REST_TICKS + 2);
  EXPECT_TRUE(MatchesGolden("ibar/deed_and_money_popup", Screen()));
  hovered_strip_lot = -1;
  Show(IBAR_DRAW_CARD, 0);
  prompted_card = 18;
  Settle();
  // Settle runs at least two ticks, which start the opening. Three lengths of a step then take the
  // card through the opening and two steps to the held picture, where it waits because the prompt
  // is still set.
  Tick(3 * (kCardTicks + 1));
  ASSERT_EQ(card_step, IBAR_CARD_HELD);
  EXPECT_TRUE(MatchesGolden("ibar/card_drawn", Screen()));
}

}  // namespace
