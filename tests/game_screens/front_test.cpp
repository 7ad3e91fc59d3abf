// The front end: the name rules, token and colour choice with seats taken,
// the roster buttons, and the screens run on the built data set and the
// game's fonts: fades, clicks while a screen fades, what a click posts, and
// the main screens drawn (golden pictures).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TrevLib/L_Fonts.h"
#include "TrevLib/L_Input.h"
#include "TrevLib/L_Timers.h"
#include "game/core/GameNotify.h"
#include "game/core/GameState.h"
#include "game/core/Lang.h"
#include "game/core/MessageCodes.h"
#include "game/core/Net.h"
#include "game/core/Options.h"
#include "game/scene/UDBOARD.h"
#include "game/screens/UDCHAT.h"
#include "game/screens/UDFRONT.h"
#include "drawn_screen_fixture.h"
#include "golden.h"
#include "platform/wstr.h"
#include "temp_folder.h"

namespace {

// Checks the rules for names, tokens, colours and roster buttons on the front end's globals, then
// runs whole screens. A screen test seats players in the mirror, requests a screen and runs frames
// until the fades are over; clicks and keys go straight to UDFRONT_HandleEvent. What a click asks
// of the host is read from the message queue, which the helpers empty. The host's answer is played
// by NotifyRules, which changes the mirror before the screen hears of it. State lives in globals,
// so each fixture puts back what it changed.
std::string Narrow(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out += c < 128 ? static_cast<char>(c) : '?';
  return out;
}

// The typed text carries its cursor as a last underscore, so a name still being edited is given as
// "A_" and not "A".
void SetName(const char16_t* name) { plat::WStrCopy(front_typed_name, UDFRONT_NAME_CHARS, name); }

// Seats of the mirror: their tokens and colours; every seat a person.
void SetSeats(const std::vector<std::pair<int, int>>& token_colour) {
  // Starting from an empty mirror keeps the seats of a longer table row out of the next one.
  mirror_game_state = GameState{};
  mirror_game_state.seat_count = static_cast<std::uint8_t>(token_colour.size());
  for (std::size_t s = 0; s < token_colour.size(); ++s) {
    mirror_game_state.seats[s].token = token_colour[s].first;
    mirror_game_state.seats[s].colour = token_colour[s].second;
    // A test that needs computer players changes the kind after this call.
    mirror_game_state.seats[s].kind = SEAT_KIND_HUMAN;
  }
}

TEST(FrontNames, TypingKeepsTheCursorLastAndRefusesControlsAndAnEleventhCharacter) {
  struct Case {
    const char16_t* before;
    char16_t typed;
    const char16_t* after;
    int changed;
  };
  // Refused are the controls below 0x20 and those from 0x80 to 0x9F, so 0x9F fails and 0xA0
  // passes. The limit of ten does not count the cursor. In the last row the typed underscore goes
  // before the cursor, which is why two remain.
  const Case cases[] = {
      {u"_", u'A', u"A_", 1},
      {u"A_", u' ', u"A _", 1},
      {u"A_", 0x1F, u"A_", 0},  // a control character
      {u"A_", 0x85, u"A_", 0},  // a C1 control
      {u"A_", 0x9F, u"A_", 0},
      {u"A_", 0xA0, u"A\u00A0_", 1},      // the first character past them
      {u"Zo_", 0x00EB, u"Zo\u00EB_", 1},  // Latin-1
      {u"_", 0x0141, u"\u0141_", 1},      // beyond 8 bits
      {u"_", 0x4E2D, u"\u4E2D_", 1},
      {u"ABCDEFGHIJ_", u'K', u"ABCDEFGHIJ_", 0},  // ten characters are the most
      {u"ABCDEFGHI_", u'J', u"ABCDEFGHIJ_", 1},
      {u"A_", u'_', u"A__", 1},  // an underscore is a character like any other
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.before) + " + " + std::to_string(c.typed));
    SetName(c.before);
    EXPECT_EQ(UDFRONT_TypeNameChar(c.typed), c.changed);
    EXPECT_EQ(std::u16string(front_typed_name), c.after);
  }
}

TEST(FrontNames, ACharacterBeyond0xFFFFArrivesInTwoHalvesAndCountsOnce) {
  SetName(u"ABCDEFGHI_");
  // The first half has to be remembered between the two calls; the name itself does not change
  // yet.
  EXPECT_EQ(UDFRONT_TypeNameChar(0xD83D), 0) << "nothing to show until the second half";
  EXPECT_EQ(UDFRONT_TypeNameChar(0xDE00), 1);
  EXPECT_EQ(std::u16string(front_typed_name), u"ABCDEFGHI\U0001F600_");
  // Nine letters and two halves make 11 units, though the name has ten characters. The length
  // counts units without the cursor, while the limit counts characters.
  EXPECT_EQ(UDFRONT_TypedNameLength(), 11);
  EXPECT_EQ(UDFRONT_TypeNameChar(u'X'), 0) << "the pair made the tenth character";
  EXPECT_EQ(UDFRONT_TypeNameChar(0xDE00), 0) << "a lone second half";
  EXPECT_EQ(UDFRONT_NameBackspace(), 1);
  EXPECT_EQ(std::u16string(front_typed_name), u"ABCDEFGHI_") << "backspace takes the whole pair";
  SetName(u"A_");
  UDFRONT_TypeNameChar(0xD83D);
  UDFRONT_TypeNameChar(u'B');  // a first half not followed by its second is dropped
  EXPECT_EQ(std::u16string(front_typed_name), u"AB_");
}

// A return of 0 tells the caller that the name is as it was. The bare cursor must survive, because
// later typing goes in before it.
TEST(FrontNames, BackspaceRemovesTheCharacterBeforeTheCursorAndNothingFromTheBareCursor) {
  struct Case {
    const char16_t* before;
    const char16_t* after;
    int changed;
  };
  const Case cases[] = {
      {u"_", u"_", 0}, {u"A_", u"_", 1}, {u"Ann_", u"An_", 1}, {u"\u0141\u00F3d\u017A_", u"\u0141\u00F3d_", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.before));
    SetName(c.before);
    EXPECT_EQ(UDFRONT_NameBackspace(), c.changed);
    EXPECT_EQ(std::u16string(front_typed_name), c.after);
  }
}

class FrontChoice : public ::testing::Test {
 protected:
  void SetUp() override {
    // The index is the token's number: Anvil is 0 and Rocket 8. The names are set here because
    // these tests do not load the game's texts.
    const char16_t* names[UDFRONT_TOKENS] = {u"Anvil",   u"Lantern", u"Kite",   u"Teapot", u"Compass",   u"Acorn",
                                             u"Bicycle", u"Violin",  u"Rocket", u"Owl",    u"Lighthouse"};
    for (int t = 0; t < UDFRONT_TOKENS; ++t) plat::WStrCopy(token_names[t], UDFRONT_NAME_CHARS, names[t]);
  }
  void TearDown() override { mirror_game_state = GameState{}; }
};

// The search begins one past the given token. From 10 with 0 and 1 taken it wraps to 0, passes
// over 0 and 1 and stops at 2.
TEST_F(FrontChoice, TheNextFreeTokenSkipsTakenOnesCyclically) {
  struct Case {
    std::vector<std::pair<int, int>> seats;
    int from, expected;
  };
  const Case cases[] = {
      {{}, 0, 1},  // no seats: the next one
      {{}, 10, 0},
      {{{1, 0}, {2, 1}}, 0, 3},
      {{{0, 0}, {1, 1}}, 10, 2},  // wraps past 10 and the taken 0 and 1
      {{{5, 0}}, 4, 6},
      {{{1, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 4}, {6, 5}}, 0, 7},
  };
  for (const Case& c : cases) {
    SetSeats(c.seats);
    EXPECT_EQ(UDFRONT_NextFreeToken(c.from), c.expected) << "from " << c.from << " with " << c.seats.size() << " seats";
  }
}

// An exact match wins if that token is free; otherwise the search runs from token 1. With 1 and 8
// taken, "Rocket" therefore gets 2. Token 0 is given here only when its own name is asked for.
TEST_F(FrontChoice, ANamedTokenIsChosenOnlyWhenNobodyHoldsIt) {
  struct Case {
    std::vector<std::pair<int, int>> seats;
    const char16_t* name;
    int expected;
  };
  const Case cases[] = {
      {{}, u"Rocket", 8},
      {{}, u"Ann", 1},           // no token of that name: the first free of 1-10
      {{}, u"rocket", 1},        // names match exactly
      {{{8, 0}}, u"Rocket", 1},  // taken by another seat
      {{{1, 0}, {8, 1}}, u"Rocket", 2},
      {{{1, 0}}, u"Anvil", 0},
      {{{0, 0}, {1, 1}}, u"Anvil", 2},
  };
  for (const Case& c : cases) {
    SetSeats(c.seats);
    const int token = UDFRONT_TokenForName(c.name);
    EXPECT_EQ(token, c.expected) << Narrow(c.name);
    // Whichever way the token was found, it must not be one another seat holds.
    EXPECT_TRUE(UDFRONT_TokenIsFree(token));
  }
}

// Unlike the token search, the one asked for is tried first. With colour 5 taken, 5 wraps to 0;
// with all six taken the call still ends and hands back the colour asked for.
TEST_F(FrontChoice, TheNextFreeColourStartsAtTheOneAskedFor) {
  struct Case {
    std::vector<std::pair<int, int>> seats;
    int from, expected;
  };
  const Case cases[] = {
      {{}, 0, 0},       {{}, 4, 4},
      {{{0, 0}}, 0, 1}, {{{0, 0}, {1, 1}, {2, 3}}, 0, 2},
      {{{0, 5}}, 5, 0}, {{{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}, 2, 2},  // all taken
  };
  for (const Case& c : cases) {
    SetSeats(c.seats);
    EXPECT_EQ(UDFRONT_NextFreeColour(c.from), c.expected)
        << "from " << c.from << " with " << c.seats.size() << " seats";
  }
}

TEST_F(FrontChoice, TheRosterOffersWhatTheSeatsTheHostAndALobbyAllow) {
  struct Case {
    int seats, people;
    int lobby, host, roster;
    int mask;  // add a person, add a computer player, remove, start
  };
  // The lowest bit is adding a person and the highest is start. In a lobby the host cannot add a
  // person, which gives 0b1110, and with a roster of one loses removal too, leaving 0b1010.
  const Case cases[] = {
      {0, 0, 0, 1, 0, 0b0011}, {1, 1, 0, 1, 1, 0b0111},
      {2, 1, 0, 1, 2, 0b1111}, {2, 0, 0, 1, 0, 0b0011},  // computer players only: no start
      {6, 6, 0, 1, 6, 0b1100},                           // full
      {2, 2, 0, 0, 1, 0b0111},                           // not the host: no start
      {2, 2, 1, 0, 1, 0b0000},                           // a lobby's client adds and removes nobody
      {2, 2, 1, 1, 2, 0b1110}, {2, 2, 1, 1, 1, 0b1010},
  };
  // These globals are shared with other tests. The loop uses EXPECT and not ASSERT, so a failing
  // row still reaches the lines that restore them.
  const int saved_lobby = lobby_launched, saved_host = is_host, saved_roster = roster_count;
  for (const Case& c : cases) {
    std::vector<std::pair<int, int>> seats;
    for (int s = 0; s < c.seats; ++s) seats.push_back({s, s});
    SetSeats(seats);
    // The seats from "people" on turn into computer players; here any kind but the human one will
    // do.
    for (int s = c.people; s < c.seats; ++s) mirror_game_state.seats[s].kind = 1;
    lobby_launched = c.lobby;
    is_host = c.host;
    // The roster's count is set apart from the mirror's seats, so a row can have two seats and a
    // roster of one.
    roster_count = c.roster;
    EXPECT_EQ(UDFRONT_RosterButtonMask(), c.mask)
        << c.seats << " seats, " << c.people << " people, lobby " << c.lobby << ", host " << c.host;
  }
  lobby_launched = saved_lobby;
  is_host = saved_host;
  roster_count = saved_roster;
}

// Click positions and golden pictures in the tests below are tied to this size.
constexpr int kW = 800, kH = 600;

// The front end on the engine's memory display with the built data set.
class FrontScreens : public DrawnScreenFixture {
 protected:
  void SetUp() override {
    // The display, fonts, texts and data file must be up before UDFRONT_Init runs further down,
    // and a failure here has to end the set-up.
    ASSERT_NO_FATAL_FAILURE(StartScreen(kW, kH, "Dat_Est/dat_pat.dat", 3));
    LE_FONTS_SaveFont(0);
    NET_Reset();
    mirror_game_state = GameState{};
    roster_count = 0;
    is_host = 1;
    screen_mode = SCREEN_FRONT_END;
    UDFRONT_Init();
    FillRender(0x000000);
    // The whole display is marked for redrawing, so the first frame covers it on a known black
    // ground.
    LE_GRAFIX_InvalidateRect(nullptr);
  }
  void TearDown() override {
    // The front end is shut down while the sequencer and display still run; StopScreen takes those
    // away last.
    UDFRONT_Shutdown();
    screen_mode = 0;
    NET_Reset();
    for (auto& l : seat_is_local) l = 0;
    for (auto& c : computer_seats) c = 0;
    for (auto& h : local_human_seats) h = 0;
    local_player = SEAT_NONE;
    is_host = 1;
    mirror_game_state = GameState{};
    roster_count = 0;
    StopScreen();
  }
  // One frame of the game: the front end's update, then the sequencer.
  static void Tick(int n = 1) {
    // The update comes first, so a transition that ends in the sequencer's frame is noticed by the
    // front end one tick later.
    for (int i = 0; i < n; ++i) {
      UDFRONT_Update();
      Frame(1);
    }
  }
  // Frames until the screen is shown and its buttons have come on.
  static void Settle() { Tick(40); }
  // The event is handled at once, without a frame. A test can therefore look at the requested
  // screen straight after a click, before any fade has begun.
  static void Click(int x, int y) {
    LE_QUEUE_MessageRecord m;
    m.a = static_cast<std::uint32_t>(x);
    m.b = static_cast<std::uint32_t>(y);
    m.type = UIMSG_LEFT_BUTTON_DOWN;
    UDFRONT_HandleEvent(&m);
  }
  // The same member holds a character for UIMSG_KEY_CHAR and a key code for UIMSG_KEY_DOWN.
  static void Key(std::uint8_t type, std::uint32_t a) {
    LE_QUEUE_MessageRecord m;
    m.type = type;
    m.a = a;
    UDFRONT_HandleEvent(&m);
  }
  // Takes the messages off the queue, so a second call returns only what was posted since. The
  // copies keep their numbers and text, but their blobs are freed; a test that wants the rules has
  // to use PostedWithRules.
  static std::vector<GameMessage> Posted() {
    std::vector<GameMessage> out;
    GameMessage m;
    while (NET_QueuePop(&m)) {
      out.push_back(m);
      NET_FreeMessageBlob(&m);
    }
    return out;
  }
  static void Seat(int s, int token, int kind, bool local) {
    // The count only grows, so setting a lower seat again does not drop the higher ones. A seat's
    // colour is its own number.
    mirror_game_state.seat_count = static_cast<std::uint8_t>(std::max<int>(mirror_game_state.seat_count, s + 1));
    mirror_game_state.seats[s].token = token;
    mirror_game_state.seats[s].colour = s;
    mirror_game_state.seats[s].kind = static_cast<std::uint8_t>(kind);
    seat_is_local[s] = local;
    computer_seats[s] = local && kind != SEAT_KIND_HUMAN;
  }
  struct PostedRules {
    GameMessage message;
    HouseRules rules;
  };
  // The messages queued, each with the rules its block carries (read into
  // a default record).
  static std::vector<PostedRules> PostedWithRules() {
    std::vector<PostedRules> out;
    GameMessage m;
    while (NET_QueuePop(&m)) {
      PostedRules p{m, {}};
      // The record starts from defaults because the block is read into it, and any value the block
      // did not set would otherwise be undefined.
      OPTS_SetDefaultRules(&p.rules);
      std::size_t size = 0;
      // The bytes belong to the message, so they are read before NET_FreeMessageBlob further down.
      const std::uint8_t* bytes = GAME_MessageBlobBytes(&m, &size);
      EXPECT_TRUE(OPTS_ReadRules(bytes, size, &p.rules)) << "a rules block";
      out.push_back(p);
      NET_FreeMessageBlob(&m);
    }
    return out;
  }
  // The host's rules notification, as the router hands it on: the mirror
  // takes the rules first (read and clamped as the mirror reads them; the
  // board table the mirror loads with them is left alone here).
  static void NotifyRules(const HouseRules& rules, int still_to_agree) {
    // still_to_agree has one bit for each seat: 0b10 means that seat 1 has yet to agree.
    GameMessage m = GAME_MakeMessage(NOTIFY_RULES, SEAT_HOST, SEAT_ALL, 0, still_to_agree, 1, 0);
    ASSERT_TRUE(OPTS_AttachRulesBlob(&rules, &m));
    std::size_t size = 0;
    const std::uint8_t* bytes = GAME_MessageBlobBytes(&m, &size);
    // The mirror must hold the new rules before the front end handles the message. Reading also
    // clamps, so an out-of-range value reaches the lamps as the limit.
    ASSERT_TRUE(OPTS_ReadRules(bytes, size, &mirror_game_state.rules));
    UDFRONT_HandleSetupMessage(&m);
    // The handler leaves the blob to its caller, so it is freed here, after the last use.
    NET_FreeMessageBlob(&m);
  }
  // Goes by the item a lamp is heading for and not by the one on screen. The answer is right
  // directly after a click, while the lamp may still be coming on.
  static bool LampOn(int button) {
    const FrontEndButton& b = front_end_buttons[button];
    return b.wanted_item == b.appear_item || b.wanted_item == b.normal_item;
  }
  // Aims at the middle of the button's own rectangle, so the rules tests need no screen positions.
  static void ClickButton(int button) {
    const FrontRect& r = front_end_buttons[button].hit;
    Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
  static HouseRules Defaults() {
    HouseRules r;
    OPTS_SetDefaultRules(&r);
    return r;
  }
  // The house-rules screen shown, this machine the host or not.
  static void ShowRulesScreen(bool host) {
    is_host = host;
    UDFRONT_SetScreen(FRONT_HOUSE_RULES);
    Settle();
    ASSERT_EQ(front_shown_screen, FRONT_HOUSE_RULES);
    // The front end switches the mode itself when this screen comes up. A test that goes on to
    // another screen has to set the mode back.
    ASSERT_EQ(screen_mode, SCREEN_RULES_SETUP);
  }
};

// The requested screen changes at once, the shown one only when the old buttons are gone. The
// checks follow one button through its appearing, normal and vanishing items and then to 0.
TEST_F(FrontScreens, AScreenChangeFadesTheOldButtonsOutBeforeTheNewOnesComeOn) {
  // The fixture sets up no player records, so the request falls through to the main screen.
  UDFRONT_SetScreen(FRONT_HALL_OF_FAME);
  EXPECT_EQ(front_requested_screen, FRONT_MAIN) << "without player records the hall of fame is passed by";
  Tick();
  Tick();
  const FrontEndButton& here = front_end_buttons[front_button::kThisMachine];
  EXPECT_EQ(here.shown_item, here.appear_item) << "the button comes on";
  // The answer is 1 while a button of that screen is still in transition, and 0 once it has
  // settled.
  EXPECT_EQ(UDFRONT_ButtonsFaded(FRONT_MAIN, 1), 1);
  Settle();
  EXPECT_EQ(here.shown_item, here.normal_item);
  EXPECT_EQ(UDFRONT_ButtonsFaded(FRONT_MAIN, 1), 0);

  Click(300, 230);  // on this machine
  EXPECT_EQ(front_requested_screen, FRONT_NAME_ENTRY) << "no earlier names: straight to the name entry";
  Tick(2);
  EXPECT_EQ(here.shown_item, here.vanish_item);
  EXPECT_EQ(front_shown_screen, FRONT_MAIN) << "the new screen waits for the old buttons";
  EXPECT_EQ(front_end_buttons[front_button::kNameEntryBack].shown_item, 0);
  Settle();
  EXPECT_EQ(here.shown_item, 0);
  EXPECT_EQ(front_shown_screen, FRONT_NAME_ENTRY);
  EXPECT_EQ(front_end_buttons[front_button::kNameEntryBack].shown_item,
            front_end_buttons[front_button::kNameEntryBack].normal_item);
  EXPECT_EQ(front_end_buttons[front_button::kNameOk].enabled, 0) << "no OK before a character is typed";
}

TEST_F(FrontScreens, LeavingTheFrontEndStopsButtonsWhoseAppearingHasJustEnded) {
  UDFRONT_SetScreen(FRONT_MAIN);
  Tick(2);
  const FrontEndButton& here = front_end_buttons[front_button::kThisMachine];
  ASSERT_EQ(here.shown_item, here.appear_item);
  // The item and its label are kept to ask the sequencer about this very element, whatever the
  // front end does with the button later.
  const LE_DATA_DataId appear = static_cast<LE_DATA_DataId>(here.appear_item);
  const auto label = static_cast<std::uint16_t>(here.priority);
  // The sequencer plays the transitions to their ends before the front end
  // looks at them again, in the frame the game leaves the front end.
  LE_SEQNCR_ElementRecord element{};
  // Only the sequencer runs here. A full Tick would let the front end see the end of the appearing
  // and swap in the normal item, and the moment under test would be missed. The loop is bounded,
  // so a stuck element fails the test rather than hanging it.
  for (int i = 0; i < 200; ++i) {
    ASSERT_EQ(LE_SEQNCR_GetElementInfo(appear, label, 0, &element, nullptr, nullptr, nullptr, nullptr), 1);
    if (element.time >= element.end_time) break;
    Frame(1);
  }
  // Shows that the loop ended because the transition was over and not because it ran out of
  // frames.
  ASSERT_GE(element.time, element.end_time);
  screen_mode = SCREEN_BOARD;
  Tick(3);
  for (int b = 0; b < UDFRONT_BUTTONS; ++b) {
    SCOPED_TRACE(b);
    const FrontEndButton& button = front_end_buttons[b];
    EXPECT_EQ(button.shown_item, 0);
    // Both items are asked for, since the one that had just finished and the one that would follow
    // it could each be left on screen. A result of 0 means the sequencer has no such element.
    for (const std::int32_t item : {button.normal_item, button.appear_item})
      if (item != 0) {
        EXPECT_EQ(
            LE_SEQNCR_GetElementInfo(static_cast<LE_DATA_DataId>(item), static_cast<std::uint16_t>(button.priority), 0,
                                     nullptr, nullptr, nullptr, nullptr, nullptr),
            0);
      }
  }
}

// The menu opened over the front end (by its tabs or the load button) and
// left again brings the screen's buttons back on, ready for clicks.
TEST_F(FrontScreens, TheScreenComesBackAfterTheMenu) {
  UDFRONT_SetScreen(FRONT_MAIN);
  Settle();
  const FrontEndButton& here = front_end_buttons[front_button::kThisMachine];
  ASSERT_EQ(here.shown_item, here.normal_item);
  // The mode is the only thing changed here and again on the way back. No screen is requested in
  // between, so the front end must bring its buttons back by itself.
  screen_mode = SCREEN_GAME_MENU;
  Tick(3);
  ASSERT_EQ(here.shown_item, 0);
  screen_mode = SCREEN_FRONT_END;
  Settle();
  EXPECT_EQ(front_shown_screen, FRONT_MAIN);
  EXPECT_EQ(here.shown_item, here.normal_item);
  EXPECT_EQ(here.enabled, 1);
  Click(300, 230);  // on this machine
  EXPECT_EQ(front_requested_screen, FRONT_NAME_ENTRY);
}

// The OK button and the Return key follow the same condition, a name of at least one character.
// Typing and erasing switch it on, off and on again.
TEST_F(FrontScreens, TheNameEntryTakesTypedCharactersAndItsOkComesAndGoes) {
  UDFRONT_SetScreen(FRONT_NAME_ENTRY);
  Settle();
  Key(UIMSG_KEY_DOWN, LE_KEYBRD_KEY_RETURN);
  EXPECT_EQ(front_requested_screen, FRONT_NAME_ENTRY) << "Return with no name does nothing";
  for (char16_t c : std::u16string(u"\u0141ucja")) Key(UIMSG_KEY_CHAR, c);
  EXPECT_EQ(std::u16string(front_typed_name), u"\u0141ucja_");
  EXPECT_EQ(front_end_buttons[front_button::kNameOk].enabled, 1);
  // One backspace for each of the five letters, which leaves the bare cursor.
  for (int i = 0; i < 5; ++i) Key(UIMSG_KEY_DOWN, LE_KEYBRD_KEY_BACKSPACE);
  EXPECT_EQ(front_end_buttons[front_button::kNameOk].enabled, 0) << "the name was erased";
  EXPECT_EQ(front_end_buttons[front_button::kNameOk].wanted_item, 0);
  for (char16_t c : std::u16string(u"Zo\u00EB")) Key(UIMSG_KEY_CHAR, c);
  Key(UIMSG_KEY_DOWN, LE_KEYBRD_KEY_RETURN);
  EXPECT_EQ(front_requested_screen, FRONT_TOKEN);
}

TEST_F(FrontScreens, ASeatTakenElsewhereKeepsTheNameBeingTypedAndAStillFreeToken) {
  UDFRONT_SetScreen(FRONT_NAME_ENTRY);
  Settle();
  for (char16_t c : std::u16string(u"Bo")) Key(UIMSG_KEY_CHAR, c);
  Seat(0, 3, SEAT_KIND_HUMAN, false);
  // The flag tells the front end that seats changed. The name screen must take this in without
  // starting the name afresh.
  front_roster_changed = 1;
  Settle();
  EXPECT_EQ(std::u16string(front_typed_name), u"Bo_");
  EXPECT_EQ(front_end_buttons[front_button::kNameOk].enabled, 1);

  Key(UIMSG_KEY_DOWN, LE_KEYBRD_KEY_RETURN);
  Settle();
  ASSERT_EQ(front_shown_screen, FRONT_TOKEN);
  Click(225 + 5, 311 + 5);  // token 5
  ASSERT_EQ(front_token_choice, 5);
  struct Case {
    int taken;
    int chosen;
  };
  // Both rows use seat 1, so token 7 is free again when 5 is taken. Losing 5 sends the choice to
  // token 1, not on to 6: the search starts over from the lowest, and token 3 is held by seat 0.
  const Case cases[] = {{7, 5}, {5, 1}};  // a seat elsewhere takes another token, then the chosen one
  for (const Case& c : cases) {
    Seat(1, c.taken, SEAT_KIND_HUMAN, false);
    front_roster_changed = 1;
    Settle();
    EXPECT_EQ(front_token_choice, c.chosen) << "token " << c.taken << " taken";
    EXPECT_EQ(front_end_buttons[front_button::kFirstTokenButton + c.taken].shown_item, 0);
  }
}

// The second click on OK comes while the screen is still fading, when the button is still visible;
// only one request may reach the host, or the player would get two seats.
TEST_F(FrontScreens, AddingAPlayerAsksForItsSeatOnceHoweverOftenOkIsClicked) {
  Seat(0, 8, SEAT_KIND_HUMAN, false);  // a seat elsewhere holds the rocket, colour 0
  SetName(u"\u0141ucja \u4E2D_");
  // Level 0 stands for a person; the message carries it in i1.
  computer_level_choice = 0;
  UDFRONT_SetScreen(FRONT_TOKEN);
  Settle();
  EXPECT_EQ(front_token_choice, 1) << "the first free token";
  EXPECT_EQ(front_end_buttons[front_button::kFirstTokenButton + 8].enabled, 0) << "a taken token has no button";
  EXPECT_EQ(front_end_buttons[front_button::kFirstTokenButton + 8].shown_item, 0);
  Click(225 + 5, 252 + 5);  // token 4
  EXPECT_EQ(front_token_choice, 4);
  Click(370, 440);  // OK
  Tick();
  Click(370, 440);  // again, while the screen fades
  const std::vector<GameMessage> posted = Posted();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].code, ACTION_SET_SEAT);
  EXPECT_EQ(posted[0].i2, 4) << "token";
  // Seat 0 was given colour 0, so the search goes on to 1.
  EXPECT_EQ(posted[0].i3, 1) << "the first free colour";
  EXPECT_EQ(posted[0].i1, 0) << "a person";
  // The message stores its text as bytes. It is read as 16-bit characters, and the seven compared
  // are five letters, the blank and the last character.
  std::u16string name(reinterpret_cast<const char16_t*>(posted[0].text));
  EXPECT_EQ(name.substr(0, 7), u"\u0141ucja \u4E2D") << "every character kept, the cursor gone";
  EXPECT_EQ(front_requested_screen, FRONT_ROSTER);
}

// A person back in a running game under the name of a seat a computer
// player took asks for that seat; any other name asks for a new one.
TEST_F(FrontScreens, APersonBackUnderTheNameOfAComputersSeatAsksForThatSeat) {
  // A seat is asked for only when the name matches and its player is still on the board. In the
  // third row the name matches but the square is SQUARE_OUT, so a new seat is asked for.
  const struct {
    const char16_t* typed;
    int square;  // of the computer's seat named "Bo"
    int asked;
  } cases[] = {{u"Bo_", 5, 1}, {u"Cy_", 5, SEAT_NONE}, {u"Bo_", SQUARE_OUT, SEAT_NONE}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.typed, c.typed + 2) + " " + std::to_string(c.square));
    NET_Reset();
    is_networked = 1;
    is_host = 0;
    Seat(0, 2, SEAT_KIND_HUMAN, false);
    Seat(1, 8, 3, false);
    plat::WStrCopy(mirror_game_state.seats[1].name, GAME_NAME_CHARS, u"Bo");
    mirror_game_state.seats[1].square = static_cast<std::uint8_t>(c.square);
    SetName(c.typed);
    computer_level_choice = 0;
    // All three are reset so that each row enters the token screen anew; otherwise the request
    // would name the screen already shown.
    front_screen = front_requested_screen = front_shown_screen = FRONT_NONE;
    UDFRONT_SetScreen(FRONT_TOKEN);
    Settle();
    Click(370, 440);  // OK
    const std::vector<GameMessage> posted = Posted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].code, ACTION_SET_SEAT);
    // i0 carries the seat asked for, and SEAT_NONE asks for a new one.
    EXPECT_EQ(posted[0].i0, c.asked);
    EXPECT_EQ(posted[0].i1, 0) << "a person";
  }
  is_networked = 0;
}

// The name the command line gives stands in the name box, to keep or change.
TEST_F(FrontScreens, TheCommandLinesNameStandsInTheNameBox) {
  GAME_SetCommandLineName(u"Bo");
  UDFRONT_SetScreen(FRONT_NAME_ENTRY);
  Settle();
  // Cleared once the box has taken the name, so that it does not turn up in later tests.
  GAME_SetCommandLineName(u"");
  EXPECT_EQ(std::u16string(front_typed_name), u"Bo_");
  EXPECT_EQ(front_end_buttons[front_button::kNameOk].enabled, 1);
  Key(UIMSG_KEY_DOWN, LE_KEYBRD_KEY_RETURN);
  EXPECT_EQ(front_requested_screen, FRONT_TOKEN);
}

TEST_F(FrontScreens, AComputerPlayerIsNamedAfterItsToken) {
  struct Case {
    int token;
    const char16_t* name;
  };
  // Token 8's name may be 11 characters long, the others 10.
  plat::WStrCopy(token_names[8], UDFRONT_NAME_CHARS, u"Rocketships");
  plat::WStrCopy(token_names[10], UDFRONT_NAME_CHARS, u"Lighthouses");
  // Both changed names have 11 characters. Token 8 keeps them all, while token 10 loses its last
  // "s".
  const Case cases[] = {{8, u"Rocketships"}, {10, u"Lighthouse"}, {2, u"Kite"}};
  for (const Case& c : cases) {
    // With all three set alike the front end takes the token screen as shown and has no fade to
    // wait for. Only OK is then enabled, so the click can be handled without running a frame.
    front_screen = front_requested_screen = front_shown_screen = FRONT_TOKEN;
    UDFRONT_HideAllButtons();
    front_end_buttons[front_button::kTokenOk].enabled = 1;
    computer_level_choice = 2;
    front_token_choice = c.token;
    Click(370, 440);
    const std::vector<GameMessage> posted = Posted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(posted[0].text)), c.name);
    EXPECT_EQ(posted[0].i1, 2) << "the level";
  }
}

// With seats played elsewhere the host still may start, but has no seat to speak for, so the
// message comes from SEAT_HOST. The second click meets a roster that is already leaving.
TEST_F(FrontScreens, StartIsPostedOnceAndFromTheHostWhenNoSeatIsPlayedHere) {
  Seat(0, 0, SEAT_KIND_HUMAN, false);
  Seat(1, 1, 3, false);
  UDFRONT_SetScreen(FRONT_ROSTER);
  Settle();
  ASSERT_EQ(front_end_buttons[front_button::kStart].enabled, 1);
  Click(300, 340);
  Tick();
  Click(300, 340);  // a double click while the roster fades
  const std::vector<GameMessage> posted = Posted();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].code, ACTION_START_GAME);
  EXPECT_EQ(posted[0].from, SEAT_HOST) << "no seat of this machine to post from";
  EXPECT_EQ(front_requested_screen, FRONT_BOARD);
}

// A click that changes a choice still counts during the fade, unlike a second OK or start. The
// token screen then follows with level 3 and not with level 1.
TEST_F(FrontScreens, OldButtonsTakeClicksWhileTheyFadeOut) {
  UDFRONT_SetScreen(FRONT_COMPUTER_LEVEL);
  Settle();
  Click(60, 260);  // level 1
  Tick(2);
  ASSERT_EQ(front_shown_screen, FRONT_COMPUTER_LEVEL) << "still fading";
  Click(540, 260);  // level 3 changes the choice during the fade
  EXPECT_EQ(computer_level_choice, 3);
  Settle();
  EXPECT_EQ(front_shown_screen, FRONT_TOKEN);
}

TEST_F(FrontScreens, TheBoardArrowsWrapAndStandardRulesAgreeFromThePersonHere) {
  Seat(0, 0, 2, true);  // a computer player of this machine
  Seat(1, 1, SEAT_KIND_HUMAN, true);
  // There are eleven boards, 0 to 10, so "previous" from 0 gives 10 and "next" from 10 gives 0.
  front_board_choice = 0;
  UDFRONT_SetScreen(FRONT_BOARD);
  Settle();
  // The frame shows the chosen board's own thumbnail, and follows the arrows.
  constexpr LE_DATA_DataId kThumbnails = 0x51F40;
  // Each board's thumbnail is the first item's number plus the board's, all under one label, so a
  // lookup tells which board is on show.
  constexpr std::uint16_t kThumbnailLabel = 1501;
  EXPECT_NE(Find(kThumbnails, kThumbnailLabel), nullptr);
  Click(325, 410);  // previous
  EXPECT_EQ(front_board_choice, 10);
  Tick();
  // The old thumbnail has to go in the same tick that brings the new one, or the two would lie
  // over each other.
  EXPECT_EQ(Find(kThumbnails, kThumbnailLabel), nullptr);
  EXPECT_NE(Find(kThumbnails + 10, kThumbnailLabel), nullptr);
  Click(460, 410);  // next
  EXPECT_EQ(front_board_choice, 0);
  Click(460, 410);
  Tick();
  EXPECT_EQ(Find(kThumbnails + 10, kThumbnailLabel), nullptr);
  EXPECT_NE(Find(kThumbnails + 1, kThumbnailLabel), nullptr);
  Click(350, 440);  // OK
  EXPECT_EQ(display_board, 1);
  Settle();
  ASSERT_EQ(front_shown_screen, FRONT_RULES_CHOICE);
  EXPECT_EQ(Find(kThumbnails + 1, kThumbnailLabel), nullptr) << "the thumbnail leaves with its frame";
  Click(80, 260);  // standard rules
  Click(80, 260);
  const std::vector<GameMessage> posted = Posted();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].code, ACTION_SET_RULES);
  // Seat 0 is also of this machine and comes first, so taking simply the first local seat would
  // give the wrong sender.
  EXPECT_EQ(posted[0].from, 1) << "the person, not the computer player";
  EXPECT_EQ(posted[0].i2, 1);
  EXPECT_EQ(posted[0].i3, 0) << "an agreement";
  display_board = 0;
  // The game starts: the front end takes everything of its own off the screen.
  screen_mode = SCREEN_BOARD;
  Tick();
  for (const FrontEndButton& b : front_end_buttons) EXPECT_EQ(b.shown_item, 0);
  // A button that is off the screen must not take clicks either.
  EXPECT_EQ(UDFRONT_ButtonAt(80, 260), -1);
}

// A machine its command line networked: the network game keeps the network,
// a game on this machine leaves it and says so under the title.
TEST_F(FrontScreens, TheMainScreenKeepsANetworkForTheNetworkGameAndSaysWhenItIsLeft) {
  // Measures the notice by its pixels: the picture is redrawn on black, then the nearly white
  // pixels are counted in the strip under the title. The helpers it calls are static, so the
  // lambda captures nothing.
  auto notice_lit = [] {
    FillRender(0x000000);
    LE_GRAFIX_InvalidateRect(nullptr);
    Tick();
    const plat::RgbaImage s = Screen();
    int lit = 0;
    for (int y = 176; y < 212; ++y)
      for (int x = 50; x < 750; ++x) {
        // Four bytes to a pixel, row after row. All three colour channels must be above 200, so
        // coloured artwork is not counted.
        const std::uint8_t* p = &s.pixels[(static_cast<std::size_t>(y) * s.width + x) * 4];
        lit += p[0] > 200 && p[1] > 200 && p[2] > 200;
      }
    return lit;
  };
  UDFRONT_SetScreen(FRONT_MAIN);
  Settle();
  is_networked = 1;
  Click(300, 300);  // a network game
  EXPECT_EQ(is_networked, 1) << "the network stays";
  EXPECT_EQ(front_requested_screen, FRONT_NAME_ENTRY);
  UDCHAT_HidePanel();
  Settle();
  UDFRONT_SetScreen(FRONT_MAIN);
  Settle();
  // The strip has no white of its own. This makes the later count a proof of the notice and shows
  // that choosing the network game raised none.
  EXPECT_EQ(notice_lit(), 0);
  is_networked = 1;
  Click(300, 230);  // on this machine
  EXPECT_EQ(front_requested_screen, FRONT_NAME_ENTRY);
  is_networked = 0;
  EXPECT_GT(notice_lit(), 50) << "the notice under the title";
  Tick(UDFRONT_NOTICE_TICKS / 2);
  // Moves the clock past the notice's time in one step instead of running all those frames.
  timers_clock += UDFRONT_NOTICE_TICKS + 1;
  EXPECT_EQ(notice_lit(), 0) << "and gone after a while";
}

TEST_F(FrontScreens, StandardRulesAreAgreedFromAPersonHereElseFromAComputerPlayerHere) {
  struct Case {
    bool person_here, computer_here;
    int posts, from;
  };
  // Seat 0 is the computer player and seat 1 the person. With both here the agreement comes from
  // 1, with only the computer player from 0, and with neither nothing is posted.
  const Case cases[] = {{true, true, 1, 1}, {false, true, 1, 0}, {false, false, 0, 0}};
  for (const Case& c : cases) {
    Seat(0, 0, 2, c.computer_here);
    Seat(1, 1, SEAT_KIND_HUMAN, c.person_here);
    // Puts the screen up by its state alone, so each row starts unfaded with just the one button
    // to click.
    front_screen = front_requested_screen = front_shown_screen = FRONT_RULES_CHOICE;
    UDFRONT_HideAllButtons();
    front_end_buttons[front_button::kStandardRules].enabled = 1;
    Click(80, 260);
    const std::vector<GameMessage> posted = Posted();
    ASSERT_EQ(static_cast<int>(posted.size()), c.posts) << c.person_here << c.computer_here;
    if (c.posts) {
      EXPECT_EQ(posted[0].from, c.from);
    }
  }
}

TEST_F(FrontScreens, TheNameListShowsPagesOfEightAndWrapsToTheFirst) {
  // Seventeen player records give the names.
  TempFolder folder;
  // The screen reads the names from this file when it is requested; the path can be emptied
  // straight after that call.
  std::snprintf(dirini_ini_path, sizeof dirini_ini_path, "%sEstatory.ini", folder.path().c_str());
  std::string records;
  for (int i = 0; i < 17; ++i)
    records += "[Player" + std::to_string(i + 1) + "]\nName=Name" + std::string(1, static_cast<char>('A' + i)) + "\n";
  folder.Write("Estatory.ini", records);
  UDFRONT_SetScreen(FRONT_NAME_LIST);
  dirini_ini_path[0] = '\0';
  ASSERT_EQ(known_name_count, 17);
  Settle();
  ASSERT_EQ(front_shown_screen, FRONT_NAME_LIST);
  EXPECT_EQ(front_end_buttons[front_button::kNextNames].enabled, 1) << "more than eight names: a next page";
  // First names of the pages after each click: 17 names fill pages from 0, 8 and 16, and the third
  // click returns to 0.
  const int pages[] = {8, 16, 0};
  for (int first : pages) {
    Click(600, 420);  // next page
    EXPECT_EQ(known_name_page, first);
    // The last page begins at 16 and has one name, so one row takes clicks and the other seven
    // must not.
    const int rows = std::min(8, known_name_count - first);
    for (int row = 0; row < 8; ++row)
      EXPECT_EQ(front_end_buttons[front_button::kFirstNameRow + row].enabled, row < rows) << first << " row " << row;
  }
  Click(150, 260);  // the second row of the first page
  // Row 1 of page 0 is the second record. A picked name needs no further typing, so it has no
  // cursor and leads on to the token screen.
  EXPECT_EQ(std::u16string(front_typed_name), u"NameB");
  EXPECT_EQ(front_requested_screen, FRONT_TOKEN);
  known_name_count = 0;
}

TEST_F(FrontScreens, TheHostWelcomesOnceAndPromptsByScreenAndSeats) {
  struct Case {
    int screen, seats, line, mode;
  };
  const Case cases[] = {
      {FRONT_MAIN, 0, 108, 3},           {FRONT_NAME_ENTRY, 0, 110, 0},   {FRONT_ROSTER, 1, 116, 0},
      {FRONT_COMPUTER_LEVEL, 1, 115, 0}, {FRONT_ROSTER, 3, 117, 0},       {FRONT_BOARD, 3, 119, 0},
      {FRONT_ROSTER, 6, 118, 0},         {FRONT_RULES_CHOICE, 6, 123, 0}, {FRONT_REMOVE_PLAYER, 6, 0, 0},
  };
  for (const Case& c : cases) {
    mirror_game_state.seat_count = static_cast<std::uint8_t>(c.seats);
    // Each seat gets a token of its own, as no two players can hold the same one.
    for (int s = 0; s < c.seats; ++s) mirror_game_state.seats[s].token = s;
    UDFRONT_SetScreen(c.screen);
    Settle();
    EXPECT_EQ(front_prompt_line, c.line) << "screen " << c.screen << " with " << c.seats << " seats";
    EXPECT_EQ(front_prompt_mode, c.mode);
    EXPECT_EQ(front_played_line, front_prompt_line);
  }
}

TEST_F(FrontScreens, TheMainScreensAreDrawn) {
  struct Case {
    const char* golden;
    int screen;
    const char16_t* name;
  };
  const Case cases[] = {
      {"front/main", FRONT_MAIN, u"_"},        {"front/name_entry", FRONT_NAME_ENTRY, u"_"},
      {"front/token", FRONT_TOKEN, u"Rocket"}, {"front/computer_level", FRONT_COMPUTER_LEVEL, u"_"},
      {"front/board", FRONT_BOARD, u"_"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.golden);
    // Fixed for every picture, so the board screen does not depend on what an earlier test chose.
    front_board_choice = 3;
    UDFRONT_SetScreen(c.screen);
    Settle();
    if (c.screen == FRONT_NAME_ENTRY) {
      // Typed after the screen has settled, so the picture also proves that accented and wider
      // letters are drawn.
      for (char16_t ch : std::u16string(u"Zo\u00EB \u0141")) Key(UIMSG_KEY_CHAR, ch);
      Tick();
    }
    if (c.screen == FRONT_TOKEN) {
      SetName(c.name);
      Click(77 + 5, 371 + 5);  // the kite
      Tick(3);
    }
    FillRender(0x000000);
    LE_GRAFIX_InvalidateRect(nullptr);
    // Only the sequencer runs, so the picture is taken without the front end moving on in between.
    Frame(1);
    EXPECT_TRUE(MatchesGolden(c.golden, Screen()));
  }
}

// Row 0 has the two buttons 78 and 79. Rows 1 to 15 have four each from 80 on: 112 is (112 - 80) /
// 4 + 1 = 9. Buttons 140 to 144 are rows of one, and numbers outside 78 to 144 belong to no row.
TEST(FrontRules, ButtonsBelongToTheirRows) {
  const std::pair<int, int> cases[] = {{77, -1},  {78, 0},   {79, 0},   {80, 1},   {83, 1},   {84, 2}, {112, 9},
                                       {139, 15}, {140, 16}, {143, 19}, {144, 20}, {145, -1}, {0, -1}};
  for (auto [button, row] : cases) EXPECT_EQ(UDFRONT_RulesRowOfButton(button), row) << button;
}

// The standard preset resets the fields that have a row and leaves the others, so order_roll stays
// 1. The quick game changes less: it sets two lots and 1500 in cash but keeps the changed hotel
// level and free deal.
TEST(FrontRules, StandardRulesAreTheRulesDefaultsAndTheQuickGameDealsTwoLots) {
  HouseRules defaults;
  OPTS_SetDefaultRules(&defaults);
  HouseRules changed = defaults;
  changed.house_shortage = 12;
  changed.start_cash = 7;
  changed.jail_rolls = 1;
  changed.immunity_deals = 1;
  changed.free_deal = 1;
  changed.hotel_level = 4;
  EXPECT_TRUE(UDFRONT_SetDefaultRules(changed) == defaults) << "every row at the rules' own default";
  changed.order_roll = 1;
  EXPECT_EQ(UDFRONT_SetDefaultRules(changed).order_roll, 1) << "rules without a row are kept";
  const HouseRules quick = UDFRONT_SetAlternateRules(changed);
  EXPECT_EQ(quick.hotel_level, 4);
  EXPECT_EQ(quick.free_deal, 1);
  EXPECT_EQ(quick.lots_per_seat, 2);
  EXPECT_EQ(quick.start_cash, 1500);
}

TEST_F(FrontScreens, EachLampProposesItsValueFromThePersonHereAndLeavesTheMirrorAlone) {
  Seat(0, 0, 2, true);
  Seat(1, 1, SEAT_KIND_HUMAN, true);
  mirror_game_state.rules = Defaults();
  ASSERT_NO_FATAL_FAILURE(ShowRulesScreen(true));
  using Field = std::int32_t (*)(const HouseRules&);
  struct Row {
    int first_button;
    Field field;
    std::vector<std::int32_t> values;
  };
  // Value k of a row belongs to button first_button + k, so 93 means a start cash of 1000. Button
  // 140 gives 0 because even building is on by default, and 143 packs its two fields into one
  // number, 11 for both on.
  const Row rows[] = {
      {78, [](const HouseRules& r) -> std::int32_t { return r.hotel_level; }, {4, 5}},
      {80, [](const HouseRules& r) -> std::int32_t { return r.bank_houses; }, {12, 32, 60, 88}},
      {84, [](const HouseRules& r) -> std::int32_t { return r.bank_hotels; }, {4, 12, 16, 22}},
      {88, [](const HouseRules& r) { return r.pot_seed; }, {0, 250, 500, 750}},
      {92, [](const HouseRules& r) { return r.start_cash; }, {500, 1000, 1500, 2000}},
      {96, [](const HouseRules& r) { return r.salary; }, {0, 100, 200, 400}},
      {100, [](const HouseRules& r) { return r.income_tax_percent; }, {0, 5, 10, 15}},
      {104, [](const HouseRules& r) { return r.income_tax_fixed; }, {0, 100, 200, 400}},
      {108, [](const HouseRules& r) { return r.luxury_tax; }, {0, 75, 150, 300}},
      {112, [](const HouseRules& r) -> std::int32_t { return r.jail_rolls; }, {1, 2, 3, 4}},
      {116, [](const HouseRules& r) { return r.jail_fine; }, {0, 50, 100, 200}},
      {120, [](const HouseRules& r) -> std::int32_t { return r.house_shortage; }, {0, 1, 5, 12}},
      {124, [](const HouseRules& r) -> std::int32_t { return r.hotel_shortage; }, {0, 1, 3, 6}},
      {128, [](const HouseRules& r) { return r.mortgage_interest; }, {0, 5, 10, 20}},
      {132, [](const HouseRules& r) -> std::int32_t { return r.auction_pace; }, {3, 4, 5, 10}},
      {136, [](const HouseRules& r) -> std::int32_t { return r.lots_per_seat; }, {0, 2, 4, 28}},
      {140, [](const HouseRules& r) { return r.even_building; }, {0}},
      {141, [](const HouseRules& r) { return r.double_salary; }, {1}},
      {142, [](const HouseRules& r) { return r.free_parking; }, {1}},
      {143, [](const HouseRules& r) { return r.immunity_deals * 10 + r.future_rent_deals; }, {11}},
  };
  for (const Row& row : rows) {
    for (std::size_t k = 0; k < row.values.size(); ++k) {
      const int button = row.first_button + static_cast<int>(k);
      SCOPED_TRACE(button);
      ClickButton(button);
      const std::vector<PostedRules> posted = PostedWithRules();
      // Each click is answered by one message even when the value is already in force; the queue
      // is emptied before the next click.
      ASSERT_EQ(posted.size(), 1u) << "a lit lamp proposes all the same";
      EXPECT_EQ(posted[0].message.code, ACTION_SET_RULES);
      EXPECT_EQ(posted[0].message.from, 1) << "the person here, not the computer player";
      EXPECT_EQ(posted[0].message.to, SEAT_HOST);
      EXPECT_EQ(posted[0].message.i2, 1);
      EXPECT_EQ(posted[0].message.i3, 1) << "a proposal, not an agreement";
      EXPECT_EQ(row.field(posted[0].rules), row.values[k]);
      EXPECT_EQ(LampOn(button), button != 140) << "lit by its value; even building switched off";
      if (k > 0) {
        EXPECT_FALSE(LampOn(button - 1)) << "one lamp of a row at a time";
      }
    }
  }
  // The clicks changed only what the lamps show. The mirror must stay equal to the host's rules,
  // so it waits for the answer.
  EXPECT_TRUE(mirror_game_state.rules == Defaults()) << "the game's copy changes only by the host's notification";
  // The host's answer: every lamp follows it, a value it clamped as clamped.
  HouseRules answer = Defaults();
  answer.hotel_level = 3;  // clamped to 4
  // None of the row's values 500, 1000, 1500 and 2000 matches, so lamps 92 to 95 all go dark.
  answer.start_cash = 1234;
  NotifyRules(answer, 0b10);
  EXPECT_EQ(mirror_game_state.rules.hotel_level, 4);
  EXPECT_TRUE(LampOn(78));
  EXPECT_FALSE(LampOn(79));
  for (int b = 92; b <= 95; ++b) EXPECT_FALSE(LampOn(b)) << "no lamp for 1234";
  // The clicks above had switched this lamp off. The answer brings it back, since what this
  // machine proposed does not outlive the host's rules.
  EXPECT_TRUE(LampOn(140)) << "even building as the notification has it";
  EXPECT_FALSE(LampOn(143));
  // Accept agrees to what the lamps show, from the person here, once.
  ClickButton(RULES_ACCEPT);
  ClickButton(RULES_ACCEPT);
  const std::vector<PostedRules> agreed = PostedWithRules();
  ASSERT_EQ(agreed.size(), 1u);
  EXPECT_EQ(agreed[0].message.from, 1);
  EXPECT_EQ(agreed[0].message.i3, 0) << "an agreement";
  // The agreement holds the rules as the mirror has them, with the hotel level clamped to 4 and
  // the cash of 1234.
  EXPECT_TRUE(agreed[0].rules == mirror_game_state.rules);
}

TEST_F(FrontScreens, TheDealRowSetsBothDealRulesToOneState) {
  Seat(0, 0, SEAT_KIND_HUMAN, true);
  HouseRules mixed = Defaults();
  mixed.immunity_deals = 1;
  mirror_game_state.rules = mixed;
  ASSERT_NO_FATAL_FAILURE(ShowRulesScreen(true));
  EXPECT_FALSE(LampOn(143)) << "lit only while both are on";
  // A click sets both rules to the opposite of the lamp. From the mixed state, where the lamp is
  // dark, both become 1; flipping each by itself would have kept them different.
  for (int expected : {1, 0, 1}) {
    ClickButton(143);
    const std::vector<PostedRules> posted = PostedWithRules();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].rules.immunity_deals, expected);
    EXPECT_EQ(posted[0].rules.future_rent_deals, expected);
    EXPECT_EQ(LampOn(143), expected == 1);
  }
}

TEST_F(FrontScreens, ALampChangeSwitchesOnlyTheLampsOfTheRowThatChanged) {
  Seat(0, 0, SEAT_KIND_HUMAN, true);
  mirror_game_state.rules = Defaults();
  ASSERT_NO_FATAL_FAILURE(ShowRulesScreen(true));
  std::int32_t before[UDFRONT_BUTTONS];
  // Taken once the screen has settled, so any lamp touched without need shows up as a difference.
  for (int b = 0; b < UDFRONT_BUTTONS; ++b) before[b] = front_end_buttons[b].wanted_item;
  HouseRules rules = rules_shown_copy;
  // The default of 1500 is lamp 94 and 2000 is lamp 95, so one must start vanishing and the other
  // appearing.
  rules.start_cash = 2000;
  UDFRONT_ShowRulesButtons(rules, &rules_shown_copy, 0);
  for (int b = 0; b < UDFRONT_BUTTONS; ++b) {
    const FrontEndButton& lamp = front_end_buttons[b];
    const std::int32_t expected = b == 94 ? lamp.vanish_item : b == 95 ? lamp.appear_item : before[b];
    EXPECT_EQ(lamp.wanted_item, expected) << b;
  }
  // The function brings the shown copy up to date, so the next call compares against what the
  // lamps now show.
  EXPECT_TRUE(rules_shown_copy == rules);
  // The transitions end on the lit and the unlit lamp.
  Tick(20);
  EXPECT_EQ(front_end_buttons[95].shown_item, 0x30092);
  // An unlit lamp has an item of its own: it stays on the screen and does not go to 0 like a
  // hidden button.
  EXPECT_EQ(front_end_buttons[94].shown_item, 0x30091);
}

// On a machine that is not the host only the two presets can be clicked, and they go out as
// proposals. Every lamp then follows the host's answer.
TEST_F(FrontScreens, OtherMachinesFollowTheHostAndProposeOnlyPresetsFromTheirPlayer) {
  Seat(0, 0, SEAT_KIND_HUMAN, false);
  Seat(1, 1, SEAT_KIND_HUMAN, true);
  local_human_seats[1] = 1;
  mirror_game_state.rules = Defaults();
  ASSERT_NO_FATAL_FAILURE(ShowRulesScreen(false));
  EXPECT_EQ(UDFRONT_ButtonAt(front_end_buttons[95].hit.left + 1, front_end_buttons[95].hit.top + 1), -1)
      << "lamps take no clicks here";
  EXPECT_EQ(front_end_buttons[RULES_ACCEPT].wanted_item, 0) << "no accept here";
  ClickButton(RULES_ALTERNATE);
  std::vector<PostedRules> posted = PostedWithRules();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].message.from, 1);
  EXPECT_EQ(posted[0].message.i3, 1);
  EXPECT_EQ(posted[0].rules.lots_per_seat, 2);
  HouseRules host_rules = Defaults();
  host_rules.start_cash = 2000;
  host_rules.double_salary = 1;
  front_start_requested = 1;
  NotifyRules(host_rules, 0b10);
  EXPECT_TRUE(LampOn(95));
  EXPECT_FALSE(LampOn(94));
  EXPECT_TRUE(LampOn(141));
  // The preset's two lots are lamp 137, which is 136 plus one. The host's rules hold the default
  // number of lots, so it goes out.
  EXPECT_FALSE(LampOn(137)) << "the machine's own preset is undone by the host's rules";
  // The mask 0b10 names seat 1, the person at this machine, and that seat becomes the current
  // player.
  EXPECT_EQ(local_player, 1) << "the person still to agree";
  front_start_requested = 0;
  // A machine with only a computer player proposes from it; with no seat, not at all.
  Seat(1, 1, 2, true);
  ClickButton(RULES_STANDARD);
  posted = PostedWithRules();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].message.from, 1);
  // Seat 1 now belongs to no one here, and seat 0 never did, so the click has no sender and posts
  // nothing.
  seat_is_local[1] = computer_seats[1] = 0;
  ClickButton(RULES_STANDARD);
  EXPECT_TRUE(PostedWithRules().empty()) << "nobody here to propose from";
}

TEST_F(FrontScreens, RowLabelsWrapAtSpacesCutLongWordsAndKeepToTheirLines) {
  LE_FONTS_SetPointSize(8);
  // The width is measured in the font in use, so the line breaks do not depend on its exact letter
  // widths.
  const int w = LE_FONTS_GetStringWidth(u"Parking pot");
  struct Case {
    const char16_t* text;
    int width, lines, size;
    std::vector<std::u16string> want;
  };
  // The third text needs more than two lines, so "the lander" is dropped. A size of 5 leaves room
  // for four characters, which cuts "Parking" to "Park".
  const Case cases[] = {
      {u"Parking pot", w, 2, 256, {u"Parking pot"}},
      {u"Parking pot paid out", w, 2, 256, {u"Parking pot", u"paid out"}},
      {u"Parking pot paid out to the lander", w, 2, 256, {u"Parking pot", u"paid out to"}},
      {u"Parkingpotpaid", w / 2, 3, 256, {}},
      {u"Parking pot", w, 2, 5, {u"Park"}},
      {u"", w, 2, 256, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.text));
    const std::vector<std::u16string> lines = UDFRONT_WrapText(c.text, c.width, c.lines, c.size);
    // The over-wide word has no fixed result, because the cut depends on the font. The empty text
    // also expects no lines, hence the second condition.
    if (c.want.empty() && c.text[0]) {
      // An over-wide word is cut at the longest part that fits, and goes on.
      ASSERT_GE(lines.size(), 2u);
      std::u16string joined;
      for (const std::u16string& l : lines) {
        EXPECT_LE(LE_FONTS_GetStringWidth(l.c_str()), c.width);
        joined += l;
      }
      // The joined lines must be the start of the word: the cut neither loses nor repeats a
      // letter, though the line limit may leave off the end.
      EXPECT_EQ(joined, std::u16string(c.text).substr(0, joined.size()));
    } else {
      EXPECT_EQ(lines, c.want);
    }
  }
}

TEST_F(FrontScreens, TheHallOfFameShowsWithRecordsOfWinsAndIsPassedByWithout) {
  TempFolder folder;
  std::snprintf(dirini_ini_path, sizeof dirini_ini_path, "%sEstatory.ini", folder.path().c_str());
  folder.Write("Estatory.ini", "[Player1]\nName=Quiet\nWins=0\n");
  UDFRONT_SetScreen(FRONT_HALL_OF_FAME);
  // A record alone is not enough. Its player has no win, so the hall would be empty and the main
  // screen is requested instead.
  EXPECT_EQ(front_requested_screen, FRONT_MAIN);
  folder.Write("Estatory.ini",
               "[Player1]\nName=Zo%C3%AB\nWins=7\nGreatestNetWorth=15250\n"
               "[Player2]\nName=%20Ada Lovelace\nWins=12\nGreatestNetWorth=9800\n"
               "[Player3]\nName=\"Bo\"\nWins=7\nGreatestNetWorth=22000\n"
               "[Player4]\nName=Cyd\nWins=1\nGreatestNetWorth=1500\n"
               "[Player5]\nName=Dee\nWins=0\nGreatestNetWorth=99000\n");
  // The order drawn is Ada with 12 wins, then Bo before Zoë, both with 7 but Bo with the greater
  // worth, then Cyd. Dee has the largest worth and no win, and is left out.
  UDFRONT_SetScreen(FRONT_HALL_OF_FAME);
  EXPECT_EQ(front_requested_screen, FRONT_HALL_OF_FAME);
  Settle();
  ASSERT_EQ(front_shown_screen, FRONT_HALL_OF_FAME);
  FillRender(0x000000);
  LE_GRAFIX_InvalidateRect(nullptr);
  Frame(1);
  EXPECT_TRUE(MatchesGolden("front/hall_of_fame", Screen()));
  // The earlier names come from the same records.
  UDFRONT_SetScreen(FRONT_NAME_LIST);
  // All five count here, Dee too: an earlier name does not need a win.
  EXPECT_EQ(known_name_count, 5);
  EXPECT_EQ(front_requested_screen, FRONT_NAME_LIST);
  dirini_ini_path[0] = '\0';
}

TEST_F(FrontScreens, TheHouseRulesScreenIsDrawn) {
  Seat(0, 0, SEAT_KIND_HUMAN, true);
  Seat(1, 1, SEAT_KIND_HUMAN, false);
  mirror_game_state.rules = Defaults();
  struct Case {
    const char* golden;
    bool host;
  };
  for (const Case c : {Case{"front/house_rules", true}, Case{"front/house_rules_client", false}}) {
    SCOPED_TRACE(c.golden);
    ASSERT_NO_FATAL_FAILURE(ShowRulesScreen(c.host));
    // The quick-game preset, then a changed row, as the host's rules engine answers them.
    HouseRules answer = UDFRONT_SetAlternateRules(Defaults());
    answer.start_cash = 2000;
    // Only the host's lamps take clicks, so the other machine gets the rules through the
    // notification alone.
    if (c.host) {
      ClickButton(RULES_ALTERNATE);
      ClickButton(95);
      const std::vector<PostedRules> posted = PostedWithRules();
      ASSERT_EQ(posted.size(), 2u);
      // The second proposal builds on the first: it holds the preset's lots as well as the new
      // cash of 2000.
      EXPECT_TRUE(posted[1].rules == answer);
    }
    // The row offers 0, 250, 500 and 750, so the picture shows it without a lit lamp.
    answer.pot_seed = 600;  // a value of no lamp
    NotifyRules(answer, 0b01);
    Settle();
    FillRender(0x000000);
    LE_GRAFIX_InvalidateRect(nullptr);
    Frame(1);
    EXPECT_TRUE(MatchesGolden(c.golden, Screen()));
    UDFRONT_SetScreen(FRONT_RULES_CHOICE);
    // The mode was changed by the rules screen and is set back by hand, so the second pass enters
    // that screen from the front end like the first.
    screen_mode = SCREEN_FRONT_END;
    Settle();
    mirror_game_state.rules = Defaults();
  }
}

}  // namespace
