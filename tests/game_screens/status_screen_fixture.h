// The status panel on the engine's memory display at 800 x 600 with the
// built data set and the game's font, on a clean game copy in screen mode 4.
#pragma once
#include <initializer_list>
#include <string>

#include "game/core/GameNotify.h"
#include "game/core/Options.h"
#include "game/core/Presentation.h"
#include "game/scene/UDBOARD.h"
#include "game/screens/UDSTATUS.h"
#include "drawn_screen_fixture.h"

// Puts a status panel on a memory display over a zeroed game, so a test describes only the seats
// and lots it needs. Tests fill in the global game copy through Seat and Own, then call Draw to
// run the frames. Teardown zeroes that copy again, since it outlives the test.
class StatusScreenFixture : public DrawnScreenFixture {
 protected:
  static constexpr int kW = 800, kH = 600;

  // Zeroed owner fields would mean seat 0, so lots, jail cards and deals are set to SEAT_NONE
  // after the reset.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartScreen(kW, kH, "Dat_Est/dat_main.dat", 2));
    ASSERT_TRUE(LE_DATA_InitDatafile(ESTATORY_GAME_DIR "/Dat_Est/dat_pat.dat", 3, 0, nullptr));
    mirror_game_state = GameState{};
    OPTS_SetDefaultRules(&mirror_game_state.rules);
    for (LotState& l : mirror_game_state.lots) l.owner = l.receiver = SEAT_NONE;
    for (CardDeck& d : mirror_game_state.decks) d.jail_card_holder = SEAT_NONE;
    for (DealRecord& d : mirror_game_state.deals) d.receiver = SEAT_NONE;
    for (int s = 0; s < GAME_MAX_SEATS; ++s) local_human_seats[s] = 0;
    display_board = 0;
    ibar_state = 0;
    screen_mode = SCREEN_STATUS_PANEL;
    UDSTATUS_Init();
    FillRender(0x000000);
  }
  void TearDown() override {
    UDSTATUS_Shutdown();
    screen_mode = SCREEN_INTRO;
    mirror_game_state = GameState{};
    StopScreen();
  }

  // The copy writes no terminator and relies on the zeroed record, so renaming a seat to something
  // shorter keeps the old tail. The seat count only grows: seat 2 alone makes it 3.
  static void Seat(int s, const char16_t* name, int colour, std::int32_t cash) {
    SeatRecord& r = mirror_game_state.seats[s];
    std::u16string(name).copy(r.name, GAME_NAME_CHARS - 1);
    r.colour = colour;
    r.cash = cash;
    if (mirror_game_state.seat_count <= s) mirror_game_state.seat_count = static_cast<std::uint8_t>(s + 1);
  }
  static void Own(int seat, std::initializer_list<int> squares) {
    for (int q : squares) mirror_game_state.lots[q].owner = static_cast<std::uint8_t>(seat);
  }
  static void Draw() {
    Frame(0);
    Frames(2);
  }
};
