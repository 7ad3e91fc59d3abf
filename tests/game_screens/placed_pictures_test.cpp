// Pictures the game starts by command at a point, relying on where the
// picture itself sits on the screen: drawn from the built data set, each
// lands in its place and nothing stands at the top-left corner.
#include <vector>

#include "TrevLib/L_Grafix.h"
#include "drawn_screen_fixture.h"
#include "game/scene/UDBOARD.h"
#include "game/screens/UDMENU.h"
#include "game/screens/UDTABS.h"

namespace {

constexpr int kW = 800, kH = 600;

class PlacedPictures : public DrawnScreenFixture {
 protected:
  void SetUp() override {
    // The language pictures (the tabs) come with the texts; the faces from the main file.
    ASSERT_NO_FATAL_FAILURE(StartScreen(kW, kH, "Dat_Est/dat_main.dat", 2));
    FillRender(0x000000);
    LE_GRAFIX_InvalidateRect(nullptr);
  }
  void TearDown() override {
    screen_mode = 0;
    StopScreen();
  }
  static bool Lit(const plat::RgbaImage& s, int x, int y) {
    const std::uint8_t* p = &s.pixels[(static_cast<std::size_t>(y) * s.width + x) * 4];
    return p[0] + p[1] + p[2] > 0;
  }
  // Nothing drawn in the top-left corner, where a picture without its place lands.
  static void ExpectCornerDark(const plat::RgbaImage& s) {
    int lit = 0;
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 60; ++x) lit += Lit(s, x, y);
    EXPECT_EQ(lit, 0) << "pixels drawn in the top-left corner";
  }
};

TEST_F(PlacedPictures, TheMenuTabsOfTheFrontEndStandOnTheirOwnRectangles) {
  UDTABS_Init();
  screen_mode = SCREEN_FRONT_END;
  menu_page_ready = 0;
  menu_return_mode = SCREEN_FRONT_END;
  UDTABS_Update();
  Frame(1);
  ASSERT_EQ(menu_tabs_shown, 1);
  const plat::RgbaImage s = Screen();
  for (const PageTabButton& t : menu_page_tabs)
    EXPECT_TRUE(Lit(s, (t.rect.left + t.rect.right) / 2, (t.rect.top + t.rect.bottom) / 2))
        << "the tab at " << t.rect.left << ", " << t.rect.top;
  ExpectCornerDark(s);
  UDTABS_HideMenuRow();
}

// Started as the modules start them: the tabs at their label, the die faces
// at the scene's points; each with a point it covers.
TEST_F(PlacedPictures, TabsAndDieFacesStartedByCommandStandWhereThePictureSits) {
  struct Case {
    LE_DATA_DataId id;
    std::uint16_t label;
    bool at_point;
    int x, y;            // the start point
    int seen_x, seen_y;  // a point the picture covers
  };
  const Case cases[] = {
      {0x5019F, UDTABS_BASE_LABEL + 3, false, 0, 0, 92, 530},   // players, pressed
      {0x5017F, UDTABS_BASE_LABEL + 4, false, 0, 0, 184, 530},  // properties, up
      {0x50178, UDTABS_BASE_LABEL + 6, false, 0, 0, 275, 530},  // bank, released
      {0x50193, UDTABS_BASE_LABEL + 8, false, 0, 0, 260, 523},  // options, released
      // The faces in the control bar's gap, where a click rolls the dice.
      {0x20097, 256, true, -35, 0, 411, 507},  // face 2, first die
      {0x2009B, 257, true, -11, 0, 435, 507},  // face 6, second die
      {0x2009C, 256, true, -35, 0, 411, 507},  // the roll prompt's dice
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.id);
    FillRender(0x000000);
    LE_GRAFIX_InvalidateRect(nullptr);
    if (c.at_point) LE_SEQNCR_StartXY(c.id, c.label, c.x, c.y);
    else LE_SEQNCR_Start(c.id, c.label);
    Frame(1);
    const plat::RgbaImage s = Screen();
    EXPECT_TRUE(Lit(s, c.seen_x, c.seen_y));
    ExpectCornerDark(s);
    LE_SEQNCR_Stop(c.id, c.label);
    Frame(1);
  }
}

}  // namespace
