// A control bar on a clean game copy: seats of the test's choosing, the
// board mode, the engine clock at a fixed tick, a home folder of its own for
// the account history, and every action the bar posts read back from the ring.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TrevLib/L_Input.h"
#include "TrevLib/L_Timers.h"
#include "game/board/BoardSquares.h"
#include "game/core/GameNotify.h"
#include "game/core/MessageCodes.h"
#include "game/core/Net.h"
#include "game/core/Options.h"
#include "game/core/Presentation.h"
#include "game/scene/UDBOARD.h"
#include "game/scene/UDSOUND.h"
#include "game/screens/UDIBAR.h"
#include "game/screens/UDMENU.h"
#include "game/screens/UDTABS.h"
#include "platform/files.h"
#include "temp_folder.h"

class IbarTest : public ::testing::Test {
 protected:
  static constexpr std::uint32_t kNow = 10000;

  void SetUp() override {
    saved_home_ = plat::HomeFolder();
    plat::SetHomeFolder(home_.path());
    NET_Reset();
    mirror_game_state = GameState{};
    OPTS_SetDefaultRules(&mirror_game_state.rules);
    for (LotState& l : mirror_game_state.lots) l.owner = l.receiver = SEAT_NONE;
    for (int s = 0; s < GAME_MAX_SEATS; ++s) seat_is_local[s] = local_human_seats[s] = computer_seats[s] = 0;
    local_player = SEAT_NONE;
    timers_clock = kNow;
    screen_mode = SCREEN_BOARD;
    game_running = 0;
    debt_uncoverable = 0;
    quit_pending = quit_asked = new_game_asked = game_reset_requested = 0;
    current_camera_preset = 0;
    camera_fixed = camera_user_control = camera_return_requested = 0;
    camera_cycle_count = 0;
    held_voice_clip = {};
    for (auto& b : mouse_button_down) b = 0;
    UDIBAR_Init();
  }
  void TearDown() override {
    NET_Reset();
    busy_count = 0;
    quit_pending = 0;
    screen_mode = SCREEN_INTRO;
    menu_return_mode = SCREEN_FRONT_END;
    for (int s = 0; s < GAME_MAX_SEATS; ++s) seat_is_local[s] = local_human_seats[s] = computer_seats[s] = 0;
    local_player = SEAT_NONE;
    plat::SetHomeFolder(saved_home_);
  }

  // Seats 0..n-1 with cash; the local humans among them.
  void Seats(int n, std::vector<int> local_humans, std::int32_t cash = 1500) {
    mirror_game_state.seat_count = static_cast<std::uint8_t>(n);
    for (int s = 0; s < n; ++s) mirror_game_state.seats[s].cash = cash;
    for (int s : local_humans) seat_is_local[s] = local_human_seats[s] = 1;
  }
  // The game asks for a state and a frame shows it.
  void Show(int state, int seat) {
    UDIBAR_SetIbarState(state, seat);
    if (state != IBAR_IDLE) GAME_SelectLocalPlayer(seat);
    Frame();
  }
  static void Frame() { UDIBAR_Update(); }
  static void Event(std::uint8_t type, std::uint32_t a, std::uint32_t b = 0, std::uint32_t e = 0) {
    LE_QUEUE_MessageRecord m;
    m.type = type;
    m.a = a;
    m.b = b;
    m.e = e;
    UDIBAR_HandleEvent(&m);
  }
  static void Click(int x, int y, std::uint32_t e = 0) {
    Event(UIMSG_LEFT_BUTTON_DOWN, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), e);
  }
  static void Key(int key) { Event(UIMSG_KEY_DOWN, static_cast<std::uint32_t>(key)); }
  // A click in the middle of a button of the state's table.
  static void ClickButton(int button) {
    const plat::Rect& r = UDIBAR_ButtonRects(ibar_state)[button];
    Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
  // A point of the card that no other card of its column covers.
  static void ClickCard(int square, std::uint32_t e = 0) {
    const int lot = GAME_SquareLot(square);
    const plat::Rect& r = strip_card_rect[lot];
    const int row = strip_grid_position[lot] % 3;
    const bool right_half = strip_grid_position[lot] > 17;
    if (row == 2) Click(r.left + 1, r.bottom - 2, e);
    else Click(row == 1 && right_half ? r.right - 2 : r.left + 1, r.top + 2, e);
  }
  // Every action posted since the last call.
  static std::vector<GameMessage> Posted() {
    std::vector<GameMessage> out;
    GameMessage m;
    while (NET_GetMessage(&m)) out.push_back(m);
    return out;
  }
  static std::vector<int> ShownSlots() {
    std::vector<int> slots;
    for (int s = 0; s < IBAR_SLOTS; ++s)
      if (ibar_slot_wanted[s]) slots.push_back(s);
    return slots;
  }
  static void Own(int seat, std::initializer_list<int> squares) {
    for (int s : squares) mirror_game_state.lots[s].owner = static_cast<std::uint8_t>(seat);
  }

 protected:
  TempFolder home_;
  std::string saved_home_;
};
