// Keyboard and mouse input turned into engine messages.
#include <gtest/gtest.h>

#include <vector>

#include "TrevLib/L_Grafix.h"
#include "TrevLib/L_Input.h"
#include "TrevLib/L_Main.h"
#include "TrevLib/L_Memory.h"
#include "TrevLib/L_Queue.h"
#include "platform/window.h"

namespace {

// Drives the keyboard and mouse handlers with raw window messages and checks the records that come
// out of the system queue. Each test sends its messages, drains the queue with the fixture's
// helper, then compares the type and the operands a to d. The queue, the two rectangles and the
// mouse position are globals shared with the code under test, so the fixture sets up queue and
// rectangles afresh before each test. Window and virtual screen start out equal, so points pass
// unscaled until a test changes the window rectangle.
class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::SelectBackend(plat::Backend::Null);
    // Memory comes up before the queue and goes down after it, the same order the engine's own
    // start and stop lists use.
    LI_MEMORY_InitSystem();
    LE_QUEUE_Create(&system_queue, LE_QUEUE_SYSTEM_CAPACITY);
    LI_KEYBRD_InitSystem();
    LI_MOUSE_InitSystem();
    grafix_window_rect = plat::Rect{0, 0, 800, 600};
    grafix_virtual_screen_rect = plat::Rect{0, 0, 800, 600};
  }
  void TearDown() override {
    LI_MOUSE_RemoveSystem();
    LE_QUEUE_Destroy(&system_queue);
    LI_MEMORY_RemoveSystem();
  }
  // Empties the queue in arrival order. A record is freed before its copy is kept, so the tests
  // read only its type and numbers. Calling it and ignoring the result discards whatever was
  // posted so far.
  std::vector<LE_QUEUE_MessageRecord> Taken() {
    std::vector<LE_QUEUE_MessageRecord> all;
    LE_QUEUE_MessageRecord m;
    while (LE_QUEUE_GetUIMessage(&m)) {
      LE_QUEUE_FreeMessage(&m);
      all.push_back(m);
    }
    return all;
  }
};

TEST_F(InputTest, VirtualKeysMapToEngineKeyCodes) {
  struct Case {
    std::uint32_t vk;
    int code;
  };
  const Case cases[] = {
      {0x41, LE_KEYBRD_KEY_A},
      {0x5A, LE_KEYBRD_KEY_Z},
      {0x08, LE_KEYBRD_KEY_BACKSPACE},
      {0x2E, LE_KEYBRD_KEY_DELETE},
      {0x1B, LE_KEYBRD_KEY_ESCAPE},
      {0x0D, LE_KEYBRD_KEY_RETURN},
      {0x20, LE_KEYBRD_KEY_SPACE},
      {0x30, LE_KEYBRD_KEY_0},
      {0x39, LE_KEYBRD_KEY_9},
      {0x70, LE_KEYBRD_KEY_F1},
      {0x7B, LE_KEYBRD_KEY_F12},
      {0x25, LE_KEYBRD_KEY_LEFT},
      {0x26, LE_KEYBRD_KEY_UP},
      {0x27, LE_KEYBRD_KEY_RIGHT},
      {0x28, LE_KEYBRD_KEY_DOWN},
      {0x2D, LE_KEYBRD_KEY_INSERT},
      {0x24, LE_KEYBRD_KEY_HOME},
      {0x23, LE_KEYBRD_KEY_END},
      {0x22, LE_KEYBRD_KEY_PAGE_DOWN},
      {0x21, LE_KEYBRD_KEY_PAGE_UP},
      {0x09, LE_KEYBRD_KEY_TAB},
      {0x10, LE_KEYBRD_KEY_SHIFT},
      {0x11, LE_KEYBRD_KEY_CONTROL},
      {0x91, LE_KEYBRD_KEY_SCROLL_LOCK},
      {0xBD, LE_KEYBRD_KEY_MINUS},
      // Keys the engine does not know.
      {0x60, 0},
      {0x12, 0},
      {0xBB, 0},
      {0x7C, 0},
      {0xFF, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(LE_KEYBRD_KeyCodeOf(c.vk), c.code) << std::hex << c.vk;
  // Compares plain numbers instead of the named constants, so renumbering the constants fails
  // here: 0x41 gives 1 and 0x5A gives 26.
  for (int i = 0; i < 26; ++i) EXPECT_EQ(LE_KEYBRD_KeyCodeOf(0x41 + i), 1 + i);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(LE_KEYBRD_KeyCodeOf(0x70 + i), 42 + i);
}

TEST_F(InputTest, AHeldKeyPostsOneDownAndOneUp) {
  LE_KEYBRD_HandleWindowMessage(plat::WM_KEYDOWN, 0x41, 1);
  // Bit 30 of a key message says the key was already down, which marks auto-repeat. These five
  // must post nothing, or the count of two below fails.
  for (int i = 0; i < 5; ++i) LE_KEYBRD_HandleWindowMessage(plat::WM_KEYDOWN, 0x41, 1 | (1 << 30));
  EXPECT_EQ(LE_KEYBRD_IsKeyDown(LE_KEYBRD_KEY_A), 1);
  // The value 3 << 30 sets bits 30 and 31, previously down and now released, as a real key-up
  // carries them.
  LE_KEYBRD_HandleWindowMessage(plat::WM_KEYUP, 0x41, 1 | (3 << 30));
  auto m = Taken();
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0].type, UIMSG_KEY_DOWN);
  EXPECT_EQ(m[0].a, static_cast<std::uint32_t>(LE_KEYBRD_KEY_A));
  EXPECT_EQ(m[0].b, 0x41u);
  EXPECT_EQ(m[1].type, UIMSG_KEY_UP);
  EXPECT_EQ(LE_KEYBRD_IsKeyDown(LE_KEYBRD_KEY_A), 0);
  // Codes from outside the table read as up.
  EXPECT_EQ(LE_KEYBRD_IsKeyDown(-1), 0);
  EXPECT_EQ(LE_KEYBRD_IsKeyDown(200), 0);
}

TEST_F(InputTest, KeypadDigitHasNoEngineCodeButItsCharacterArrives) {
  LE_KEYBRD_HandleWindowMessage(plat::WM_KEYDOWN, 0x61, 1);
  LE_KEYBRD_HandleWindowMessage(plat::WM_CHAR, '1', 1);
  // Bit 29 means Alt is held. This message posts nothing, which the count of two also proves.
  LE_KEYBRD_HandleWindowMessage(plat::WM_SYSKEYDOWN, 0x58, 1 << 29);
  auto m = Taken();
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0].type, UIMSG_KEY_DOWN);
  EXPECT_EQ(m[0].a, 0u);
  EXPECT_EQ(m[0].b, 0x61u);
  EXPECT_EQ(m[1].type, UIMSG_KEY_CHAR);
  EXPECT_EQ(m[1].a, static_cast<std::uint32_t>('1'));
}

// Characters arrive as 16-bit units: beyond Latin-1, and both halves of a pair.
TEST_F(InputTest, CharactersArriveWhole) {
  // Each 16-bit unit becomes its own record and surrogate halves are not joined. Cutting a unit to
  // a byte would turn 0x20AC into 0xAC.
  for (std::uint32_t c : {0x20ACu, 0x0416u, 0xD83Du, 0xDE00u}) LE_KEYBRD_HandleWindowMessage(plat::WM_CHAR, c, 1);
  auto m = Taken();
  ASSERT_EQ(m.size(), 4u);
  EXPECT_EQ(m[0].a, 0x20ACu);
  EXPECT_EQ(m[1].a, 0x0416u);
  EXPECT_EQ(m[2].a, 0xD83Du);
  EXPECT_EQ(m[3].a, 0xDE00u);
}

TEST_F(InputTest, ClickWithoutMovingPostsOnlyTheButtons) {
  // Puts the pointer at the click position first; the next line throws that move away, so only the
  // buttons remain to be counted.
  LE_MOUSE_HandleWindowMessage(plat::WM_MOUSEMOVE, plat::MakeLParam(100, 200));
  Taken();
  LE_MOUSE_HandleWindowMessage(plat::WM_LBUTTONDOWN, plat::MakeLParam(100, 200));
  LE_MOUSE_HandleWindowMessage(plat::WM_LBUTTONUP, plat::MakeLParam(100, 200));
  auto m = Taken();
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0].type, UIMSG_LEFT_BUTTON_DOWN);
  EXPECT_EQ(m[0].a, 100u);
  EXPECT_EQ(m[0].b, 200u);
  // c and d hold the distance moved since the last known point, here none.
  EXPECT_EQ(m[0].c, 0u);
  EXPECT_EQ(m[0].d, 0u);
  EXPECT_EQ(m[1].type, UIMSG_LEFT_BUTTON_UP);
}

TEST_F(InputTest, ClickAtANewPlaceIsPrecededByAMove) {
  LE_MOUSE_HandleWindowMessage(plat::WM_RBUTTONDOWN, plat::MakeLParam(30, 40));
  auto m = Taken();
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0].type, UIMSG_MOUSE_MOVE);
  EXPECT_EQ(m[0].a, 30u);
  EXPECT_EQ(m[0].c, 30u);
  EXPECT_EQ(m[0].d, 40u);
  EXPECT_EQ(m[1].type, UIMSG_RIGHT_BUTTON_DOWN);
  // The button record carries the same distance as the move before it, measured from 0, 0.
  EXPECT_EQ(m[1].c, 30u);
  EXPECT_EQ(mouse_button_down[2], 1);
}

TEST_F(InputTest, WindowPointsAreScaledToTheVirtualScreen) {
  // A window twice the size of the layout.
  grafix_window_rect = plat::Rect{0, 0, 1600, 1200};
  // The window is twice the layout, so 801 / 2 = 400.5 and 601 / 2 = 300.5; the fraction is
  // dropped.
  LE_MOUSE_HandleWindowMessage(plat::WM_MOUSEMOVE, plat::MakeLParam(801, 601));
  auto m = Taken();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].a, 400u);
  EXPECT_EQ(m[0].b, 300u);
  // An empty window rectangle maps every point to the origin.
  grafix_window_rect = plat::Rect{};
  // The last point was 400, 300, so landing on 0, 0 is still a move and posts a record.
  LE_MOUSE_HandleWindowMessage(plat::WM_MOUSEMOVE, plat::MakeLParam(50, 50));
  m = Taken();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].a, 0u);
}

// The picture keeps its shape in a window of another one, bars beside it:
// points map through the picture's area, and a point on a bar goes to the
// picture's nearest edge.
TEST_F(InputTest, WindowPointsMapThroughThePicturesAreaBesideItsBars) {
  struct Case {
    const char* what;
    plat::Rect window;
    int x, y;
    std::uint32_t screen_x, screen_y;
  };
  // At 1920 x 1080 the scale is 1080 / 600 = 1.8, so the picture is 1440 wide with a bar of 240 on
  // either side: x = 960 gives (960 - 240) / 1.8 = 400, and 1679 gives 799.4, cut to 799. At 800 x
  // 800 the scale is 1 and the bars are 100 high.
  const Case cases[] = {
      {"1920 x 1080: the centre", {0, 0, 1920, 1080}, 960, 540, 400, 300},
      {"1920 x 1080: the picture's left edge", {0, 0, 1920, 1080}, 240, 0, 0, 0},
      {"1920 x 1080: its last column", {0, 0, 1920, 1080}, 1679, 1079, 799, 599},
      {"1920 x 1080: on the left bar", {0, 0, 1920, 1080}, 100, 540, 0, 300},
      {"1920 x 1080: on the right bar", {0, 0, 1920, 1080}, 1800, 540, 799, 300},
      {"800 x 800: above the picture", {0, 0, 800, 800}, 400, 50, 400, 0},
      {"800 x 800: under it", {0, 0, 800, 800}, 400, 750, 400, 599},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    grafix_window_rect = c.window;
    mouse_x = mouse_y = -1;  // any point is a move
    LE_MOUSE_HandleWindowMessage(plat::WM_MOUSEMOVE,
                                 plat::MakeLParam(static_cast<std::uint16_t>(c.x), static_cast<std::uint16_t>(c.y)));
    const auto m = Taken();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].a, c.screen_x);
    EXPECT_EQ(m[0].b, c.screen_y);
  }
}

TEST_F(InputTest, RendererThatCannotMapFallsBackToScreenUnits) {
  // The fixture starts no renderer, so this one cannot map the point. The handler must reset the
  // index to -1 and still deliver the same message, not lose it.
  mouse_pointer_renderer = 2;
  LE_MOUSE_HandleWindowMessage(plat::WM_MOUSEMOVE, plat::MakeLParam(12, 34));
  EXPECT_EQ(mouse_pointer_renderer, -1);
  auto m = Taken();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].a, 12u);
  EXPECT_EQ(m[0].b, 34u);
}

}  // namespace
