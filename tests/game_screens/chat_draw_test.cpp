// The chat panel drawn on the engine's memory display with the built data
// set and the game's fonts: the chat window with lines, and the phrase
// window with a chosen category and a selected phrase (golden pictures).
#include <gtest/gtest.h>

#include <string>

#include "TrevLib/L_Input.h"
#include "game/core/GameNotify.h"
#include "game/core/GameState.h"
#include "game/core/Lang.h"
#include "game/core/MessageCodes.h"
#include "game/core/Net.h"
#include "game/screens/UDCHAT.h"
#include "drawn_screen_fixture.h"
#include "golden.h"

namespace {

constexpr int kW = 520, kH = 116;

class ChatDrawing : public DrawnScreenFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartScreen(kW, kH, "Dat_Est/dat_main.dat", 2));
    mirror_game_state = GameState{};
    static const char16_t* names[] = {u"Ann", u"Bob", u"Cleo"};
    mirror_game_state.seat_count = 3;
    for (int s = 0; s < 3; ++s) {
      std::char_traits<char16_t>::copy(mirror_game_state.seats[s].name, names[s], 4);
      mirror_game_state.seats[s].colour = s;
    }
    for (auto& l : seat_is_local) l = 0;
    seat_is_local[0] = 1;
    mouse_x = mouse_y = 4000;
    NET_Reset();
    UDCHAT_Create();
    chat_targets[2] = 0;
    FillRender(0x405060);
    LE_GRAFIX_InvalidateRect(nullptr);
  }
  void TearDown() override {
    UDCHAT_Destroy();
    chat_phrase_open = 0;
    UDCHAT_ResetTargets();
    NET_Reset();
    for (auto& l : seat_is_local) l = 0;
    mirror_game_state = GameState{};
    StopScreen();
  }
  static void Click(int x, int y) {
    LE_QUEUE_MessageRecord m;
    m.a = static_cast<std::uint32_t>(x);
    m.b = static_cast<std::uint32_t>(y);
    m.type = UIMSG_LEFT_BUTTON_DOWN;
    UDCHAT_HandleEvent(&m);
    m.type = UIMSG_LEFT_BUTTON_UP;
    UDCHAT_HandleEvent(&m);
  }
  static void Drag(int x0, int y0, int x1, int y1) {
    LE_QUEUE_MessageRecord m;
    m.type = UIMSG_LEFT_BUTTON_DOWN;
    m.a = static_cast<std::uint32_t>(x0);
    m.b = static_cast<std::uint32_t>(y0);
    UDCHAT_HandleEvent(&m);
    m.type = UIMSG_MOUSE_MOVE;
    m.a = static_cast<std::uint32_t>(x1);
    m.b = static_cast<std::uint32_t>(y1);
    UDCHAT_HandleEvent(&m);
    m.type = UIMSG_LEFT_BUTTON_UP;
    UDCHAT_HandleEvent(&m);
  }
};

TEST_F(ChatDrawing, TheChatWindowShowsItsLinesReceiversAndEntryLine) {
  UDCHAT_ShowPanel();
  UDCHAT_AddLine(nullptr, 1, 1, SEAT_ALL);
  UDCHAT_AddLine(u"Shall we trade the harbour lots? I would give you cash for both of them.", 0, 2, 0);
  UDCHAT_AddLine(u"Gr\u00FC\u00DFe, \u20AC 200 and_no_more", 0, 0, SEAT_ALL);
  Frame();
  EXPECT_TRUE(MatchesGolden("chat/chat_window", Screen()));
}

TEST_F(ChatDrawing, ThePhraseWindowShowsACategoryAndTheSelectedPhrase) {
  chat_phrase_open = 1;
  UDCHAT_ShowPanel();
  Click(265 + 246 - 123 + 5, 15);  // the second category's tab
  EXPECT_EQ(chat_phrase_category, 1);
  Click(300, 30);  // its first phrase
  EXPECT_EQ(chat_selected_phrase, 0);
  EXPECT_EQ(UDCHAT_EntryText(), LANG_GetText(3021));
  Frame();
  EXPECT_TRUE(MatchesGolden("chat/phrase_window", Screen()));
  // A second click sends it.
  Click(300, 30);
  EXPECT_EQ(chat_selected_phrase, -1);
  GameMessage m;
  ASSERT_TRUE(NET_QueuePop(&m));
  EXPECT_EQ(m.code, ACTION_CHAT);
  EXPECT_EQ(m.i0, 1) << "to Bob only: Cleo is not chosen";
  EXPECT_EQ(m.i2, 21);
  NET_FreeMessageBlob(&m);
}

TEST_F(ChatDrawing, DraggedWindowsStayOnTheLayout) {
  chat_phrase_open = 1;
  UDCHAT_ShowPanel();
  Drag(100, 15, -300, -200);  // the chat window's title bar, far up and left
  EXPECT_EQ(chat_window.x, 0);
  EXPECT_EQ(chat_window.y, 0);
  Drag(chat_window.w - 5, chat_window.h - 5, 3000, 3000);  // its sizing corner, far out
  EXPECT_EQ(chat_window.w, 796);
  EXPECT_EQ(chat_window.h, 599);
  Drag(100, 15, 3000, 3000);
  EXPECT_EQ(chat_window.x, 4);
  EXPECT_EQ(chat_window.y, 1);
  Drag(5 + 4, 5 + 1, 5 + 4, 5 + 1);  // the close button hides the panel
  EXPECT_EQ(chat_panel_shown, 0);
  chat_window = UDCHAT_Window{10, 10, 246, 99};
  // The phrase window's title bar, below the layout.
  UDCHAT_ShowPanel();
  Drag(phrase_window.x + 60, phrase_window.y + 8, 400, 2000);
  EXPECT_EQ(phrase_window.y + phrase_window.h, 600);
  phrase_window = UDCHAT_Window{265, 10, 246, 99};
}

}  // namespace
