// A game of one person at this machine against two computer players, played
// to its end headless through the shell, the person's every decision made
// by clicking the control bar's buttons and deed cards from what it shows,
// the clicks coming through the windowless backend and the engine's queue.
// After each batch of notifications the game's copy matches the host's.
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "TrevLib/L_Chunk.h"
#include "TrevLib/L_Data.h"
#include "TrevLib/L_Grafix.h"
#include "TrevLib/L_Main.h"
#include "TrevLib/L_Memory.h"
#include "TrevLib/L_Queue.h"
#include "TrevLib/L_Seqncr.h"
#include "TrevLib/L_Sound.h"
#include "TrevLib/L_Timers.h"
#include "game/ai/AI.h"
#include "game/core/GameNotify.h"
#include "game/core/MessageCodes.h"
#include "game/core/MessageViews.h"
#include "game/core/Net.h"
#include "game/core/Options.h"
#include "game/core/Presentation.h"
#include "game/core/Random.h"
#include "game/core/ShellLink.h"
#include "game/rules/RuleHost.h"
#include "game/rules/Rules.h"
#include "game/scene/UDBOARD.h"
#include "game/scene/UDHOPS.h"
#include "game/scene/UDSCENE.h"
#include "game/scene/UDSOUND.h"
#include "game/screens/UDAUCTION.h"
#include "game/screens/UDIBAR.h"
#include "game/screens/UDSTATUS.h"
#include "game/screens/UDTABS.h"
#include "game/screens/UDTRADE.h"
#include "game/screens/UDTRADEInput.h"
#include "game/rules/RuleTurn.h"
#include "game/rules/RuleNewGame.h"
#include "game_ai/series_fixture.h"
#include "game/rules/RulePending.h"
#include "platform/audio.h"
#include "platform/null/null_backend.h"
#include "platform/timer.h"
#include "platform/window.h"

namespace {

std::uint32_t bar_clock_ms = 5000000;
std::uint32_t BarClock() { return bar_clock_ms; }

// What the person did, so the test knows each kind of decision was made at the bar.
struct Tally {
  int rolls = 0, buys = 0, declines = 0, builds = 0, end_turns = 0, jail = 0, cards = 0, taxes = 0;
  int raised = 0, bankrupt = 0, answers = 0, other = 0;
};

class BarGame : public SeriesTest {
 protected:
  void SetUp() override {
    SeriesTest::SetUp();
    AI_SetClock(BarClock);
    rule_tick_source = BarClock;
    RULE_StartClock();
    timers_clock = 1000;
    // Voices are not heard here: nothing waits for them.
    saved_host_lines_ = option_host_lines;
    saved_token_voices_ = option_token_voices;
    option_host_lines = option_token_voices = 0;
    UDIBAR_Init();
    // The person's input arrives as the windowless backend reports it.
    LI_MEMORY_InitSystem();
    plat::SelectBackend(plat::Backend::Null);
    plat::ResetWindowing();
    ASSERT_TRUE(plat::RegisterWindowClass({"Bar", 0, LI_MAIN_WindowProc, 0}));
    main_window = plat::CreateMainWindow("Bar", "Bar", 0, 0, 0, 800, 600);
    ASSERT_NE(main_window, nullptr);
    ASSERT_TRUE(LE_QUEUE_Create(&system_queue, LE_QUEUE_SYSTEM_CAPACITY));
    grafix_window_rect = plat::Rect{0, 0, 800, 600};
    grafix_virtual_screen_rect = plat::Rect{0, 0, 800, 600};
    main_app_active = 1;
  }
  void TearDown() override {
    LE_QUEUE_Destroy(&system_queue);
    plat::ResetWindowing();
    main_window = nullptr;
    main_app_active = 0;
    LI_MEMORY_RemoveSystem();
    rule_tick_source = plat::GetTickCount;
    option_host_lines = saved_host_lines_;
    option_token_voices = saved_token_voices_;
    game_running = 0;
    screen_mode = SCREEN_INTRO;
    SeriesTest::TearDown();
  }

  // Delivers what waits in the ring; true when the game ended.
  bool DeliverWaiting() {
    GameMessage m;
    bool delivered = false;
    // As the pump: nothing is delivered while a presentation holds the game.
    while (!(holds_while_busy_ && busy_count > 0) && NET_GetMessage(&m)) {
      const int code = m.code;
      if (on_message_) on_message_(m);
      GAME_ShellDeliver(&m);
      delivered = true;
      if (code == NOTIFY_TURN_START) started_ = true;
      // The set-up screens agree to the rules for the person.
      if (code == NOTIFY_RULES)
        for (int seat = 0; seat < GAME_MAX_SEATS; ++seat)
          if ((m.i1 >> seat & 1) && local_human_seats[seat])
            NET_PostMessage(ACTION_SET_RULES, static_cast<std::uint8_t>(seat), SEAT_HOST, 0, 0, 1, 0, nullptr, 0,
                            nullptr);
      if (code == NOTIFY_GAME_OVER) over_ = true;
      if (code == stop_after_) {
        stop_after_ = 0;
        break;
      }
    }
    if (delivered && started_) CheckMirror();
    return over_;
  }

  void CheckMirror() {
    const GameState& h = host_game_state;
    const GameState& c = mirror_game_state;
    if (mismatches_ > 5) return;
    for (int s = 0; s < h.seat_count; ++s) {
      if (c.seats[s].cash != h.seats[s].cash || c.seats[s].square != h.seats[s].square) {
        ADD_FAILURE() << "seat " << s << " cash " << c.seats[s].cash << "/" << h.seats[s].cash << " square "
                      << c.seats[s].square << "/" << h.seats[s].square;
        ++mismatches_;
      }
    }
    // The host marks a lot under the hammer as the bank's; to every other
    // machine it is unowned until the auction ends.
    auto owner = [](std::uint8_t o) { return o == SEAT_HOST ? SEAT_NONE : o; };
    for (int q = 0; q < GAME_SQUARES; ++q) {
      if (owner(c.lots[q].owner) != owner(h.lots[q].owner) || c.lots[q].level != h.lots[q].level ||
          (c.lots[q].mortgaged != 0) != (h.lots[q].mortgaged != 0)) {
        ADD_FAILURE() << "square " << q << " owner " << int(c.lots[q].owner) << "/" << int(h.lots[q].owner) << " level "
                      << int(c.lots[q].level) << "/" << int(h.lots[q].level);
        ++mismatches_;
      }
    }
  }

  // A click of the windowless backend: through the window procedure into the
  // engine's queue, and every message there offered to the bar.
  static void Click(int x, int y) {
    main_last_mouse_tick = timers_clock.load() - 1;
    plat::NullBackendQueueEvent(plat::WM_LBUTTONDOWN, 0, plat::MakeLParam(x, y));
    plat::NullBackendQueueEvent(plat::WM_LBUTTONUP, 0, plat::MakeLParam(x, y));
    TakeInput();
  }
  // What the windowless backend reported, through the window procedure and
  // the engine's queue to the screens.
  static void TakeInput() {
    plat::Msg msg;
    while (plat::PeekMessage(msg, true)) plat::DispatchMessage(msg);
    LE_QUEUE_MessageRecord m;
    while (LE_QUEUE_GetUIMessage(&m)) {
      UDIBAR_HandleEvent(&m);
      UDAUCTION_HandleEvent(&m);
      UDTRADE_HandleEvent(&m);
      LE_QUEUE_FreeMessage(&m);
    }
  }
  // Delivers what waits, then a second of the game's clock; true when the game ended.
  bool WaitASecond() {
    if (DeliverWaiting()) return true;
    bar_clock_ms += 1000;
    GAME_ShellTick(bar_clock_ms);
    DeliverWaiting();
    return false;
  }
  static void ClickButton(int button) {
    const plat::Rect& r = UDIBAR_ButtonRects(ibar_state)[button];
    Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
  // Clicks the first card showing the picture kind; false when none shows.
  static bool ClickFirstCard(std::int32_t kind) {
    for (int s = 0; s < GAME_SQUARES; ++s) {
      const int lot = GAME_SquareLot(s);
      if (lot < 0 || strip_card_picture[s] != kind + lot) continue;
      const plat::Rect& r = strip_card_rect[lot];
      const int row = strip_grid_position[lot] % 3;
      const bool right_half = strip_grid_position[lot] > 17;
      if (row == 2) Click(r.left + 1, r.bottom - 2);
      else Click(row == 1 && right_half ? r.right - 2 : r.left + 1, r.top + 2);
      return true;
    }
    return false;
  }
  static bool Shows(int slot) { return ibar_slot_wanted[slot] != 0; }

  // One decision of the person from what the bar shows; false when the bar
  // offers nothing to do.
  bool Decide(Tally* t) {
    if (ibar_inactive) return false;
    const int me = ibar_player;
    if (me < 0 || me >= GAME_MAX_SEATS) return false;
    const std::int32_t cash = mirror_game_state.seats[me].cash;
    switch (ibar_state) {
      case IBAR_ROLL:
        ++t->rolls;
        ClickButton(IBAR_BUTTON_MAIN);
        return true;
      case IBAR_BUY_OR_AUCTION: {
        const std::int32_t price = lot_info_table[mirror_game_state.seats[me].square].price;
        if (cash - price >= 150 && !declines_lots_) {
          ++t->buys;
          ClickButton(IBAR_BUTTON_MAIN);
        } else {
          ++t->declines;
          ClickButton(IBAR_BUTTON_MORTGAGE);
        }
        return true;
      }
      case IBAR_END_TURN:
        if (Shows(IBAR_SLOT_BUILD) && cash > 600 && builds_this_turn_ < 3) {
          ++builds_this_turn_;
          ClickButton(IBAR_BUTTON_BUILD);  // into the build pick
          return true;
        }
        builds_this_turn_ = 0;
        ++t->end_turns;
        ClickButton(IBAR_BUTTON_MAIN);
        return true;
      case IBAR_PICK_BUILD:
        if (!picked_ && cash > 600 && ClickFirstCard(IBAR_CARD_SELECTABLE)) {
          picked_ = true;
          ++t->builds;
          return true;
        }
        picked_ = false;
        ClickButton(IBAR_BUTTON_MAIN);
        return true;
      case IBAR_PICK_SELL:
      case IBAR_PICK_MORTGAGE:
        if (!picked_ && ClickFirstCard(IBAR_CARD_SELECTABLE)) {
          picked_ = true;
          ++t->raised;
          return true;
        }
        picked_ = false;
        ClickButton(IBAR_BUTTON_MAIN);
        return true;
      case IBAR_RAISE_CASH:
        if (Shows(IBAR_SLOT_MORTGAGE)) ClickButton(IBAR_BUTTON_MORTGAGE);
        else if (Shows(IBAR_SLOT_SELL)) ClickButton(IBAR_BUTTON_SELL);
        else if (Shows(IBAR_SLOT_BANKRUPT)) ++t->bankrupt, ClickButton(IBAR_BUTTON_MAIN);
        else return false;
        return true;
      case IBAR_DRAW_CARD:
        ++t->cards;
        ClickButton(IBAR_BUTTON_MAIN);
        return true;
      case IBAR_JAIL_ROLL_PAY_CARD:
      case IBAR_JAIL_ROLL_PAY:
      case IBAR_JAIL_PAY_CARD:
      case IBAR_JAIL_PAY:
        ++t->jail;
        if (Shows(IBAR_SLOT_USE_JAIL_CARD)) ClickButton(IBAR_BUTTON_MORTGAGE);
        else if (Shows(IBAR_SLOT_ROLL)) ClickButton(IBAR_BUTTON_MAIN);
        else ClickButton(IBAR_BUTTON_SELL);
        return true;
      case IBAR_INCOME_TAX:
        ++t->taxes;
        ClickButton(IBAR_BUTTON_MAIN);
        return true;
      case IBAR_TRADE_REVIEW:
        ++t->answers;
        ClickButton(IBAR_BUTTON_MAIN);
        return true;
      case IBAR_RECEIVED_MORTGAGES:
      case IBAR_BUILDING_AUCTION_OFFER:
      case IBAR_BUILDING_AUCTION_OFFER_HOTELS:
      case IBAR_MANAGE:
        ++t->other;
        ClickButton(IBAR_BUTTON_MAIN);
        return true;
      case IBAR_PLACE_WON_BUILDING:
      case IBAR_PLACE_WON_HOTEL:
      case IBAR_HOTEL_BREAK_UP:
        ++t->other;
        return ClickFirstCard(IBAR_CARD_SELECTABLE);
      default:
        return false;
    }
  }

  int StartGame(const std::vector<const char16_t*>& computers, std::uint32_t seed = 1);
  // The bar's and the status panel's frame.
  static void PanelFrame() {
    timers_clock += 61;
    UDIBAR_Update();
    UDSTATUS_Update();
  }
  // A message to the bar, then to the status panel, as the module manager hands it on.
  static void PanelEvent(std::uint8_t type, int x, int y) {
    LE_QUEUE_MessageRecord m{};
    m.type = type;
    m.a = static_cast<std::uint32_t>(x);
    m.b = static_cast<std::uint32_t>(y);
    UDIBAR_HandleEvent(&m);
    UDSTATUS_HandleEvent(&m);
  }
  // Clicks the square's card on the properties page the panel shows now;
  // false when the page shows no card of it.
  static bool ClickPanelCard(int square) {
    PanelFrame();
    PanelEvent(UIMSG_MOUSE_MOVE, 790, 20);  // a page switch asked for runs first
    const plat::Rect r = lot_display_order[square].rect;
    if (!lot_display_order[square].picture) return false;
    PanelEvent(UIMSG_LEFT_BUTTON_DOWN, r.left + 4, r.top + 4);
    return true;
  }

  bool over_ = false;
  int stop_after_ = 0;                                  // delivering stops after a message of this code
  bool declines_lots_ = false;                          // every lot goes to auction
  bool deals_allowed_ = false;                          // the rules allow both kinds of deal
  bool second_person_ = false;                          // a second person plays at this machine
  bool holds_while_busy_ = false;                       // delivers and ticks only while nothing holds the game
  std::function<void(const GameMessage&)> on_message_;  // sees each message before it is delivered
  decltype(option_host_lines) saved_host_lines_ = 0;
  decltype(option_token_voices) saved_token_voices_ = 0;
  bool started_ = false;
  int mismatches_ = 0;
  std::vector<int> lost_clicks_;
  int builds_this_turn_ = 0;
  bool picked_ = false;
};

// Starts a game of the person against the computers (roster names, tokens
// and colours); the person's seat.
int BarGame::StartGame(const std::vector<const char16_t*>& computers, std::uint32_t seed) {
  GAME_SeedRandom(seed);
  NET_Reset();
  RULE_ResetGame(nullptr);
  DeliverWaiting();
  over_ = false;
  GAME_AddRosterPlayer(u"Person", 0, 0, SEAT_KIND_HUMAN, 0);
  if (second_person_) GAME_AddRosterPlayer(u"Second", 2, 5, SEAT_KIND_HUMAN, 0);
  int token = 4;
  for (std::size_t i = 0; i < computers.size(); ++i, token += 5)
    GAME_AddRosterPlayer(computers[i], token, static_cast<int>(i) + 1, static_cast<int>(i) + 2, 0);
  DeliverWaiting();
  NET_PostMessage(ACTION_START_GAME, SEAT_HOST, SEAT_HOST, 0, 0, 0, 0, nullptr, 0, nullptr);
  HouseRules rules;
  OPTS_SetDefaultRules(&rules);
  rules.ai_pacing = 0;
  rules.time_limit = 3600;
  rules.future_rent_deals = rules.immunity_deals = deals_allowed_ ? 1 : 0;
  GameMessage proposal = GAME_MakeMessage(ACTION_SET_RULES, 0, SEAT_HOST, 0, 0, 1, 1);
  OPTS_AttachRulesBlob(&rules, &proposal);
  NET_QueueMessage(&proposal);
  DeliverWaiting();
  game_running = 1;  // as the set-up screens leave it once the game starts
  int person = -1;
  for (int s = 0; s < GAME_MAX_SEATS; ++s)
    if (local_human_seats[s]) person = s;
  return person;
}

// Seed 28: a game in which the person buys, builds, raises cash and goes
// bankrupt, and answers the computer players' offers.
TEST_F(BarGame, APersonPlaysAWholeGameOnTheBarAgainstTwoComputers) {
  const int person = StartGame({u"Drone B", u"Drone C"}, 28);
  ASSERT_GE(person, 0);

  Tally t;
  int steps = 0;
  while (!over_ && steps++ < 200000) {
    timers_clock += 61;  // a frame, far enough apart for the bar's lot masks to refresh
    UDIBAR_Update();
    const int state = ibar_state;
    if (Decide(&t)) {
      // A click on the main button of a decision always posts the decision.
      const bool main_decision = state == IBAR_ROLL || state == IBAR_BUY_OR_AUCTION || state == IBAR_DRAW_CARD ||
                                 state == IBAR_INCOME_TAX ||
                                 (state >= IBAR_JAIL_ROLL_PAY_CARD && state <= IBAR_JAIL_PAY);
      if (main_decision && NET_QueueCount() == 0) lost_clicks_.push_back(state);
      if (NET_QueueCount() > 0) {
        DeliverWaiting();
        continue;
      }
    }
    if (WaitASecond()) break;
  }
  ASSERT_TRUE(over_) << "stalled in bar state " << ibar_state << " for seat " << ibar_player << ", busy " << busy_count
                     << ", pending " << rules_test::TopType() << ", steps " << steps << ", clock " << bar_clock_ms
                     << ", requested " << ibar_requested_state << "/" << ibar_requested_player;
  EXPECT_EQ(mismatches_, 0);
  EXPECT_EQ(lost_clicks_, std::vector<int>{}) << "the bar states whose click posted nothing";
  EXPECT_GT(t.rolls, 5);
  EXPECT_GT(t.end_turns, 5);
  EXPECT_GT(t.buys, 0);
  EXPECT_GT(t.builds, 0);
  EXPECT_GT(t.raised, 0);
  EXPECT_GT(t.cards, 0);
  std::printf(
      "person: %d rolls, %d buys, %d declines, %d builds, %d end turns, %d jail, %d cards, %d taxes, "
      "%d raised, %d bankrupt, %d answers, %d other\n",
      t.rolls, t.buys, t.declines, t.builds, t.end_turns, t.jail, t.cards, t.taxes, t.raised, t.bankrupt, t.answers,
      t.other);
}

// The moments a person's press meets in play, each given to the person's
// decisions in turn.
enum ClickMoment {
  CLICK_PLAIN,                     // press and release together
  CLICK_FROM_FAR,                  // the pointer comes from far away in the instant of the press
  CLICK_HELD_ACROSS_STATES,        // the game moves on and the bar is drawn again before the release
  CLICK_DURING_HOLD,               // a presentation holds the game's messages at the press
  CLICK_BACK_FROM_ANOTHER_WINDOW,  // the window has lost the focus and the press brings it back
  CLICK_MOMENTS
};

// Every decision the bar asks of the person acts at one click, whatever the
// moment of the press: the click posts the person's decision once and the
// host takes it.
TEST_F(BarGame, EveryDecisionActsAtOneClickWhateverTheMomentOfThePress) {
  const int person = StartGame({u"Drone B", u"Drone C"}, 28);
  ASSERT_GE(person, 0);
  int moment = CLICK_PLAIN;
  int decisions[CLICK_MOMENTS] = {};
  std::vector<std::string> lost;
  int posted = 0, refused = 0;  // the person's decisions delivered, and refusals of the person's actions
  on_message_ = [&](const GameMessage& m) {
    const bool decision = m.code == ACTION_ROLL || m.code == ACTION_END_TURN || m.code == ACTION_BUY ||
                          m.code == ACTION_DRAW_CARD || m.code == ACTION_INCOME_TAX || m.code == ACTION_JAIL_CHOICE;
    if (decision && m.from == person) ++posted;
    if (m.code == NOTIFY_ACTION_RESULT) {
      const auto result = GAME_Read<NotifyActionResult>(m);
      if (result.seat == person && !result.accepted) ++refused;
    }
  };
  auto at = [](int x, int y) { return plat::MakeLParam(x, y); };
  int steps = 0;
  while (!over_ && steps++ < 200000) {
    timers_clock += 61;
    UDIBAR_Update();
    const int state = ibar_state;
    int button = -1;
    switch (state) {
      case IBAR_ROLL:
      case IBAR_DRAW_CARD:
      case IBAR_INCOME_TAX:
      case IBAR_END_TURN:
        button = IBAR_BUTTON_MAIN;
        break;
      case IBAR_BUY_OR_AUCTION: {
        const std::int32_t price = lot_info_table[mirror_game_state.seats[person].square].price;
        button = mirror_game_state.seats[person].cash - price >= 150 ? IBAR_BUTTON_MAIN : IBAR_BUTTON_MORTGAGE;
        break;
      }
      case IBAR_JAIL_ROLL_PAY_CARD:
      case IBAR_JAIL_ROLL_PAY:
        button = IBAR_BUTTON_MAIN;
        break;
      case IBAR_JAIL_PAY_CARD:
      case IBAR_JAIL_PAY:
        button = IBAR_BUTTON_SELL;
        break;
      default:
        break;
    }
    Tally t;
    if (button < 0 || ibar_inactive || ibar_player != person) {
      // Whatever else the bar asks is answered as the whole game's person does.
      if (!ibar_inactive && ibar_player == person && Decide(&t) && NET_QueueCount() > 0) {
        DeliverWaiting();
        continue;
      }
      if (WaitASecond()) break;
      continue;
    }
    const plat::Rect& r = UDIBAR_ButtonRects(state)[button];
    const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
    const int posted_before = posted, refused_before = refused;
    main_last_mouse_tick = timers_clock.load() - 1;
    GameBusyHold hold;
    const std::int32_t busy_before = busy_count;
    switch (moment) {
      case CLICK_PLAIN:
        plat::NullBackendQueueEvent(plat::WM_LBUTTONDOWN, 0, at(x, y));
        plat::NullBackendQueueEvent(plat::WM_LBUTTONUP, 0, at(x, y));
        TakeInput();
        break;
      case CLICK_FROM_FAR:
        // The window procedure takes one motion a tick: these come in the tick of the last one.
        main_last_mouse_tick = timers_clock.load();
        plat::NullBackendQueueEvent(plat::WM_MOUSEMOVE, 0, at(795, 5));
        plat::NullBackendQueueEvent(plat::WM_MOUSEMOVE, 0, at(x + 60, y - 200));
        plat::NullBackendQueueEvent(plat::WM_LBUTTONDOWN, 0, at(x, y));
        TakeInput();
        plat::NullBackendQueueEvent(plat::WM_LBUTTONUP, 0, at(x, y));
        TakeInput();
        break;
      case CLICK_HELD_ACROSS_STATES:
        plat::NullBackendQueueEvent(plat::WM_LBUTTONDOWN, 0, at(x, y));
        TakeInput();
        DeliverWaiting();
        timers_clock += 9;  // 150 ms
        UDIBAR_Update();
        plat::NullBackendQueueEvent(plat::WM_LBUTTONUP, 0, at(x, y));
        TakeInput();
        break;
      case CLICK_DURING_HOLD:
        busy_count = 0;
        holds_while_busy_ = true;
        hold.Raise();
        plat::NullBackendQueueEvent(plat::WM_LBUTTONDOWN, 0, at(x, y));
        plat::NullBackendQueueEvent(plat::WM_LBUTTONUP, 0, at(x, y));
        TakeInput();
        DeliverWaiting();
        EXPECT_EQ(posted, posted_before) << "delivered through a hold";
        hold.Release();
        holds_while_busy_ = false;
        busy_count = busy_before;
        break;
      case CLICK_BACK_FROM_ANOTHER_WINDOW:
        plat::NullBackendQueueEvent(plat::WM_ACTIVATEAPP, 0, 0);
        TakeInput();
        // The press comes before the window manager's focus.
        plat::NullBackendQueueEvent(plat::WM_LBUTTONDOWN, 0, at(x, y));
        plat::NullBackendQueueEvent(plat::WM_ACTIVATEAPP, 1, 0);
        plat::NullBackendQueueEvent(plat::WM_LBUTTONUP, 0, at(x, y));
        TakeInput();
        EXPECT_EQ(main_app_active, 1);
        break;
      default:
        break;
    }
    DeliverWaiting();
    ++decisions[moment];
    if (posted - posted_before != 1 || refused != refused_before)
      lost.push_back("state " + std::to_string(state) + " moment " + std::to_string(moment) + ": " +
                     std::to_string(posted - posted_before) + " posted, " + std::to_string(refused - refused_before) +
                     " refused");
    moment = (moment + 1) % CLICK_MOMENTS;
  }
  ASSERT_TRUE(over_) << "stalled in bar state " << ibar_state << " for seat " << ibar_player;
  EXPECT_EQ(lost, std::vector<std::string>{});
  for (int k = 0; k < CLICK_MOMENTS; ++k) EXPECT_GT(decisions[k], 5) << "moment " << k;
}

// The person builds, sells, mortgages and pays off on the status panel's
// properties page: the bar's buttons enter the picking states, the clicks
// land on the panel's lot cards, and the host's rules accept every pick.
TEST_F(BarGame, APersonPicksLotsOnTheStatusPanel) {
  const int person = StartGame({u"Drone B"});
  ASSERT_GE(person, 0);
  UDSTATUS_Init();
  Tally t;
  for (int steps = 0; steps < 20000; ++steps) {
    PanelFrame();
    if (ibar_state == IBAR_ROLL && ibar_player == person && !ibar_inactive) break;
    if (Decide(&t) && NET_QueueCount() > 0) {
      DeliverWaiting();
      continue;
    }
    DeliverWaiting();
    bar_clock_ms += 1000;
    GAME_ShellTick(bar_clock_ms);
    DeliverWaiting();
  }
  ASSERT_EQ(ibar_state, IBAR_ROLL);
  // The host gives the person the first colour group; its snapshot brings every copy along.
  GameState& h = host_game_state;
  for (int q : {1, 3}) {
    h.lots[q].owner = static_cast<std::uint8_t>(person);
    h.lots[q].level = 0;
    h.lots[q].mortgaged = 0;
  }
  h.seats[person].cash = 3000;
  RULE_SendBoardSnapshot(SEAT_ALL, 0);
  DeliverWaiting();
  ASSERT_EQ(mirror_game_state.lots[3].owner, person);
  // The status panel's properties page.
  screen_mode = SCREEN_STATUS_PANEL;
  PanelFrame();
  const plat::Rect& lots_tab = status_main_tabs[1].rect;
  PanelEvent(UIMSG_LEFT_BUTTON_DOWN, lots_tab.left + 5, lots_tab.top + 5);
  PanelFrame();
  PanelEvent(UIMSG_MOUSE_MOVE, 790, 20);
  ASSERT_EQ(status_tab, 1);

  struct Pick {
    int button, state, square;
    const char* what;
  };
  const Pick picks[] = {
      {2, IBAR_PICK_BUILD, 1, "a house on the first lot"}, {2, IBAR_PICK_BUILD, 3, "a house on the second"},
      {4, IBAR_PICK_SELL, 3, "the second's house sold"},   {4, IBAR_PICK_SELL, 1, "the first's house sold"},
      {5, IBAR_PICK_MORTGAGE, 1, "the first mortgaged"},   {3, IBAR_PICK_UNMORTGAGE, 1, "and paid off"},
  };
  for (const Pick& p : picks) {
    SCOPED_TRACE(p.what);
    PanelFrame();
    ASSERT_EQ(ibar_state, IBAR_ROLL);
    ClickButton(p.button);
    ASSERT_EQ(ibar_state, p.state);
    const GameState before = h;
    ASSERT_TRUE(ClickPanelCard(p.square));
    ASSERT_GT(NET_QueueCount(), 0) << "the pick posted nothing";
    DeliverWaiting();
    const std::int32_t paid = before.seats[person].cash - h.seats[person].cash;
    switch (p.state) {
      case IBAR_PICK_BUILD:
        EXPECT_EQ(h.lots[p.square].level, before.lots[p.square].level + 1);
        break;
      case IBAR_PICK_SELL:
        EXPECT_EQ(h.lots[p.square].level, before.lots[p.square].level - 1);
        break;
      default:
        EXPECT_NE(h.lots[p.square].mortgaged != 0, before.lots[p.square].mortgaged != 0);
        break;
    }
    if (p.state == IBAR_PICK_BUILD || p.state == IBAR_PICK_UNMORTGAGE) EXPECT_GT(paid, 0);
    else EXPECT_LT(paid, 0);
    EXPECT_EQ(mirror_game_state.lots[p.square].level, h.lots[p.square].level);
    EXPECT_EQ(mirror_game_state.lots[p.square].mortgaged != 0, h.lots[p.square].mortgaged != 0);
    // Done: back to the roll.
    PanelFrame();
    ClickButton(IBAR_BUTTON_MAIN);
    DeliverWaiting();
  }
  EXPECT_EQ(mismatches_, 0);
  screen_mode = SCREEN_BOARD;
  PanelFrame();
  UDSTATUS_Shutdown();
}

// What the trade screen shows of the host's trade: every lot, jail card and
// cash the host's trade marks hold, in the offer of the party giving it.
void ExpectScreenShowsHostTrade(int person) {
  const GameState& h = host_game_state;
  ASSERT_EQ(screen_mode, SCREEN_TRADE);
  ASSERT_EQ(trade_partner, person);
  const int party_of[2] = {trade_proposer, trade_partner};
  const auto party = [&](int seat) { return seat == party_of[0] ? 0 : seat == party_of[1] ? 1 : -1; };
  int lots = 0;
  for (int q = 0; q < GAME_SQUARES; ++q) {
    if (h.lots[q].receiver == SEAT_NONE || h.lots[q].owner >= GAME_MAX_SEATS) continue;
    const int p = party(h.lots[q].owner);
    ASSERT_GE(p, 0) << "square " << q;
    EXPECT_TRUE((trade_view.offers[p] | trade_view.offers_mortgaged[p]) & lot_bit_table[q]) << "square " << q;
    EXPECT_NE(trade_stacks[TRADE_AREA_PROPOSER_OFFERS + p].picture[q], 0u) << "square " << q;
    ++lots;
  }
  for (int d = 0; d < GAME_DECKS; ++d) {
    if (h.decks[d].jail_card_receiver == SEAT_NONE) continue;
    EXPECT_EQ(trade_view.jail_card_state[d],
              party(h.decks[d].jail_card_holder) == 0 ? TRADE_OFFERED_BY_PROPOSER : TRADE_OFFERED_BY_PARTNER);
  }
  for (int p = 0; p < 2; ++p)
    EXPECT_EQ(trade_cash_values[TRADE_CASH_PROPOSER_OFFERS + p], h.seats[party_of[p]].trade_cash[party_of[1 - p]])
        << "party " << p;
  EXPECT_GT(lots + trade_cash_values[TRADE_CASH_PROPOSER_OFFERS] + trade_cash_values[TRADE_CASH_PARTNER_OFFERS], 0);
}

// A computer player's offer to the person arrives on the trade screen: the
// first the person counters from the bar, and the counter-offer keeps every
// item with the sides swapped; the person proposes it through the screen,
// which posts the kept items. A later offer the person accepts by a click,
// and the lots change hands on the host and in the game's copy alike.
TEST_F(BarGame, APersonCountersAndAcceptsComputerOffersOnTheTradeScreen) {
  const int person = StartGame({u"Drone B", u"Drone C"}, 6);
  ASSERT_GE(person, 0);
  UDTRADE_Init();
  Tally t;
  int countered = 0, accepted = 0, proposed = 0;
  for (int steps = 0; !over_ && accepted == 0 && steps < 200000; ++steps) {
    timers_clock += 61;
    UDIBAR_Update();
    UDTRADE_Update();
    if (ibar_state == IBAR_TRADE_REVIEW && !ibar_inactive && ibar_player == person &&
        mirror_game_state.seats[trade_proposer].kind != SEAT_KIND_HUMAN) {
      ASSERT_NO_FATAL_FAILURE(ExpectScreenShowsHostTrade(person));
      if (!countered) {
        SCOPED_TRACE("the counter-offer");
        const int computer = trade_proposer, items = trade_item_count;
        ClickButton(IBAR_BUTTON_SELL);  // counter
        ASSERT_GT(NET_QueueCount(), 0);
        stop_after_ = NOTIFY_TRADE_CLOSED;  // the game goes on after it
        DeliverWaiting();
        ++countered;
        EXPECT_EQ(screen_mode, SCREEN_TRADE);
        EXPECT_EQ(trade_proposer, person);
        EXPECT_EQ(trade_partner, computer);
        EXPECT_EQ(trade_item_count, items);
        for (int i = 0; i < trade_item_count; ++i) EXPECT_EQ(trade_items[i].from, person);
        EXPECT_TRUE(UDTRADE_OfferSetUp());
        // Proposed as it stands: the host opens it, names the person its
        // editor, and the screen posts the kept items.
        UDTRADE_Propose();
        stop_after_ = NOTIFY_TRADE_REVIEW;
        DeliverWaiting();
        ++proposed;
        // The host holds what the screen posted.
        for (int i = 0; i < trade_item_count; ++i) {
          const GameMessage& item = trade_items[i];
          if (item.i2 == TRADE_ITEM_LOT) {
            EXPECT_EQ(host_game_state.lots[item.i3].receiver, item.i1) << item.i3;
          } else if (item.i2 == TRADE_ITEM_CASH) {
            EXPECT_EQ(host_game_state.seats[item.i0].trade_cash[item.i1], item.i3);
          }
        }
        DeliverWaiting();
        continue;
      }
      SCOPED_TRACE("the accepted offer");
      struct Move {
        int square, to;
      };
      std::vector<Move> moves;
      for (int q = 0; q < GAME_SQUARES; ++q)
        if (host_game_state.lots[q].receiver != SEAT_NONE) moves.push_back({q, host_game_state.lots[q].receiver});
      ClickButton(IBAR_BUTTON_MORTGAGE);  // accept
      ASSERT_GT(NET_QueueCount(), 0);
      DeliverWaiting();
      ++accepted;
      for (const Move& m : moves) {
        EXPECT_EQ(host_game_state.lots[m.square].owner, m.to) << "square " << m.square;
        EXPECT_EQ(mirror_game_state.lots[m.square].owner, m.to) << "square " << m.square;
      }
      EXPECT_EQ(screen_mode, SCREEN_BOARD);
      continue;
    }
    if (Decide(&t) && NET_QueueCount() > 0) {
      DeliverWaiting();
      continue;
    }
    if (WaitASecond()) break;
  }
  EXPECT_EQ(countered, 1);
  EXPECT_EQ(proposed, 1);
  EXPECT_EQ(accepted, 1);
  EXPECT_EQ(mismatches_, 0);
  UDTRADE_Shutdown();
}

// The same game with the auction screen running on the engine's sequencer
// and the built data set: every lot the person lands on goes to auction.
class AuctionGame : public BarGame {
 protected:
  void SetUp() override {
    BarGame::SetUp();
    LI_DATA_InitSystem();
    LI_CHUNK_InitSystem();
    plat::ForceNullSoundDevice(true);
    LI_SOUND_InitSystem();
    LI_SEQNCR_InitSystem();
    ASSERT_TRUE(LE_DATA_InitDatafile(ESTATORY_GAME_DIR "/Dat_Est/dat_pat.dat", 3, 0, nullptr));
    ASSERT_TRUE(LE_DATA_InitDatafile(ESTATORY_GAME_DIR "/Dat_Est/dat_lm01.dat", 5, 0, nullptr));
    ASSERT_TRUE(LE_DATA_InitDatafile(ESTATORY_GAME_DIR "/Dat_Est/dat_3d.dat", 8, 0, nullptr));
    UDAUCTION_Init();
    // A line or move a test before this one left playing holds no game here.
    UDSCENE_Reset();
    UDSOUND_Init();
    auction_intro_played = 0;
    declines_lots_ = true;
    holds_while_busy_ = true;
    busy_count = 0;
  }
  void TearDown() override {
    UDAUCTION_Shutdown();
    LI_SOUND_RemoveRenderers();
    LI_SEQNCR_RemoveSystem();
    LI_SOUND_RemoveSystem();
    plat::ForceNullSoundDevice(false);
    LI_CHUNK_RemoveSystem();
    LI_DATA_RemoveSystem();
    BarGame::TearDown();
  }
  // A frame of the screens and the scene, the engine's clock 4 ticks on.
  static void Frame() {
    timers_clock += 4;
    UDIBAR_Update();
    UDAUCTION_Update();
    UDSCENE_Update();
    LE_SEQNCR_RunFrame(4);
  }
  // A click in the middle of the person's bid button j.
  static void ClickBid(int seat, int j) {
    int left, top, right, bottom;
    UDAUCTION_ButtonRect(auction_plate_x[seat], j, &left, &top, &right, &bottom);
    Click((left + right) / 2, (top + bottom) / 2);
  }
};

struct AuctionSeen {
  int square = -1;
  std::uint32_t opened = 0, acknowledged = 0, closed = 0;  // the host's game clock, seconds
  int winner = -1;
  std::int32_t price = 0;
  bool shown = false, person_bid = false;
};

TEST_F(AuctionGame, APersonBidsOnTheAuctionScreenWinsALotAndLetsAComputerWinAnother) {
  const int person = StartGame({u"Drone B", u"Drone C"}, 3);
  screen_mode = SCREEN_BOARD;
  ASSERT_GE(person, 0);

  std::vector<AuctionSeen> auctions;
  bool open = false;
  on_message_ = [&](const GameMessage& m) {
    if (m.code == NOTIFY_AUCTION_BID && m.i0 == SEAT_HOST && !open) {
      open = true;
      AuctionSeen a;
      a.square = m.i2;
      a.opened = host_game_state.game_clock;
      auctions.push_back(a);
    }
    if (m.code == NOTIFY_AUCTION_BID && m.i0 == person && open) auctions.back().person_bid = true;
    if (m.code == ACTION_ACKNOWLEDGE && open && !auctions.back().acknowledged)
      auctions.back().acknowledged = host_game_state.game_clock;
    if (m.code == NOTIFY_AUCTION_STEP && m.i3 == 3 && open) {
      open = false;
      auctions.back().closed = host_game_state.game_clock;
      auctions.back().winner = m.i0 < GAME_MAX_SEATS ? m.i0 : -1;
      auctions.back().price = m.i1;
    }
  };
  // The person bids in the first auction until it leads, and not in later ones.
  auto won_by_computer = [&] {
    for (const AuctionSeen& a : auctions)
      if (a.closed && a.winner >= 0 && a.winner != person && !a.person_bid) return true;
    return false;
  };
  Tally t;
  std::int32_t clicked_at = -1;
  int frames = 0;
  while (!over_ && frames++ < 200000 && !(won_by_computer() && !open && auction_step == AUCTION_OFF)) {
    Frame();
    if (screen_mode == SCREEN_AUCTION && open) {
      auctions.back().shown = true;
      const bool first = auctions.size() == 1;
      const bool can_bid = auction_step == AUCTION_IDLE && rules_test::TopType() == PENDING_AUCTION &&
                           NET_QueueCount() == 0 && UDAUCTION_SeatHasButtons(person);
      if (first && can_bid && auction_high_bidder != person && auction_current_bid != clicked_at &&
          mirror_game_state.seats[person].cash > auction_current_bid + 700) {
        clicked_at = auction_current_bid;
        ClickBid(person, 0);  // +500
      }
    } else if (screen_mode != SCREEN_AUCTION && Decide(&t) && NET_QueueCount() > 0) {
      DeliverWaiting();
      continue;
    }
    DeliverWaiting();
    if (frames % 15 == 0 && busy_count == 0) {
      bar_clock_ms += 1000;
      GAME_ShellTick(bar_clock_ms);
      DeliverWaiting();
    }
  }
  ASSERT_TRUE(won_by_computer()) << "frames " << frames << ", auctions " << auctions.size() << ", step " << auction_step
                                 << ", pending " << rules_test::TopType();
  ASSERT_GE(auctions.size(), 2u);
  const AuctionSeen& first = auctions.front();
  EXPECT_TRUE(first.person_bid);
  EXPECT_EQ(first.winner, person) << "the person's +500 leads";
  EXPECT_GE(first.price, 500);
  const int lot_square = first.square;
  EXPECT_EQ(host_game_state.lots[lot_square].owner, person);
  EXPECT_EQ(mirror_game_state.lots[lot_square].owner, person);
  for (const AuctionSeen& a : auctions) {
    if (!a.closed) continue;
    SCOPED_TRACE("auction of square " + std::to_string(a.square));
    EXPECT_TRUE(a.shown);
    // The opening is acknowledged once its lines have played, long before
    // the host's time-out; the auction then runs at the host's pace.
    EXPECT_GT(a.acknowledged, 0u);
    EXPECT_LE(a.acknowledged - a.opened, 8u);
    EXPECT_LT(a.closed - a.opened, 59u);
    std::printf("auction of square %d: acknowledged after %u s, closed after %u s of game clock, won by %d for %d\n",
                a.square, a.acknowledged - a.opened, a.closed - a.opened, a.winner, a.price);
  }
  // What the presentation still holds is let go as it ends.
  for (int f = 0; f < 2000 && busy_count != 0; ++f) {
    Frame();
    DeliverWaiting();
  }
  EXPECT_EQ(mismatches_, 0);
  EXPECT_EQ(busy_count, 0) << "dice " << dice_roll_hold.Holds() << " voices " << voice_wait_list.hold.Holds()
                           << " over " << over_ << " frames " << frames << " state " << ibar_state << " pending "
                           << rules_test::TopType() << " hop " << scene_hop_current << "/" << scene_hop_count
                           << " shuffle " << slot_shuffle_state << " jail " << jail_walk_state << " mode "
                           << screen_mode;
  EXPECT_EQ(screen_mode == SCREEN_AUCTION, false) << "back from the auction";
}

}  // namespace

// ---- Trades made on the trade screen ----

class TradeGame : public BarGame {
 protected:
  void SetUp() override {
    BarGame::SetUp();
    deals_allowed_ = true;
    UDTRADE_Init();
  }
  void TearDown() override {
    screen_mode = SCREEN_BOARD;
    UDTRADE_Update();
    UDTRADE_Shutdown();
    BarGame::TearDown();
  }
  // Plays, the person deciding on the bar, until done(); false at the limit.
  bool PlayUntil(const std::function<bool()>& done) {
    Tally t;
    for (int steps = 0; steps < 20000; ++steps) {
      timers_clock += 61;
      UDIBAR_Update();
      if (done()) return true;
      if (Decide(&t) && NET_QueueCount() > 0) {
        DeliverWaiting();
        continue;
      }
      DeliverWaiting();
      bar_clock_ms += 1000;
      GAME_ShellTick(bar_clock_ms);
      DeliverWaiting();
    }
    return false;
  }
  // Plays until the person may roll.
  void ToPersonsRoll(int person) {
    ASSERT_TRUE(PlayUntil([&] { return ibar_state == IBAR_ROLL && ibar_player == person && !ibar_inactive; }))
        << "the person never came to roll";
  }
  // The host deals lots out; its snapshot brings every copy along.
  void Deal(int seat, std::vector<int> squares) {
    for (int q : squares) {
      host_game_state.lots[q].owner = static_cast<std::uint8_t>(seat);
      host_game_state.lots[q].level = 0;
      host_game_state.lots[q].mortgaged = 0;
    }
    RULE_SendBoardSnapshot(SEAT_ALL, 0);
    DeliverWaiting();
  }
  // A frame of the bar and the trade screen.
  static void TradeFrame() {
    timers_clock += 30;
    UDIBAR_Update();
    UDTRADE_Update();
  }
  static void Frames(int n) {
    for (int i = 0; i < n; ++i) TradeFrame();
  }
  static void ClickRect(const TradeRect& r) {
    Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    Frames(2);
  }
  // A click on the deed of the square in the area, found from what the screen places.
  static void ClickDeed(int area, int square) {
    const int ox = trade_area_origin[area][0], oy = trade_area_origin[area][1];
    for (int y = oy; y < oy + TRADE_AREA_H; ++y)
      for (int x = ox; x < ox + TRADE_AREA_W; ++x)
        if (UDTRADE_HitTestDeedStacks(x, y) == area * 100 + square) {
          Click(x, y);
          Frames(8);  // the slide runs out
          return;
        }
    ADD_FAILURE() << "no deed of square " << square << " in area " << area;
  }
  static void ClickKeypad(int key) {
    const TradeRect& r = trade_keypad_rects[key];
    Click(trade_keypad_x + (r.left + r.right) / 2, trade_keypad_y + (r.top + r.bottom) / 2);
  }
  // The bar's trade button, then the partner's row in the list.
  static void OpenTradeWith(int partner) {
    ClickButton(IBAR_BUTTON_TRADE);
    ASSERT_EQ(screen_mode, SCREEN_TRADE);
    TradeFrame();
    ASSERT_EQ(trade_partner_list_open, 1) << "three seats: the person chooses";
    const TradeRect row = trade_partner_rects[partner];
    Click(TRADE_LIST_X + row.left + 3, TRADE_LIST_Y + row.top + 3);
    Frames(2);
    ASSERT_EQ(trade_partner, partner);
  }
  // The proposer's cash, one keypad key and accept.
  static void OfferCash(int key) {
    ClickRect(trade_hot_spots[TRADE_SPOT_CASH_PROPOSER][0]);
    ASSERT_EQ(trade_keypad_open, 1);
    ClickKeypad(key);
    ClickKeypad(TRADE_KEY_ACCEPT);
    Frames(20);  // the next redraw closes the keypad
    EXPECT_EQ(trade_keypad_open, 0);
    EXPECT_EQ(trade_cash_values[TRADE_CASH_PROPOSER_OFFERS], trade_keypad_amounts[key]);
  }
  // A deal the partner grants the proposer on one lot, built in its picker
  // from the help panel's button: the lot, the typed count, the confirmation.
  static void GrantDeal(int spot, int square, const char* count) {
    SCOPED_TRACE(square);
    const int picker = spot == TRADE_SPOT_NEW_IMMUNITY ? TRADE_PICKER_IMMUNITY : TRADE_PICKER_FUTURE_RENT;
    ClickRect(trade_hot_spots[spot][0]);
    ASSERT_EQ(trade_picker_open[picker], 1);
    Click(100, 400);  // the proposer's side receives
    ASSERT_EQ(trade_picker_mode[picker], DEAL_PICKER_LOTS);
    ClickDeed(TRADE_AREA_PARTNER_HOLDS, square);
    ClickRect(trade_picker_ok_rect);
    ASSERT_EQ(trade_picker_mode[picker], DEAL_PICKER_COUNT);
    for (const char* c = count; *c; ++c) {
      LE_QUEUE_MessageRecord m{};
      m.type = UIMSG_KEY_CHAR;
      m.a = static_cast<std::uint32_t>(*c);
      UDTRADE_HandleEvent(&m);
    }
    ClickRect(trade_picker_ok_rect);
    ASSERT_EQ(trade_picker_mode[picker], DEAL_PICKER_CONFIRM);
    ClickRect(trade_picker_ok_rect);
    EXPECT_EQ(trade_picker_open[picker], 0);
  }
  // Delivers and ticks until done() or a limit; the bar's review is answered by accept().
  bool RunUntil(const std::function<bool()>& done, const std::function<void()>& review = nullptr) {
    for (int steps = 0; steps < 3000; ++steps) {
      if (done()) return true;
      TradeFrame();
      if (review && ibar_state == IBAR_TRADE_REVIEW && !ibar_inactive && local_human_seats[ibar_player]) review();
      DeliverWaiting();
      bar_clock_ms += 500;
      GAME_ShellTick(bar_clock_ms);
      DeliverWaiting();
    }
    return done();
  }
  void ExpectCopiesAgree() {
    CheckMirror();
    for (int d = 0; d < GAME_DEALS; ++d) {
      const DealRecord& h = host_game_state.deals[d];
      const DealRecord& c = mirror_game_state.deals[d];
      if (h.receiver == SEAT_NONE) continue;
      bool found = false;
      for (const DealRecord& m : mirror_game_state.deals)
        found |= m.receiver == h.receiver && m.lot_mask == h.lot_mask && m.deal_kind == h.deal_kind &&
                 m.uses == h.uses && !m.is_pending;
      EXPECT_TRUE(found) << "the host's deal " << d << " is missing here" << c.uses;
    }
  }
};

// The person proposes to a computer player by clicks alone: the partner from
// the list, a lot each way, cash on the keypad, propose. The computer counters,
// the person accepts the counter-offer on the bar, and every copy agrees.
TEST_F(TradeGame, APersonProposesToAComputerThatCountersAndAccepts) {
  const int person = StartGame({u"Drone B", u"Drone C"}, 1);
  ASSERT_GE(person, 0);
  ASSERT_NO_FATAL_FAILURE(ToPersonsRoll(person));
  const int computer = (person + 1) % 3;
  Deal(person, {1, 3, 37, 39});
  Deal(computer, {6, 8, 9, 11, 13, 14});
  int counters = 0, accepted = 0, proposals = 0;
  bool closed = false;
  int outcome = 99;
  on_message_ = [&](const GameMessage& m) {
    if (m.code == NOTIFY_TRADE_EDITOR && m.i0 == computer) ++counters;
    if (m.code == NOTIFY_TRADE_CLOSED) closed = true, outcome = m.i0;
  };
  // Two of the computer's lots for a little cash: offers it would not take
  // as they stand, until it counters one.
  const struct {
    int first, second, key;
  } offers[] = {{6, 8, TRADE_KEY_1},   {9, 11, TRADE_KEY_5},   {13, 14, TRADE_KEY_10}, {6, 9, TRADE_KEY_20},
                {8, 11, TRADE_KEY_50}, {13, 6, TRADE_KEY_100}, {14, 9, TRADE_KEY_1},   {11, 13, TRADE_KEY_5}};
  for (const auto& o : offers) {
    SCOPED_TRACE(o.first);
    closed = false;
    ASSERT_NO_FATAL_FAILURE(OpenTradeWith(computer));
    ClickDeed(TRADE_AREA_PARTNER_HOLDS, o.first);
    ClickDeed(TRADE_AREA_PARTNER_HOLDS, o.second);
    ASSERT_NO_FATAL_FAILURE(OfferCash(o.key));
    ClickRect(trade_hot_spots[TRADE_SPOT_PROPOSE][0]);
    ++proposals;
    ASSERT_GT(NET_QueueCount(), 0) << "the proposal posted nothing";
    const GameState before = host_game_state;
    ASSERT_TRUE(RunUntil([&] { return closed; }, [] { ClickButton(IBAR_BUTTON_MORTGAGE); }))  // accept
        << "the trade never closed";
    Frames(2);
    std::printf("lots %d and %d: outcome %d, counters %d\n", o.first, o.second, outcome, counters);
    EXPECT_EQ(screen_mode, SCREEN_BOARD);
    ExpectCopiesAgree();
    if (counters == 0) continue;
    ASSERT_EQ(outcome, TRADE_OUTCOME_ACCEPTED);
    ++accepted;
    // Lots changed hands as the counter-offer said.
    int moved = 0;
    for (int q = 0; q < GAME_SQUARES; ++q) moved += before.lots[q].owner != host_game_state.lots[q].owner;
    EXPECT_GT(moved, 0);
    break;
  }
  EXPECT_GT(counters, 0) << "no computer countered in " << proposals << " proposals";
  EXPECT_EQ(accepted, 1);
  EXPECT_EQ(mismatches_, 0);
}

// Two persons at this machine trade a lot for a rent immunity and a future
// rent, both deals built in the pickers; the partner accepts on the bar, the
// rules hold the deals, and in play the immunity waives a rent and the
// future rent sends another's rent to the deal's receiver.
TEST_F(TradeGame, DealsBuiltInThePickersActInPlay) {
  second_person_ = true;
  StartGame({u"Drone C"}, 2);
  int people[2], n = 0, computer = -1;
  for (int s = 0; s < 3; ++s) (local_human_seats[s] ? people[n++] : computer) = s;
  ASSERT_EQ(n, 2);
  // Up to a person's roll.
  for (int steps = 0; steps < 20000 && !(ibar_state == IBAR_ROLL && local_human_seats[ibar_player] && !ibar_inactive);
       ++steps) {
    Tally t;
    timers_clock += 61;
    UDIBAR_Update();
    if (Decide(&t) && NET_QueueCount() > 0) {
      DeliverWaiting();
      continue;
    }
    DeliverWaiting();
    bar_clock_ms += 1000;
    GAME_ShellTick(bar_clock_ms);
    DeliverWaiting();
  }
  ASSERT_EQ(ibar_state, IBAR_ROLL);
  const int a = ibar_player, b = a == people[0] ? people[1] : people[0];
  Deal(a, {1, 3});
  Deal(b, {6, 8, 9});
  bool closed = false;
  int outcome = 99, rent_to = -1;
  on_message_ = [&](const GameMessage& m) {
    if (m.code == NOTIFY_TRADE_CLOSED) closed = true, outcome = m.i0;
    if (m.code == NOTIFY_TEXT && m.i0 == TEXT_RENT) rent_to = m.i2;
  };
  ASSERT_NO_FATAL_FAILURE(OpenTradeWith(b));
  ClickDeed(TRADE_AREA_PROPOSER_HOLDS, 3);
  // The partner grants the proposer an immunity of 2 uses on lot 6 and the rent of lot 8 three times.
  ASSERT_NO_FATAL_FAILURE(GrantDeal(TRADE_SPOT_NEW_IMMUNITY, 6, "2"));
  ASSERT_NO_FATAL_FAILURE(GrantDeal(TRADE_SPOT_NEW_FUTURE_RENT, 8, "3"));
  Frames(20);
  ClickRect(trade_hot_spots[TRADE_SPOT_PROPOSE][0]);
  ASSERT_GT(NET_QueueCount(), 0) << "the proposal posted nothing";
  int reviews = 0;
  ASSERT_TRUE(RunUntil([&] { return closed; },
                       [&] {
                         EXPECT_EQ(ibar_player, b) << "the partner answers";
                         ++reviews;
                         ClickButton(IBAR_BUTTON_MORTGAGE);  // accept
                       }));
  Frames(2);
  ASSERT_EQ(outcome, TRADE_OUTCOME_ACCEPTED);
  EXPECT_GT(reviews, 0);
  EXPECT_EQ(host_game_state.lots[3].owner, b);
  auto live = [&](int kind, int square) -> const DealRecord* {
    for (const DealRecord& d : host_game_state.deals)
      if (d.receiver == a && d.grantor == b && d.deal_kind == kind && d.lot_mask == lot_bit_table[square] &&
          !d.is_pending)
        return &d;
    return nullptr;
  };
  const DealRecord* immunity = live(DEAL_IMMUNITY, 6);
  const DealRecord* future_rent = live(DEAL_FUTURE_RENT, 8);
  ASSERT_NE(immunity, nullptr);
  ASSERT_NE(future_rent, nullptr);
  EXPECT_EQ(immunity->uses, 2);
  EXPECT_EQ(future_rent->uses, 3);
  ExpectCopiesAgree();

  // In play: the proposer on lot 6 pays no rent; the computer on lot 8 pays the proposer.
  GameState& h = host_game_state;
  auto land = [&](int seat, int square) {
    const std::uint8_t turn = h.current_seat, was = h.seats[seat].square;
    h.current_seat = static_cast<std::uint8_t>(seat);
    h.seats[seat].square = static_cast<std::uint8_t>(square);
    RULE_ChargeRent();
    h.current_seat = turn;
    h.seats[seat].square = was;
  };
  rent_to = -1;
  land(a, 6);
  DeliverWaiting();
  EXPECT_EQ(rent_to, -1) << "no rent was charged";
  EXPECT_EQ(immunity->uses, 1);
  land(computer, 8);
  DeliverWaiting();
  EXPECT_EQ(rent_to, a) << "the rent of lot 8 goes to the deal's receiver";
  EXPECT_EQ(future_rent->uses, 2);
  EXPECT_EQ(rules_test::TopType(), PENDING_DEBT);
  EXPECT_EQ(h.pending[0].seat, computer);
  EXPECT_EQ(h.pending[0].second_seat, a);
  ExpectCopiesAgree();
  EXPECT_EQ(mismatches_, 0);
}

// What a finished or dropped trade may not leave in a game state: lot and
// jail-card receivers, cash offers.
void ExpectNoTradeMarks(const GameState& g, const char* whose) {
  SCOPED_TRACE(whose);
  for (int q = 0; q < GAME_SQUARES; ++q) EXPECT_EQ(g.lots[q].receiver, SEAT_NONE) << "square " << q;
  for (int d = 0; d < GAME_DECKS; ++d) EXPECT_EQ(g.decks[d].jail_card_receiver, SEAT_NONE) << "deck " << d;
  for (int s = 0; s < g.seat_count && s < GAME_MAX_SEATS; ++s)
    for (int r = 0; r < GAME_MAX_SEATS; ++r) EXPECT_EQ(g.seats[s].trade_cash[r], 0) << s << " to " << r;
}

// The deal records in use, by place.
std::vector<int> DealsInUse(const GameState& g) {
  std::vector<int> used;
  for (int d = 0; d < GAME_DEALS; ++d)
    if (g.deals[d].receiver != SEAT_NONE) used.push_back(d);
  return used;
}

// A first proposal to a computer player is turned down; the person opens a
// second, puts a lot each way, cash from the keypad and a rent immunity into
// it and cancels it on the screen. Nothing is posted, no trade is open here
// or at the host, the game's copy keeps no marks and no new deals, the offer
// is empty, the screen is back on the board, and the game goes on.
TEST_F(TradeGame, ASecondTradeCancelledMidwayLeavesNothingBehind) {
  const int person = StartGame({u"Drone B", u"Drone C"}, 1);
  ASSERT_GE(person, 0);
  ASSERT_NO_FATAL_FAILURE(ToPersonsRoll(person));
  const int computer = (person + 1) % 3;
  Deal(person, {1, 3, 37, 39});
  Deal(computer, {6, 8, 9, 11, 13, 14});
  bool closed = false;
  int turns = 0;
  on_message_ = [&](const GameMessage& m) {
    if (m.code == NOTIFY_TRADE_CLOSED) closed = true;
    if (m.code == NOTIFY_TURN_START) ++turns;
  };
  {
    SCOPED_TRACE("the first trade");
    ASSERT_NO_FATAL_FAILURE(OpenTradeWith(computer));
    ClickDeed(TRADE_AREA_PARTNER_HOLDS, 6);
    ClickDeed(TRADE_AREA_PARTNER_HOLDS, 8);
    ASSERT_NO_FATAL_FAILURE(OfferCash(TRADE_KEY_1));
    ClickRect(trade_hot_spots[TRADE_SPOT_PROPOSE][0]);
    ASSERT_GT(NET_QueueCount(), 0) << "the proposal posted nothing";
    ASSERT_TRUE(RunUntil([&] { return closed; }, [] { ClickButton(IBAR_BUTTON_MAIN); }))  // a counter refused
        << "the trade never closed";
    Frames(2);
    ASSERT_EQ(screen_mode, SCREEN_BOARD);
    ASSERT_NO_FATAL_FAILURE(ToPersonsRoll(person));
  }
  const GameState host_before = host_game_state;
  const std::vector<int> deals_before = DealsInUse(mirror_game_state);
  ASSERT_EQ(DealsInUse(host_game_state), deals_before);

  SCOPED_TRACE("the second trade");
  ASSERT_NO_FATAL_FAILURE(OpenTradeWith(computer));
  ClickDeed(TRADE_AREA_PROPOSER_HOLDS, 37);
  ClickDeed(TRADE_AREA_PARTNER_HOLDS, 9);
  ASSERT_NO_FATAL_FAILURE(OfferCash(TRADE_KEY_50));
  ASSERT_NO_FATAL_FAILURE(GrantDeal(TRADE_SPOT_NEW_IMMUNITY, 11, "2"));
  ASSERT_EQ(trade_item_count, 4) << "two lots, the cash and the immunity";
  ASSERT_EQ(NET_QueueCount(), 0) << "an offer being prepared stays on this machine";
  ClickRect(trade_hot_spots[TRADE_SPOT_CANCEL][0]);
  EXPECT_EQ(NET_QueueCount(), 0) << "cancelling posts nothing";
  DeliverWaiting();
  Frames(2);
  EXPECT_EQ(screen_mode, SCREEN_BOARD);
  EXPECT_EQ(trade_item_count, 0);
  EXPECT_EQ(trade_sender_seat, TRADE_NO_SENDER);
  EXPECT_EQ(trade_proposer, TRADE_NO_SEAT);
  EXPECT_EQ(trade_partner, TRADE_NO_SEAT);
  EXPECT_EQ(trade_keypad_open + trade_partner_list_open + trade_picker_open[0] + trade_picker_open[1], 0);
  EXPECT_EQ(mirror_game_state.trade_open, 0);
  EXPECT_EQ(host_game_state.trade_open, 0);
  ExpectNoTradeMarks(mirror_game_state, "the game's copy");
  ExpectNoTradeMarks(host_game_state, "the host");
  EXPECT_EQ(DealsInUse(mirror_game_state), deals_before);
  EXPECT_EQ(DealsInUse(host_game_state), deals_before);
  for (int q : {9, 11, 37}) EXPECT_EQ(host_game_state.lots[q].owner, host_before.lots[q].owner) << q;
  EXPECT_EQ(host_game_state.seats[person].cash, host_before.seats[person].cash);

  // The game goes on: the person rolls, the computers play their turns, and
  // the person comes to roll again.
  const int turns_before = turns;
  ASSERT_EQ(ibar_state, IBAR_ROLL);
  ASSERT_TRUE(PlayUntil([&] {
    return turns >= turns_before + 3 && ibar_state == IBAR_ROLL && ibar_player == person && !ibar_inactive;
  })) << "turns played: "
      << turns - turns_before;
  ExpectCopiesAgree();
  EXPECT_EQ(mismatches_, 0);
}
