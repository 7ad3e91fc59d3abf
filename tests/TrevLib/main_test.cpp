// The program's spine: start and stop order, the main loop's end, the window
// procedure's input filters, and activation after an error box.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "TrevLib/L_Error.h"
#include "TrevLib/L_Sound.h"
#include "TrevLib/L_Rend2D.h"
#include "TrevLib/L_Rast.h"
#include "TrevLib/L_Math.h"
#include "TrevLib/L_Fonts.h"
#include "TrevLib/L_DirIni.h"
#include "TrevLib/L_Data.h"
#include "TrevLib/L_Chunk.h"
#include "TrevLib/L_Grafix.h"
#include "TrevLib/L_Input.h"
#include "TrevLib/L_Main.h"
#include "TrevLib/L_Memory.h"
#include "TrevLib/L_Queue.h"
#include "TrevLib/L_Seqncr.h"
#include "TrevLib/L_Timers.h"
#include "fake_game.h"
#include "platform/display.h"
#include "platform/msgbox.h"
#include "platform/null/null_backend.h"
#include "platform/window.h"
#include "restore.h"

namespace {

// Replaces every engine step by one that records its name in the game's call list.
class RecordedSteps {
 public:
  RecordedSteps() {
    Names().clear();
    LI_MAIN_Step* init = LI_MAIN_InitSteps(&init_count_);
    Swap(init, init_count_, saved_init_);
    LI_MAIN_Step* remove = LI_MAIN_RemoveSteps(&remove_count_);
    Swap(remove, remove_count_, saved_remove_);
  }
  ~RecordedSteps() {
    int count = 0;
    Restore(LI_MAIN_InitSteps(&count), saved_init_);
    Restore(LI_MAIN_RemoveSteps(&count), saved_remove_);
  }

 private:
  static std::vector<std::string>& Names() {
    static std::vector<std::string> names;
    return names;
  }
  // Each step slot gets a recorder of its own position.
  template <int N>
  static void Record() {
    fake_game_calls.push_back(Names()[N]);
  }
  using Fn = void (*)();
  template <int... I>
  static Fn RecorderFor(int index, std::integer_sequence<int, I...>) {
    static const Fn table[] = {&Record<I>...};
    return table[index];
  }
  void Swap(LI_MAIN_Step* steps, int count, std::vector<LI_MAIN_Step>& saved) {
    for (int i = 0; i < count; ++i) {
      saved.push_back(steps[i]);
      int slot = static_cast<int>(Names().size());
      Names().push_back(steps[i].name);
      steps[i].run = RecorderFor(slot, std::make_integer_sequence<int, 64>());
    }
  }
  static void Restore(LI_MAIN_Step* steps, const std::vector<LI_MAIN_Step>& saved) {
    for (std::size_t i = 0; i < saved.size(); ++i) steps[i] = saved[i];
  }

  int init_count_ = 0, remove_count_ = 0;
  std::vector<LI_MAIN_Step> saved_init_, saved_remove_;
};

const std::vector<std::string> kInitOrder = {"CoInitialize",         "LI_RAST_InitSystem",   "LI_MEMORY_InitSystem",
                                             "LI_QUEUE_InitSystem",  "LI_TIMERS_InitSystem", "LI_CHUNK_InitSystem",
                                             "LI_MATH_InitSystem",   "LI_DATA_InitSystem",   "LI_DIRINI_InitSystem",
                                             "LE_GRAFIX_InitSystem", "LI_SOUND_InitSystem",  "LI_SOUND_EmptyHook",
                                             "LI_REND2D_InitSystem", "LI_SEQNCR_InitSystem", "LI_REND3D_InitSystem",
                                             "LI_KEYBRD_InitSystem", "LI_MOUSE_InitSystem",  "LI_FONTS_InitSystem"};
const std::vector<std::string> kRemoveOrder = {
    "LI_FONTS_RemoveSystem",  "LI_MOUSE_RemoveSystem",    "LI_SOUND_EmptyHook",     "LI_SEQNCR_RemoveSystem",
    "LI_REND2D_RemoveSystem", "LI_SOUND_RemoveRenderers", "LI_REND3D_RemoveSystem", "LI_GRAFIX_RemoveSystem",
    "LI_SOUND_RemoveSystem",  "LI_DIRINI_RemoveSystem",   "LI_DATA_RemoveSystem",   "LI_SOUND_EmptyHook",
    "LI_CHUNK_RemoveSystem",  "LI_TIMERS_RemoveSystem",   "LI_QUEUE_RemoveSystem",  "LI_MEMORY_RemoveSystem",
    "CoUninitialize"};

std::vector<std::string> Concat(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// Each step calls the module its name stands for (the order above checks only the names).
TEST(MainSteps, EachStepRunsTheModuleItIsNamedFor) {
  using Fn = void (*)();
  const std::map<std::string, Fn> modules = {
      {"CoInitialize", LI_MAIN_CoInitialize},
      {"CoUninitialize", LI_MAIN_CoUninitialize},
      {"LI_RAST_InitSystem", LI_RAST_InitSystem},
      {"LI_MEMORY_InitSystem", LI_MEMORY_InitSystem},
      {"LI_MEMORY_RemoveSystem", LI_MEMORY_RemoveSystem},
      {"LI_QUEUE_InitSystem", LI_QUEUE_InitSystem},
      {"LI_QUEUE_RemoveSystem", LI_QUEUE_RemoveSystem},
      {"LI_TIMERS_InitSystem", LI_TIMERS_InitSystem},
      {"LI_TIMERS_RemoveSystem", LI_TIMERS_RemoveSystem},
      {"LI_CHUNK_InitSystem", LI_CHUNK_InitSystem},
      {"LI_CHUNK_RemoveSystem", LI_CHUNK_RemoveSystem},
      {"LI_MATH_InitSystem", LI_MATH_InitSystem},
      {"LI_DATA_InitSystem", LI_DATA_InitSystem},
      {"LI_DATA_RemoveSystem", LI_DATA_RemoveSystem},
      {"LI_DIRINI_InitSystem", LI_MAIN_InitDirIni},
      {"LI_DIRINI_RemoveSystem", LI_DIRINI_RemoveSystem},
      {"LE_GRAFIX_InitSystem", LI_MAIN_InitGrafix},
      {"LI_GRAFIX_RemoveSystem", LI_GRAFIX_RemoveSystem},
      {"LI_SOUND_InitSystem", LI_MAIN_InitSound},
      {"LI_SOUND_EmptyHook", LI_SOUND_EmptyHook},
      {"LI_SOUND_RemoveRenderers", LI_SOUND_RemoveRenderers},
      {"LI_SOUND_RemoveSystem", LI_SOUND_RemoveSystem},
      {"LI_REND2D_InitSystem", LI_REND2D_InitSystem},
      {"LI_REND2D_RemoveSystem", LI_REND2D_RemoveSystem},
      {"LI_SEQNCR_InitSystem", LI_SEQNCR_InitSystem},
      {"LI_SEQNCR_RemoveSystem", LI_SEQNCR_RemoveSystem},
      {"LI_REND3D_InitSystem", LI_MAIN_InitRend3D},
      {"LI_REND3D_RemoveSystem", LI_MAIN_RemoveRend3D},
      {"LI_KEYBRD_InitSystem", LI_KEYBRD_InitSystem},
      {"LI_MOUSE_InitSystem", LI_MOUSE_InitSystem},
      {"LI_MOUSE_RemoveSystem", LI_MOUSE_RemoveSystem},
      {"LI_FONTS_InitSystem", LI_FONTS_InitSystem},
      {"LI_FONTS_RemoveSystem", LI_FONTS_RemoveSystem},
  };
  for (auto* steps_of : {LI_MAIN_InitSteps, LI_MAIN_RemoveSteps}) {
    int count = 0;
    const LI_MAIN_Step* steps = steps_of(&count);
    for (int i = 0; i < count; ++i) {
      const auto module = modules.find(steps[i].name);
      ASSERT_NE(module, modules.end()) << steps[i].name;
      EXPECT_EQ(steps[i].run, module->second) << steps[i].name;
    }
  }
}

class MainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::SelectBackend(plat::Backend::Null);
    plat::ResetWindowing();
    plat::NullBackendFailCreate(false);
    InstallFakeGame();
    main_window = nullptr;
    main_app_active = 0;
    main_exit_code = 0;
    LI_MEMORY_InitSystem();
  }
  void TearDown() override {
    LE_MAIN_SetGameHooks({});
    plat::SetBoxPresenter(nullptr);
    plat::ResetWindowing();
    plat::NullBackendFailCreate(false);
    LI_MEMORY_RemoveSystem();
  }

  // A window of the engine's procedure, without the engine started.
  void OpenWindow() {
    ASSERT_TRUE(plat::RegisterWindowClass({"T", 0, LI_MAIN_WindowProc, 0}));
    main_window = plat::CreateMainWindow("T", "T", 0, 0, 0, 800, 600);
    ASSERT_NE(main_window, nullptr);
  }
  // The window with the system queue, its client area mapped one to one.
  void OpenWindowWithQueue() {
    OpenWindow();
    LE_QUEUE_Create(&system_queue, LE_QUEUE_SYSTEM_CAPACITY);
    grafix_window_rect = plat::Rect{0, 0, 800, 600};
    grafix_virtual_screen_rect = plat::Rect{0, 0, 800, 600};
  }
};

TEST_F(MainTest, StartsAndStopsTheEngineInOrderAroundTheGame) {
  RecordedSteps steps;
  int code = WinMain(u"estatory", plat::SW_SHOWNORMAL);
  EXPECT_EQ(code, 0);
  auto expected = Concat({kInitOrder, {"GAME_Init", "GAME_Tick", "GAME_Shutdown"}, kRemoveOrder});
  EXPECT_EQ(fake_game_calls, expected);
  EXPECT_FALSE(plat::IsWindow(main_window));
}

// Showing the window activates the application before the engine starts, so
// the engine and the game start as an active application: an error box that
// closes during the start re-reads "active" and leaves the clock running.
TEST_F(MainTest, TheApplicationIsActiveBeforeTheEngineStarts) {
  RecordedSteps steps;
  int count = 0;
  LI_MAIN_Step* init = LI_MAIN_InitSteps(&count);
  Restore<LI_MAIN_Step> first(init[0]);
  static int active_at_start;
  active_at_start = -1;
  init[0].run = [] { active_at_start = main_app_active; };
  WinMain(u"estatory", plat::SW_SHOWNORMAL);
  EXPECT_EQ(active_at_start, 1);
}

TEST_F(MainTest, GameThatCannotStartStopsTheEngineAndReportsFailure) {
  RecordedSteps steps;
  fake_game_init_result = 0;
  int code = WinMain(u"estatory", plat::SW_SHOWNORMAL);
  EXPECT_EQ(code, 1);
  EXPECT_EQ(fake_game_calls, Concat({kInitOrder, {"GAME_Init", "GAME_Shutdown"}, kRemoveOrder}));
}

TEST_F(MainTest, WithoutAGameTheEngineStartsAndStopsAndReportsFailure) {
  RecordedSteps steps;
  LE_MAIN_SetGameHooks({});
  EXPECT_EQ(WinMain(u"estatory", plat::SW_SHOWNORMAL), 1);
  EXPECT_EQ(fake_game_calls, Concat({kInitOrder, kRemoveOrder}));
}

TEST_F(MainTest, NoWindowMeansExitCodeOneAndNoModuleStarted) {
  RecordedSteps steps;
  plat::NullBackendFailCreate(true);
  EXPECT_EQ(WinMain(u"estatory", plat::SW_SHOWNORMAL), 1);
  EXPECT_TRUE(fake_game_calls.empty());
}

TEST_F(MainTest, CommandLineArgumentsStartAfterTheProgramName) {
  RecordedSteps steps;
  WinMain(u"estatory   -winsock -server", plat::SW_SHOWNORMAL);
  EXPECT_EQ(std::u16string(command_line_args), u"-winsock -server");
  WinMain(u"estatory", plat::SW_SHOWNORMAL);
  EXPECT_EQ(std::u16string(command_line_args), u"");
}

// Two close requests (a window close and a stop signal, say) while the game
// runs: the game and the engine stop once, with exit code 0.
TEST_F(MainTest, CloseRequestStopsOnceWithExitCodeZero) {
  RecordedSteps steps;
  fake_game_tick_result = 1;
  int count = 0;
  LI_MAIN_Step* init = LI_MAIN_InitSteps(&count);
  // The last start step runs once the window exists: it posts the requests.
  Restore<LI_MAIN_Step> last(init[count - 1]);
  init[count - 1].run = [] {
    plat::PostMessage(main_window, plat::WM_SYSCOMMAND, plat::SC_CLOSE, 0);
    plat::PostMessage(main_window, plat::WM_SYSCOMMAND, plat::SC_CLOSE, 0);
  };
  int code = WinMain(u"estatory", plat::SW_SHOWNORMAL);
  EXPECT_EQ(code, 0);
  int shutdowns = 0, removes = 0;
  for (const auto& c : fake_game_calls) {
    shutdowns += c == "GAME_Shutdown";
    removes += c == "LI_MEMORY_RemoveSystem";
  }
  EXPECT_EQ(shutdowns, 1);
  EXPECT_EQ(removes, 1);
}

TEST_F(MainTest, KeyMenuNeverOpens) {
  OpenWindow();
  EXPECT_EQ(plat::SendMessage(main_window, plat::WM_SYSCOMMAND, plat::SC_KEYMENU, 0), 0);
  EXPECT_TRUE(plat::IsWindow(main_window));
}

// Which window input becomes an engine message, with the application active
// and no box (open), with a box open (box), and inactive (inactive).
TEST_F(MainTest, BlockedInputTable) {
  OpenWindowWithQueue();

  struct Case {
    std::uint32_t message;
    plat::WParam wParam;
    plat::LParam lParam;
    bool posted_open, posted_box, posted_inactive;
  };
  const Case cases[] = {
      {plat::WM_KEYDOWN, 0x41, 0, true, false, false},
      {plat::WM_KEYUP, 0x41, 0, true, false, false},
      {plat::WM_CHAR, 'a', 0, true, true, true},
      {plat::WM_LBUTTONDOWN, 0, plat::MakeLParam(10, 10), true, false, false},
      {plat::WM_RBUTTONUP, 0, plat::MakeLParam(10, 10), true, false, false},
      {plat::WM_MOUSEMOVE, 0, plat::MakeLParam(20, 30), true, false, false},
      {plat::WM_MBUTTONDOWN, 0, plat::MakeLParam(10, 10), false, false, false},
      {plat::WM_SYSKEYDOWN, 0x58, 1 << 29, false, false, false},
  };
  for (const auto& c : cases) {
    for (int mode = 0; mode < 3; ++mode) {
      LE_QUEUE_Flush(&system_queue);
      error_box_depth = mode == 1 ? 1 : 0;
      main_app_active = mode == 2 ? 0 : 1;
      main_last_mouse_tick = timers_clock.load() - 1;
      LI_MAIN_WindowProc(main_window, c.message, c.wParam, c.lParam);
      bool expected = mode == 0 ? c.posted_open : mode == 1 ? c.posted_box : c.posted_inactive;
      EXPECT_EQ(LE_QUEUE_Count(&system_queue) > 0, expected) << "message " << c.message << " mode " << mode;
    }
  }
  error_box_depth = 0;
  LE_QUEUE_Destroy(&system_queue);
}

TEST_F(MainTest, ManyMouseMovesWithinOneTickBecomeOne) {
  OpenWindowWithQueue();
  main_app_active = 1;
  // The clock does not run here (no timer); set it by hand.
  timers_clock = 1000;
  main_last_mouse_tick = 999;
  for (int i = 0; i < 5; ++i) LI_MAIN_WindowProc(main_window, plat::WM_MOUSEMOVE, 0, plat::MakeLParam(100 + i, 50));
  EXPECT_EQ(LE_QUEUE_Count(&system_queue), 1);
  timers_clock = 1001;
  LI_MAIN_WindowProc(main_window, plat::WM_MOUSEMOVE, 0, plat::MakeLParam(200, 50));
  EXPECT_EQ(LE_QUEUE_Count(&system_queue), 2);
  LE_QUEUE_Destroy(&system_queue);
}

// A display for the engine alone: a primary and a render surface of the size asked for.
struct FakeDisplay {
  static plat::DisplayObject*& Object() {
    static plat::DisplayObject* object = nullptr;
    return object;
  }
  static plat::DisplaySurface*& Render() {
    static plat::DisplaySurface* surface = nullptr;
    return surface;
  }
  static int Initialise(plat::Window window, int width, int height, int, int, int, int) {
    Object() = plat::CreateDisplayObject();
    Object()->SetCooperativeLevel(window, plat::COOP_NORMAL);
    plat::SurfaceDesc d;
    d.flags = plat::SD_CAPS | plat::SD_WIDTH | plat::SD_HEIGHT | plat::SD_PIXELFORMAT;
    d.width = static_cast<std::uint32_t>(width);
    d.height = static_cast<std::uint32_t>(height);
    d.format = plat::FormatRGB565();
    d.caps = plat::CAPS_OFFSCREENPLAIN;
    return Object()->CreateSurface(d, &Render()) == plat::DD_OK;
  }
  static int ShutDown() {
    Render()->Release();
    Object()->Release();
    return 1;
  }
  static plat::DisplaySurface* Surface() { return Render(); }
  static void Install() {
    LE_GRAFIX_DisplayHooks hooks;
    hooks.initialise = Initialise;
    hooks.shut_down = ShutDown;
    hooks.render_surface = hooks.primary_surface = Surface;
    LE_GRAFIX_InstallDisplayHooks(hooks);
  }
};

// The graphics set-up takes the window's client rectangle, so that the first
// activation already invalidates the whole window.
TEST_F(MainTest, GraphicsSetUpTakesTheWindowRectangle) {
  OpenWindow();
  LI_DATA_InitSystem();  // the engine starts its data items before the graphics
  FakeDisplay::Install();
  grafix_window_rect = plat::Rect{};
  ASSERT_EQ(LE_GRAFIX_InitSystem(800, 600, 1, 0, 2, 28, 1, 0), 1);
  EXPECT_EQ(grafix_window_rect.left, 0);
  EXPECT_EQ(grafix_window_rect.top, 0);
  EXPECT_EQ(grafix_window_rect.right, 800);
  EXPECT_EQ(grafix_window_rect.bottom, 600);
  EXPECT_EQ(grafix_render_width, 800);
  EXPECT_EQ(grafix_screen_depth, 16);
  LI_GRAFIX_RemoveSystem();
  LE_GRAFIX_InstallDisplayHooks(LE_GRAFIX_DisplayHooks{});
  LI_DATA_RemoveSystem();
  EXPECT_EQ(plat::LiveSurfaceCount(), 0);
}

// A window that a window manager makes larger: the picture is scaled to it
// and the pointer is mapped back into the 800 x 600 screen.
TEST_F(MainTest, ResizedWindowKeepsThePointerInScreenUnits) {
  OpenWindowWithQueue();
  main_app_active = 1;
  main_last_mouse_tick = timers_clock.load() - 1;
  mouse_pointer_renderer = -1;
  mouse_x = mouse_y = 0;
  plat::NullBackendQueueEvent(plat::WM_SIZE, 0, plat::MakeLParam(1600, 1200));
  plat::Msg msg;
  while (plat::PeekMessage(msg, true)) plat::DispatchMessage(msg);
  EXPECT_EQ(grafix_window_rect.right, 1600);
  EXPECT_EQ(grafix_window_rect.bottom, 1200);
  LI_MAIN_WindowProc(main_window, plat::WM_LBUTTONDOWN, 0, plat::MakeLParam(800, 600));
  LE_QUEUE_MessageRecord m;
  ASSERT_EQ(LE_QUEUE_GetUIMessage(&m), 1);
  EXPECT_EQ(m.type, UIMSG_MOUSE_MOVE);
  EXPECT_EQ(m.a, 400u);
  EXPECT_EQ(m.b, 300u);
  LE_QUEUE_Destroy(&system_queue);
}

// The application loses activation, then regains it while an error box is
// open: once the box closes, the clock and the sequencer run again.
TEST_F(MainTest, ActivationIsReReadWhenAnErrorBoxCloses) {
  OpenWindow();
  LI_MAIN_WindowProc(main_window, plat::WM_ACTIVATEAPP, 0, 0);
  EXPECT_EQ(timers_suspended.load(), 1);
  EXPECT_EQ(seqncr_paused, 1);
  plat::SetBoxPresenter([](const plat::BoxRequest&) {
    LI_MAIN_WindowProc(main_window, plat::WM_ACTIVATEAPP, 1, 0);
    // Ignored while the box is open.
    EXPECT_EQ(timers_suspended.load(), 1);
    return LE_ERROR_ID_CONTINUE;
  });
  LE_ERROR_Message("trouble", 3, 0);
  EXPECT_EQ(main_app_active, 1);
  EXPECT_EQ(timers_suspended.load(), 0);
  EXPECT_EQ(seqncr_paused, 0);
}

}  // namespace
