// The render benchmark: the quality ladder against a scripted clock, a real
// short run on the headless display, Escape breaking it off, and the device
// steering in DirectX.ini when the 3D board ends off.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>

#include "PC3D/MeshItems.h"
#include "PC3D/PC3D.h"
#include "PC3D/Rend3D.h"
#include "PC3D/items_fixture.h"
#include "TrevLib/L_Data.h"
#include "game/core/GameState.h"
#include "game/scene/UDBENCH.h"
#include "game/scene/UDBOARDTEX.h"
#include "game/scene/UDUTILS.h"
#include "platform/keys.h"
#include "restore.h"
#include "tools/datawriter/DataWriter.h"
#include "tools/boardviews/Resources.h"

namespace {

// Each measurement takes as long as its scripted rate asks (the last rate
// holds for the rest).
struct ScriptedClock {
  static inline std::vector<double> rates;
  static inline std::size_t reads = 0, measured = 0;
  static inline std::int64_t now = 0;
  static std::int64_t Frequency() { return 1000000; }
  static std::int64_t Counter() {
    if (reads++ % 2 == 1) {
      const double fps = rates[std::min(measured++, rates.size() - 1)];
      now += static_cast<std::int64_t>(std::llround(39.0 * udbench_frames_per_preset / fps * 1e6));
    }
    return now;
  }
  static void Use(std::vector<double> script) {
    rates = std::move(script);
    reads = measured = 0;
    now = 0;
    udbench_clock = {Counter, Frequency};
  }
};

std::uint16_t Settings() { return static_cast<std::uint16_t>(render_settings[0] | render_settings[1] << 8); }

class Benchmark : public MeshItemsTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    saved_dithering = rend3d_dithering;
    std::memcpy(saved_filters, textureFilter, sizeof saved_filters);
    // The four board meshes (a triangle each will do) as items 0-3 of group 8.
    std::vector<datawriter::Item> items;
    for (std::uint32_t m = 0; m < 4; ++m) items.push_back({16, datawriter::HmdTriangle(0x406080 + 0x100000 * m)});
    StartWithItems(items);
    std::string error;
    ASSERT_TRUE(boardviews::WriteResourcePictures(temp.path() + "Resources", &error)) << error;
    render = pGlobalData->renderTarget.Memory();
    primary = pGlobalData->primary.Memory();
    ASSERT_EQ(LE_REND3D_InitRenderer(1, 0, 0, 800, 450, &render, &primary, 7), 1);
    udbench_frames_per_preset = 1;
    display_board = 0;
    board_mesh_element = 0;
    render_settings[0] = render_settings[1] = 0;
  }
  void TearDown() override {
    for (LE_DATA_DataId id = kCityHighMesh; id <= kClassicMediumMesh; ++id)
      while (LE_DATA_GetLockCount(id) > 0) LE_DATA_Unlock(id);
    board_mesh_element = 0;
    display_board = 0;  // the voices of the lots' names follow the board in play
    // A quit stays posted; DisplayTest resets the windowing.
    plat::Msg msg;
    for (int i = 0; i < 100 && plat::PeekMessage(msg, true) && msg.message != plat::WM_QUIT; ++i) {
    }
    LI_REND3D_RemoveSystem();
    StopItems();
    // The ladder leaves its last quality switches; later renderers start with them.
    rend3d_dithering = saved_dithering;
    std::memcpy(textureFilter, saved_filters, sizeof saved_filters);
    DisplayTest::TearDown();
  }
  int saved_dithering = 0;
  std::uint8_t saved_filters[3] = {};
  void PressKey() { ASSERT_TRUE(plat::PostMessage(window, plat::WM_CHAR, 'x', 0)); }

  plat::FrameBuffer render, primary;
  Restore<UDBENCH_Clock> clock_{udbench_clock};
  Restore<int> frames_{udbench_frames_per_preset};
};

TEST_F(Benchmark, TheQualityLadderStepsDownUntilTheBarIsMet) {
  struct Case {
    const char* name;
    std::vector<double> rates;
    std::vector<std::pair<int, std::uint16_t>> measured;  // board kind, settings
    std::uint16_t result;
  };
  const Case cases[] = {
      {"fast: everything on, both kinds measured", {45}, {{0, 0x3FF}, {1, 0x3FF}}, 0x3FF},
      {"classic at 29 then 31: its textures drop, the city pass starts there",
       {29, 31, 45},
       {{0, 0x3FF}, {0, 0x3FD}, {1, 0x3DD}},
       0x3DD},
      {"a rate equal to the bar passes", {30, 28}, {{0, 0x3FF}, {1, 0x3FF}}, 0x3FF},
      {"too slow throughout: five levels, then no 3D board and no city pass",
       {10},
       {{0, 0x3FF}, {0, 0x3FD}, {0, 0x3FE}, {0, 0x3FC}, {0, 0x1F0}},
       0x0F0},
      {"the city boards too slow",
       {45, 10},
       {{0, 0x3FF}, {1, 0x3FF}, {1, 0x3DF}, {1, 0x3EF}, {1, 0x3CF}, {1, 0x10F}},
       0x00F},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedClock::Use(c.rates);
    PressKey();
    ASSERT_EQ(UDUTILS_BenchmarkRenderSettings(), 1);
    EXPECT_EQ(Settings(), c.result);
    ASSERT_EQ(udbench_measurements.size(), c.measured.size());
    for (std::size_t i = 0; i < c.measured.size(); ++i) {
      EXPECT_EQ(udbench_measurements[i].board, c.measured[i].first) << i;
      EXPECT_EQ(udbench_measurements[i].settings, c.measured[i].second) << i;
    }
    // The board in play is the one the benchmark found, without a mesh held.
    EXPECT_EQ(display_board, 0);
    EXPECT_EQ(board_mesh_element, 0u);
  }
}

TEST_F(Benchmark, AShortRealRunWritesTheRenderKeysAndTheNextStartSkipsIt) {
  display_board = 3;  // a later board in play stays in play
  ASSERT_EQ(UDUTILS_ReadRenderSettings(), 0);
  PressKey();
  ASSERT_EQ(UDUTILS_BenchmarkRenderSettings(), 1);
  ASSERT_EQ(udbench_measurements.size() >= 2 || !(render_settings[1] & UDUTILS_USE_3D_BOARD), true);
  for (const UDBENCH_Measurement& m : udbench_measurements) EXPECT_GT(m.frames_per_second, 0.0);
  EXPECT_EQ(display_board, 3);
  const std::uint16_t measured = Settings();
  ASSERT_EQ(UDUTILS_WriteRenderSettings(), 1);
  render_settings[0] = render_settings[1] = 0;
  EXPECT_EQ(UDUTILS_ReadRenderSettings(), 1);
  EXPECT_EQ(Settings(), measured);
  // The renderer draws into the render target again, all of its view.
  EXPECT_EQ(rend3d_renderers[1].targetPixels, nullptr);
}

TEST_F(Benchmark, EscapeBreaksItOffAndLeavesEverythingAsItWas) {
  ScriptedClock::Use({45});
  Device3D* device = CurrentDevice();
  plat::D3DDevice& raster = *rend3d_renderers[1].device;
  Matrix4 world = identityMatrix;
  world.e[12] = 5;
  device->SetTransform(plat::TRANSFORM_WORLD, world);
  plat::D3DMatrix raster_world{};
  raster.GetTransform(plat::D3DTransformState::kWorld, raster_world);
  plat::ViewportObject* viewport = device->GetCurrentViewport();
  plat::D3DViewport* raster_viewport = raster.GetCurrentViewport();
  display_board = 2;
  render_settings[0] = 0x12, render_settings[1] = 0x01;
  const std::string before = temp.Read("Estatory.ini");

  PressKey();
  ASSERT_TRUE(plat::PostMessage(window, plat::WM_KEYDOWN, plat::VK_ESCAPE, 0));
  ASSERT_EQ(UDUTILS_BenchmarkRenderSettings(), 0);

  Matrix4 now;
  device->GetTransform(plat::TRANSFORM_WORLD, now);
  EXPECT_EQ(std::memcmp(now.e, world.e, sizeof now.e), 0);
  plat::D3DMatrix raster_now{};
  raster.GetTransform(plat::D3DTransformState::kWorld, raster_now);
  EXPECT_EQ(std::memcmp(&raster_now, &raster_world, sizeof raster_now), 0);
  EXPECT_EQ(device->GetCurrentViewport(), viewport);
  EXPECT_EQ(raster.GetCurrentViewport(), raster_viewport);
  EXPECT_EQ(display_board, 2);
  EXPECT_EQ(board_mesh_element, 0u);
  EXPECT_EQ(render_settings[0], 0x12);
  EXPECT_EQ(render_settings[1], 0x01);
  EXPECT_EQ(temp.Read("Estatory.ini"), before);
  // The quit is posted for the program's loop.
  plat::Msg msg;
  bool quit = false;
  for (int i = 0; i < 10 && !quit && plat::PeekMessage(msg, true); ++i) quit = msg.message == plat::WM_QUIT;
  EXPECT_TRUE(quit);
}

TEST_F(Benchmark, AStopAskedForAtTheMessageScreenIsHandedOnUntouched) {
  // A close request (a stop signal comes as one) is not dispatched under the
  // benchmark, which would take the display down while it is in use: the
  // program's loop gets it afterwards. Nothing was measured: all stays on.
  ASSERT_TRUE(plat::PostMessage(window, plat::WM_SYSCOMMAND, plat::SC_CLOSE, 0));
  ASSERT_EQ(UDUTILS_BenchmarkRenderSettings(), 1);
  EXPECT_EQ(Settings(), 0x3FF);
  EXPECT_TRUE(udbench_measurements.empty());
  ASSERT_NE(pGlobalData, nullptr);
  EXPECT_NE(CurrentDevice(), nullptr);
  plat::Msg msg;
  ASSERT_TRUE(plat::PeekMessage(msg, true));
  EXPECT_EQ(msg.message, plat::WM_SYSCOMMAND);
  EXPECT_EQ(msg.wParam, plat::SC_CLOSE);
}

TEST_F(Benchmark, ABackgroundThatCannotBeStretchedIsSwitchedOff) {
  // Without its picture the stretch is refused at the first frame.
  std::filesystem::remove(temp.path() + "Resources/104.bmp");
  ScriptedClock::Use({45});
  PressKey();
  ASSERT_EQ(UDUTILS_BenchmarkRenderSettings(), 1);
  EXPECT_EQ(Settings(), 0x1FF);
  ASSERT_EQ(udbench_measurements.size(), 2u);
  EXPECT_EQ(udbench_measurements[1].settings, 0x1FF);
}

TEST_F(Benchmark, WithoutAHardwareDeviceEverythingIsOffAndNothingIsDrawn) {
  Device3D* device = CurrentDevice();
  const Restore<std::uint32_t> model(device->hardwareDesc.colorModel, 0u);
  render_settings[0] = render_settings[1] = 0xFF;
  EXPECT_EQ(UDUTILS_BenchmarkRenderSettings(), 1);
  EXPECT_EQ(Settings(), 0);
  EXPECT_TRUE(udbench_measurements.empty());
}

TEST_F(Benchmark, TheDeviceChoiceFallsToTheSelectedDriversFirstDevice) {
  struct Case {
    const char* driver;
    std::vector<const char*> counts;  // NumberOf3DDevices of drivers 0, 1, ...
    const char* expect;               // Selected3DDevice afterwards
  } cases[] = {
      {"0", {"3"}, "0"},
      {"1", {"3", "2"}, "3"},  // not the selected driver's count (2)
      {"2", {"3", "2", "1"}, "5"},
      {"1", {"3"}, "7"},  // a count that cannot be read: left alone
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.driver);
    temp.Write("DirectX.ini", "");
    WriteSetting("SelectedDirectDrawDriver", c.driver);
    WriteSetting("Selected3DDevice", "7");
    for (std::size_t d = 0; d < c.counts.size(); ++d) {
      char section[32];
      std::snprintf(section, sizeof section, "DirectDrawDriver_%02d", static_cast<int>(d));
      plat::WritePrivateProfileString(section, "NumberOf3DDevices", c.counts[d], temp.path() + "DirectX.ini");
    }
    UDBENCH_SelectFirstDeviceOfDriver();
    EXPECT_EQ(Setting("Selected3DDevice"), c.expect);
  }
}

}  // namespace
