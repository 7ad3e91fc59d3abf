// The chat panel: wrapping, window sizing and layout, the log and recall
// rings, what a line or phrase sends and to whom, what a received line
// shows, and the panel drawn (golden pictures).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TrevLib/L_Data.h"
#include "TrevLib/L_DirIni.h"
#include "TrevLib/L_Fonts.h"
#include "TrevLib/L_Grafix.h"
#include "TrevLib/L_Input.h"
#include "TrevLib/L_Rend2D.h"
#include "TrevLib/L_Timers.h"
#include "game/core/GameNotify.h"
#include "game/core/GameState.h"
#include "game/core/Lang.h"
#include "game/core/MemBlock.h"
#include "game/core/MessageCodes.h"
#include "game/core/Net.h"
#include "game/screens/UDCHAT.h"
#include "golden.h"
#include "platform/bytes.h"
#include "platform/msgbox.h"
#include "platform/wstr.h"
#include "platform/window.h"
#include "seqncr_fixture.h"
#include "two_surface_display.h"

namespace {

// A fixed-width font: five units a character.
int Fixed(std::u16string_view s) { return static_cast<int>(s.size()) * 5; }

using Rows = std::vector<std::u16string>;

// Widens byte by byte, which is exact for plain ASCII only; the callers pass a letter and a
// number, such as "l513".
std::u16string W(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// At five units a character, width 50 holds ten characters and width 25 five. A space at which a
// row breaks belongs to neither row, and a whole run of them goes, as in "word1     word2". A word
// too long for a row starts on a fresh row before it is cut: "ab" stands alone, then come pieces
// of five. Empty text still gives one empty row, so a caller always has a row to draw.
TEST(ChatWrap, RowsBreakAtSpacesCutLongWordsAndShowUnderscoresAsSpaces) {
  struct Case {
    const char16_t* text;
    int width;
    Rows rows;
  };
  const Case cases[] = {
      {u"hello world", 50, {u"hello", u"world"}},
      {u"fits in 10", 50, {u"fits in 10"}},
      {u"aaaaaaaaaaaaaaa", 50, {u"aaaaaaaaaa", u"aaaaa"}},
      {u"one_two_three", 50, {u"one two", u"three"}},
      {u"abcdefghij klm", 50, {u"abcdefghij", u"klm"}},
      {u"word1     word2", 30, {u"word1", u"word2"}},
      {u"ab cdefghijklmn", 25, {u"ab", u"cdefg", u"hijkl", u"mn"}},
      {u"", 50, {u""}},
      {u"x", 0, {u"x"}},  // a row holds one character at least
  };
  for (const Case& c : cases) {
    // Narrows each unit to a char for the trace, which loses nothing because the cases are ASCII.
    SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
    EXPECT_EQ(UDCHAT_WrapText(c.text, c.width, Fixed), c.rows);
  }
}

// The dots count towards the width. Ten characters fit in 50 units, so seven letters and three
// dots remain; 40 units leave five characters, the space among them, and three dots. A text that
// fits is returned unchanged.
TEST(ChatWrap, APhraseLongerThanARowEndsWithDotsWithinTheWidth) {
  EXPECT_EQ(UDCHAT_FitRow(u"Greetings to all", 50, Fixed), u"Greetin...");
  EXPECT_EQ(UDCHAT_FitRow(u"Hi all", 50, Fixed), u"Hi all");
  EXPECT_EQ(UDCHAT_FitRow(u"one two three", 40, Fixed), u"one t...");
}

// Sizes move in steps of five from the minimum of 246 x 99, to the nearest step: 300 x 150 becomes
// 301 x 149. The limit wins over the nearest step. At x 10 there are 790 units left, and 791 would
// be nearer than 786, but it would cross the edge at 800, so 786 is wanted.
TEST(ChatLayout, SizesAreClampedToTheLimitsAndTheLayoutThenSnapped) {
  struct Case {
    int x, y, w, h, want_w, want_h;
  };
  const Case cases[] = {
      {10, 10, 300, 150, 301, 149}, {10, 10, 246, 99, 246, 99},     {10, 10, 100, 50, 246, 99},
      {10, 10, 252, 105, 251, 104}, {10, 10, 2000, 2000, 786, 589},  // stays on the 800 x 600 layout
      {0, 0, 2000, 2000, 796, 599}, {554, 501, 400, 300, 246, 99},  {10, 10, 799, 599, 786, 589},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
    // The requested size goes in through w and h and the snapped one comes back in them; the
    // window passed along supplies the origin that limits the size.
    int w = c.w, h = c.h;
    UDCHAT_SnapSize(UDCHAT_Window{c.x, c.y, 246, 99}, &w, &h);
    EXPECT_EQ(w, c.want_w);
    EXPECT_EQ(h, c.want_h);
    // The minimum size fits both rules: 246 is 49 * 5 + 1, and 99 - 19 is 16 * 5.
    EXPECT_EQ(w % 5, 1);
    EXPECT_EQ((h - 19) % 5, 0);
    EXPECT_LE(c.x + w, 800);
    EXPECT_LE(c.y + h, 600);
  }
}

// Only the origin changes. The furthest origin is the layout less the window's size: 800 - 246 =
// 554 and 600 - 99 = 501. The largest window, 796 x 599, can therefore move only as far as 4, 1.
TEST(ChatLayout, AMovedWindowStaysOnTheLayout) {
  struct Case {
    int x, y, w, h, want_x, want_y;
  };
  const Case cases[] = {{-50, -20, 246, 99, 0, 0},
                        {700, 580, 246, 99, 554, 501},
                        {100, 200, 301, 149, 100, 200},
                        {900, 900, 796, 599, 4, 1}};
  for (const Case& c : cases) {
    UDCHAT_Window w{c.x, c.y, c.w, c.h};
    UDCHAT_ClampOrigin(&w);
    EXPECT_EQ(w.x, c.want_x);
    EXPECT_EQ(w.y, c.want_y);
  }
}

// Each of the four offsets is resolved by its own sign, so one rectangle can mix both kinds. For
// the entry line, left is 10 + 5 = 15, while top is 10 + 99 - 18 = 91 and right is 10 + 246 - 20 =
// 236. Such a part follows the far edge when the window is resized.
TEST(ChatLayout, AnchoredRectanglesCountNegativeOffsetsFromTheFarEdge) {
  struct Case {
    UDCHAT_Window window;
    UDCHAT_Offsets offsets;
    plat::Rect rect;
  };
  const Case cases[] = {
      {{10, 10, 246, 99}, {5, -18, -20, -4}, {15, 91, 236, 105}},     // the entry line, minimum size
      {{10, 10, 246, 99}, {0, 0, -1, 18}, {10, 10, 255, 28}},         // the title bar
      {{265, 10, 246, 99}, {-143, 2, -123, 17}, {368, 12, 388, 27}},  // phrase tab 0
      {{0, 0, 301, 149}, {-20, -18, -1, -1}, {281, 131, 300, 148}},   // the sizing corner
  };
  for (const Case& c : cases) {
    const plat::Rect r = UDCHAT_AnchoredRect(c.window, c.offsets);
    EXPECT_EQ(r.left, c.rect.left);
    EXPECT_EQ(r.top, c.rect.top);
    EXPECT_EQ(r.right, c.rect.right);
    EXPECT_EQ(r.bottom, c.rect.bottom);
  }
}

// The box positions depend on the width of the title bar, so the check runs at the minimum width
// and at a larger one. If the drawing offset and the hit rectangle were changed separately, clicks
// would miss the visible swatch.
TEST(ChatLayout, AReceiverBoxIsHitWhereItsSwatchIsDrawn) {
  for (int w : {246, 401}) {
    const plat::Rect title = UDCHAT_AnchoredRect({10, 10, w, 99}, {0, 0, -1, 18});
    for (int k = 0; k < 6; ++k) {
      SCOPED_TRACE(k);
      const int swatch = title.left + UDCHAT_ReceiverBoxX(title.right - title.left, k) + 1;  // 17 x 12 at y 3
      const plat::Rect hit = UDCHAT_ReceiverHitRect(title, k);
      EXPECT_EQ(hit.left, swatch);
      EXPECT_EQ(hit.right, swatch + 17);
      EXPECT_EQ(hit.top, title.top + 3);
      EXPECT_EQ(hit.bottom, title.top + 15);
    }
  }
}

TEST(ChatLayout, TheThumbRunsTheTrackAndTheTitleTextKeepsRoom) {
  const plat::Rect track{0, 35, 15, 135};
  // The thumb's top starts one unit below the track's top and has 95 units to travel, from 36 to
  // 131. Its lower end, four units further down, then meets the track's bottom at 135.
  EXPECT_EQ(UDCHAT_ThumbTop(track, 0, 100), 36);
  EXPECT_EQ(UDCHAT_ThumbTop(track, 50, 100), 36 + 95 * 50 / 100);
  EXPECT_EQ(UDCHAT_ThumbTop(track, 100, 100) + 4, track.bottom);
  // With nothing to scroll the range is zero; the thumb rests at the top and no division by that
  // range may take place.
  EXPECT_EQ(UDCHAT_ThumbTop(track, 0, 0), 36);
  // 245 is the title bar's width for the minimum window, 246 - 1. Each further receiver box takes
  // room from the text, and even six must leave some.
  EXPECT_EQ(UDCHAT_TitleTextWidth(245, 5), 60);
  EXPECT_GT(UDCHAT_TitleTextWidth(245, 6), 0);
}

// The chat panel without a display, over a reset game core.
class Chat : public ::testing::Test {
 protected:
  // Seats, locality flags and the message queue are globals that outlive a test, so they are
  // cleared on both sides of each one.
  void SetUp() override {
    NET_Reset();
    mirror_game_state = GameState{};
    for (auto& l : seat_is_local) l = 0;
    is_networked = 0;
    UDCHAT_Create();
  }
  void TearDown() override {
    UDCHAT_Destroy();
    for (auto& l : seat_is_local) l = 0;
    mirror_game_state = GameState{};
    NET_Reset();
  }
  // Seat 0 is played here; the others are people elsewhere.
  static void Seats(int count) {
    // There are six names, so count may be six at most.
    static const char16_t* names[] = {u"Ann", u"Bob", u"Cleo", u"Dev", u"Eli", u"Fay"};
    mirror_game_state.seat_count = static_cast<std::uint8_t>(count);
    for (int s = 0; s < count; ++s) {
      // The length plus one takes the terminating zero along.
      std::char_traits<char16_t>::copy(mirror_game_state.seats[s].name, names[s],
                                       std::char_traits<char16_t>::length(names[s]) + 1);
      // The kind matters to the choice of a sender: a local seat of another kind is passed over.
      mirror_game_state.seats[s].kind = SEAT_KIND_HUMAN;
      mirror_game_state.seats[s].colour = s;
    }
    seat_is_local[0] = 1;
  }
  // The id goes into both fields, so two addresses made from one id agree in each and count as one
  // machine, while different small ids differ in each.
  static PeerAddress Tcp(int id) {
    PeerAddress a;
    a.kind = PEER_TCP;
    a.id = id;
    a.socket_address[0] = static_cast<std::uint8_t>(id);
    return a;
  }
  // The parts of a queued chat message that the tests compare: i0 is the receiving seat or
  // SEAT_ALL, i2 the phrase number, and text the decoded blob.
  struct Sent {
    int code, from, to, i0, i2;
    std::u16string text;
    bool operator==(const Sent&) const = default;
  };
  // Empties the queue, so the next call reports only what was sent in between.
  static std::vector<Sent> TakeSent() {
    std::vector<Sent> out;
    GameMessage m;
    while (NET_QueuePop(&m)) {
      std::u16string text;
      const auto* p = static_cast<const std::uint8_t*>(m.blob_data);
      // Reads 16-bit units, low byte first, up to a zero unit or the end of the blob. The test on
      // i + 1 keeps an odd last byte from being read as half a unit, and a message without a blob
      // yields empty text.
      for (std::uint32_t i = 0; p && i + 1 < m.blob_size && plat::GetLE16(p + i); i += 2)
        text += static_cast<char16_t>(plat::GetLE16(p + i));
      out.push_back({m.code, m.from, m.to, m.i0, m.i2, text});
      // A popped message leaves its blob with the caller, so it is freed once the text has been
      // copied out.
      NET_FreeMessageBlob(&m);
    }
    return out;
  }
  static std::u16string Line(int i) {
    // A missing line becomes a readable word, so a failed comparison prints it and no string is
    // built from a null pointer.
    const char16_t* l = UDCHAT_GetLine(i);
    return l ? l : u"(none)";
  }
};

TEST_F(Chat, SendingGoesToEveryoneOrOncePerMachineWithAPrivateEcho) {
  Seats(4);
  NET_SetSeatAddress(1, Tcp(1));
  NET_SetSeatAddress(2, Tcp(1));  // seats 1 and 2 on one machine
  NET_SetSeatAddress(3, Tcp(2));
  const int host = SEAT_HOST, all = SEAT_ALL;

  // With every receiver chosen, one message to SEAT_ALL is enough. No line is added here, or the
  // sender would see it twice once the relay arrives.
  UDCHAT_Send(u"hi", 0);
  EXPECT_EQ(TakeSent(), (std::vector<Sent>{{ACTION_CHAT, 0, host, all, 0, u"hi"}}));
  EXPECT_EQ(UDCHAT_LineCount(), 0) << "the host's relay brings it back";

  // Dropping seat 3 makes the message private. Seats 1 and 2 share an address, so a single message
  // goes out, addressed to seat 2. No relay brings a private line back, so the sender's log gets
  // it directly, with the private marker from text 3106.
  chat_targets[3] = 0;
  UDCHAT_Send(u"psst", 0);
  EXPECT_EQ(TakeSent(), (std::vector<Sent>{{ACTION_CHAT, 0, host, 2, 0, u"psst"}}));
  ASSERT_EQ(UDCHAT_LineCount(), 1);
  EXPECT_EQ(Line(0), std::u16string(u"Ann: ") + LANG_GetText(3106) + u" psst");

  // A phrase travels as its number with no text, and each side looks it up: phrase 5 is text 3000
  // + 5.
  UDCHAT_Send(u"", 5);
  EXPECT_EQ(TakeSent(), (std::vector<Sent>{{ACTION_CHAT, 0, host, 2, 5, u""}}));
  EXPECT_EQ(Line(1), std::u16string(u"Ann: ") + LANG_GetText(3106) + u" " + LANG_GetText(3005));

  UDCHAT_ResetTargets();
  UDCHAT_Send(u"", 5);
  EXPECT_EQ(TakeSent(), (std::vector<Sent>{{ACTION_CHAT, 0, host, all, 5, u""}}));
  // A category title is no phrase.
  UDCHAT_Send(u"", 20);
  // The refused title is not recorded either: five calls leave four recall entries.
  EXPECT_TRUE(TakeSent().empty());
  EXPECT_EQ(UDCHAT_RecallCount(), 4);
}

// Without addresses nothing shows that seats 1 and 2 might share a machine, so each gets its own
// message, the higher seat first.
TEST_F(Chat, AClientThatKnowsNoAddressesSendsToEachChosenSeat) {
  Seats(4);
  chat_targets[3] = 0;
  UDCHAT_Send(u"both", 0);
  const std::vector<Sent> sent = TakeSent();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].i0, 2);
  EXPECT_EQ(sent[1].i0, 1);
}

TEST_F(Chat, TextKeepsEveryCharacterEndToEnd) {
  Seats(2);
  // The last character lies outside the 16-bit range and takes two units, so both halves of the
  // pair must survive the blob and the log.
  const std::u16string text = u"Gr\u00FC\u00DFe \u20AC \u0416 \U0001F600";
  UDCHAT_Send(text, 0);
  const std::vector<Sent> sent = TakeSent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].text, text);
  UDCHAT_AddLine(sent[0].text.c_str(), 0, 1, SEAT_ALL);
  EXPECT_EQ(Line(0), u"Bob: " + text);
}

TEST_F(Chat, AReceivedLineShowsOnlyWithASeatAndAPhraseThatExist) {
  Seats(3);
  struct Case {
    const char16_t* text;
    int phrase, sender, target;
    std::u16string line;  // empty: nothing shown
  };
  const std::u16string priv = LANG_GetText(3106);
  // Valid phrases map to text 3000 plus their number, up to 104. Number 0 means no phrase, so it
  // needs a text of its own. The two special senders have no seat record and take their names from
  // the language texts.
  const Case cases[] = {
      {nullptr, 0, 1, SEAT_ALL, u""},  // no text and no phrase: not the first category's title
      {u"", 20, 1, SEAT_ALL, u""},     // a category title
      {nullptr, 105, 1, SEAT_ALL, u""},
      {nullptr, -3, 1, SEAT_ALL, u""},
      {u"x", 0, 8, SEAT_ALL, u""},  // a sender outside the seats
      {u"x", 0, -1, SEAT_ALL, u""},
      {nullptr, 1, 1, SEAT_ALL, std::u16string(u"Bob: ") + LANG_GetText(3001)},
      {u"", 104, 2, SEAT_ALL, std::u16string(u"Cleo: ") + LANG_GetText(3104)},
      {u"x", 0, SEAT_UNSEATED, SEAT_ALL, std::u16string(LANG_GetText(3105)) + u": x"},
      {u"x", 0, SEAT_HOST, SEAT_ALL, std::u16string(LANG_GetText(LANG_TEXT_HOST)) + u": x"},
      {u"x", 0, 2, 0, u"Cleo: " + priv + u" x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(plat::WideToUtf8(c.line));
    // The log grows through the cases, so the count taken here is also the index at which a shown
    // line must land.
    const int before = UDCHAT_LineCount();
    UDCHAT_AddLine(c.text, c.phrase, c.sender, c.target);
    if (c.line.empty()) {
      EXPECT_EQ(UDCHAT_LineCount(), before);
    } else {
      ASSERT_EQ(UDCHAT_LineCount(), before + 1);
      EXPECT_EQ(Line(before), c.line);
    }
  }
}

// Outside a network game the panel shows a line of this machine's (a save
// that failed, say) for the notice time, over the interface timer's ticks,
// then goes.
TEST_F(Chat, OutsideANetworkGameALineStaysShownForTheNoticeTime) {
  // The clock is a global that other tests share; it is put back at the end.
  const std::uint32_t saved_clock = timers_clock;
  timers_clock = 1000;
  LE_QUEUE_MessageRecord tick;
  tick.type = UIMSG_TIMER;
  tick.a = 0;
  UDCHAT_HandleEvent(&tick);
  EXPECT_EQ(chat_panel_shown, 0);
  UDCHAT_AddLine(u"The game was not saved.", 0, SEAT_HOST, SEAT_ALL);
  // The line arrives at clock 1000. The limit is inclusive: the panel is still up at exactly
  // UDCHAT_NOTICE_TICKS and goes one tick later.
  for (std::uint32_t after : {0u, 1u, UDCHAT_NOTICE_TICKS / 2, UDCHAT_NOTICE_TICKS}) {
    timers_clock = 1000 + after;
    UDCHAT_HandleEvent(&tick);
    EXPECT_EQ(chat_panel_shown, 1) << after << " ticks after the line";
  }
  timers_clock = 1000 + UDCHAT_NOTICE_TICKS + 1;
  UDCHAT_HandleEvent(&tick);
  EXPECT_EQ(chat_panel_shown, 0);
  UDCHAT_HandleEvent(&tick);
  EXPECT_EQ(chat_panel_shown, 0) << "a line shown once is not shown again";
  timers_clock = saved_clock;
}

TEST_F(Chat, TheLogKeepsTheLast512LinesScrolledToTheBottom) {
  Seats(2);
  // One line more than the log holds: l1 drops out, and index 0 then means the oldest line kept,
  // l2.
  for (int i = 1; i <= 513; ++i) UDCHAT_AddLine(W("l" + std::to_string(i)).c_str(), 0, 1, SEAT_ALL);
  EXPECT_EQ(UDCHAT_LineCount(), 512);
  EXPECT_EQ(Line(0), u"Bob: l2");
  EXPECT_EQ(Line(511), u"Bob: l513");
  // Every line here is short enough for a single row, so rows and lines agree in number.
  EXPECT_EQ(chat_total_rows, 512);
  EXPECT_EQ(chat_first_row, chat_total_rows - chat_fit_rows);
  EXPECT_EQ(chat_panel_shown, 1) << "a received line shows the panel";
}

TEST_F(Chat, TheRecallRingKeeps100AndStopsAtItsEnds) {
  // One entry too many, so e1 is overwritten. A step with true goes to an older entry, with false
  // to a newer one.
  for (int i = 1; i <= 101; ++i) UDCHAT_AddRecall(W("e" + std::to_string(i)));
  ASSERT_EQ(UDCHAT_RecallCount(), 100);
  EXPECT_EQ(UDCHAT_RecallStep(false), nullptr) << "nothing newer than the line being typed";
  EXPECT_EQ(std::u16string(UDCHAT_RecallStep(true)), u"e101");
  EXPECT_EQ(UDCHAT_RecallStep(false), nullptr) << "nothing newer than the newest recalled line";
  EXPECT_EQ(std::u16string(UDCHAT_RecallStep(true)), u"e100") << "and the recall stayed on e101";
  // These 97 steps go from e99 down to e3, so the next one reaches e2, the oldest left.
  for (int i = 0; i < 97; ++i) UDCHAT_RecallStep(true);
  EXPECT_EQ(std::u16string(UDCHAT_RecallStep(true)), u"e2");
  EXPECT_EQ(UDCHAT_RecallStep(true), nullptr) << "e1 was dropped";
  // A step past the end returns null without moving, so the position is still e2 and the newer
  // neighbour is e3.
  EXPECT_EQ(std::u16string(UDCHAT_RecallStep(false)), u"e3");
}

TEST_F(Chat, ChoicesOfAnEarlierGameAreForgotten) {
  Seats(3);
  chat_targets[1] = 0;
  chat_targets[2] = 0;
  UDCHAT_ResetTargets();
  // The loop covers the whole array, including seats this game does not use.
  for (int t : chat_targets) EXPECT_EQ(t, 1);
}

TEST_F(Chat, TheSenderIsTheFirstLocalPersonBackwardsFromTheCurrentSeat) {
  Seats(4);
  seat_is_local[0] = 0;
  EXPECT_EQ(UDCHAT_FindSender(), SEAT_UNSEATED);
  seat_is_local[1] = seat_is_local[3] = 1;
  mirror_game_state.current_seat = 2;
  // From seat 2, which is not local, the search goes down to 1. From seat 0 it wraps round to 3,
  // and once 3 is a computer player it carries on past 2 to 1.
  EXPECT_EQ(UDCHAT_FindSender(), 1);
  mirror_game_state.current_seat = 0;
  EXPECT_EQ(UDCHAT_FindSender(), 3);
  mirror_game_state.seats[3].kind = 2;  // a computer player
  EXPECT_EQ(UDCHAT_FindSender(), 1);
}

}  // namespace
