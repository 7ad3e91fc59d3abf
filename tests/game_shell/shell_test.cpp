/*
 * Replaces the hooks of every game module with recorders that append to one shared log, then
 * checks that log against the calls a shell step should make. The fixture installs the recorders
 * after the base setup and empties the log, and tests empty it again between steps so that each
 * check sees one step alone. Tests that run whole ticks start the memory system before the queue
 * and remove them in the opposite order. Time comes from a clock value written by the test or from
 * the running timer system.
 */
#include <string>
#include <vector>

#include "TrevLib/L_Grafix.h"
#include "TrevLib/L_Input.h"
#include "TrevLib/L_Main.h"
#include "TrevLib/L_Memory.h"
#include "TrevLib/L_Queue.h"
#include "TrevLib/L_Timers.h"
#include "game/screens/UDMENU.h"
#include "game/screens/UDIBAR.h"
#include "game_fixture.h"
#include "platform/files.h"
#include "platform/ini.h"
#include "temp_folder.h"

namespace {

std::vector<std::string> calls;

// Recording hooks in place of module I's.
template <int I>
struct Recorder {
  // The hooks receive nothing that tells which module is being called, so the index is a template
  // argument and each module gets its own set of static functions.
  static void Init() { calls.push_back(std::string(game_modules[I].name) + " init"); }
  static void Shutdown() { calls.push_back(std::string(game_modules[I].name) + " shutdown"); }
  static void Advance(std::uint32_t n) {
    calls.push_back(std::string(game_modules[I].name) + " advance " + std::to_string(n));
  }
  static void Update() { calls.push_back(std::string(game_modules[I].name) + " update"); }
  static void Event(const LE_QUEUE_MessageRecord*) { calls.push_back(std::string(game_modules[I].name) + " event"); }
  static void Install() {
    GAME_ModuleHooks& h = game_modules[I];
    h.init = Init;
    h.shutdown = Shutdown;
    // A module without this hook keeps it null, so the log still shows which modules take part in
    // advancing: four of the nine.
    if (h.advance) h.advance = Advance;
    h.update = Update;
    if (h.event) h.event = Event;
  }
};

class Shell : public GameCore {
 protected:
  void SetUp() override {
    GameCore::SetUp();
    saved_home_ = plat::HomeFolder();
    plat::SetHomeFolder(home_.path());  // the settings file goes there
    // The count becomes the indices 0 to GAME_MODULE_COUNT - 1 at compile time, and the fold in
    // Install sets up one Recorder for each.
    Install(std::make_integer_sequence<int, GAME_MODULE_COUNT>{});
    rule_action_handlers[ACTION_TICK] = nullptr;  // the routed events may make a tick action
    // The log is a global that outlives a test, so entries from an earlier one must go.
    calls.clear();
  }
  template <int... I>
  static void Install(std::integer_sequence<int, I...>) {
    (Recorder<I>::Install(), ...);
  }
  // Builds entries in the recorders' format, name, space, hook: "init" with "scene" gives "scene
  // init". The two formats must change together.
  static std::vector<std::string> Expected(const char* what, const std::vector<std::string>& modules) {
    std::vector<std::string> out;
    for (const std::string& m : modules) out.push_back(m + " " + what);
    return out;
  }
  // The order the shell calls the modules in.
  static std::vector<std::string> Names() {
    return {"auction screen", "board view",      "control bar",  "in-game menu", "scene",
            "front end",      "sound scheduler", "status panel", "trade screen"};
  }
  void TearDown() override {
    plat::SetHomeFolder(saved_home_);
    GameCore::TearDown();
  }
  // Constructed with the fixture, so it takes the table before SetUp overwrites the hooks.
  Restore<decltype(game_modules)> modules_{game_modules};
  TempFolder home_;
  std::string saved_home_;
};

TEST_F(Shell, HooksRunInTheirOrderAndShutDownInInitOrder) {
  option_effects = 0;
  ASSERT_EQ(GAME_InitModules(), 1);
  EXPECT_EQ(calls, Expected("init", Names()));
  EXPECT_EQ(option_effects, 1);
  // A first start measures and writes the render settings.
  EXPECT_EQ(plat::GetProfileString("Estatory.ini", "General", "Use3DBoard", "missing"), "0");
  // "missing" is the fallback, so reading "0" shows that the key was really written.
  EXPECT_EQ(plat::GetProfileString("Estatory.ini", "Sound", "TuneNumber", "missing"), "0");

  calls.clear();
  GAME_AdvanceModules(5);
  // All advances come before the first update, so the log holds four advance entries and then nine
  // updates, not pairs for each module.
  std::vector<std::string> expected = {"board view advance 5", "control bar advance 5", "scene advance 5",
                                       "sound scheduler advance 5"};
  for (const std::string& u : Expected("update", Names())) expected.push_back(u);
  EXPECT_EQ(calls, expected);

  calls.clear();
  LE_QUEUE_MessageRecord click;
  click.type = UIMSG_LEFT_BUTTON_DOWN;
  GAME_RouteEvent(&click);
  std::vector<std::string> routed = Names();
  routed.erase(routed.begin() + 6);  // the sound scheduler takes no events
  EXPECT_EQ(calls, Expected("event", routed));

  calls.clear();
  GAME_ShutdownModules();
  std::vector<std::string> shutdowns;
  for (const std::string& c : calls)
    if (c.ends_with(" shutdown")) shutdowns.push_back(c);
  EXPECT_EQ(shutdowns, Expected("shutdown", Names()));
  // The filter above would hide a different call made after the last shutdown, so the end of the
  // unfiltered log is checked as well.
  EXPECT_TRUE(calls.back().ends_with("trade screen shutdown"));
}

TEST_F(Shell, TickAdvancesOnlyWhenTheClockMoved) {
  LI_MEMORY_InitSystem();
  LI_QUEUE_InitSystem();
  main_app_active = 1;
  // The timer system is not started in this test, so the clock stands still between the writes
  // made here.
  timers_clock = 1000;
  GAME_Tick();  // takes the clock
  calls.clear();
  GAME_Tick();
  EXPECT_TRUE(calls.empty());
  timers_clock = 1003;
  GAME_Tick();
  ASSERT_FALSE(calls.empty());
  // The board view is the first module with an advance hook, and its count is the clock's movement
  // since the last tick taken, 1003 - 1000 = 3.
  EXPECT_EQ(calls[0], "board view advance 3");
  EXPECT_EQ(last_engine_tick, 1003u);
  LI_QUEUE_RemoveSystem();
  LI_MEMORY_RemoveSystem();
}

// A pass that finds the clock unmoved waits for the next tick and advances to
// it in the same pass: the clock's frame that follows then draws the tick
// once, not once for the clock and again for the modules' commands.
TEST_F(Shell, ATickThatWaitsForTheClockAdvancesToTheTickItWaitedFor) {
  LI_MEMORY_InitSystem();
  LI_QUEUE_InitSystem();
  LI_TIMERS_InitSystem();
  main_app_active = 1;
  GAME_Tick();  // takes the clock
  // The running timer decides how far the clock moves, so the expected count is worked out from
  // this saved value instead of being fixed.
  const std::uint32_t taken = last_engine_tick;
  calls.clear();
  GAME_Tick();
  EXPECT_GT(last_engine_tick, taken);
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls[0], "board view advance " + std::to_string(last_engine_tick - taken));
  LI_TIMERS_RemoveSystem();
  LI_QUEUE_RemoveSystem();
  LI_MEMORY_RemoveSystem();
}

TEST_F(Shell, AtMost49EngineMessagesPerTick) {
  LI_MEMORY_InitSystem();
  LI_QUEUE_InitSystem();
  main_app_active = 1;
  for (int i = 0; i < 60; ++i) ASSERT_TRUE(LE_QUEUE_PostUIMessage(UIMSG_KEY_CHAR, 0, 0, 0, 0, 0, nullptr, 0));
  calls.clear();
  GAME_Tick();
  // Counting one module's entries gives one per routed message. Of the 60 posted, 49 go out in the
  // first tick and the other 11 stay queued for the second.
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "auction screen event"), 49);
  calls.clear();
  GAME_Tick();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "auction screen event"), 11);
  LI_QUEUE_RemoveSystem();
  LI_MEMORY_RemoveSystem();
}

TEST_F(Shell, QuitEndsTheLoopAfterTheMessageIsRouted) {
  LE_QUEUE_MessageRecord f4;
  f4.type = UIMSG_KEY_DOWN;
  f4.a = LE_KEYBRD_KEY_F1 + 3;
  EXPECT_EQ(GAME_HandleEngineEvent(&f4), 1);  // F4 alone
  quit_requested = 1;
  // Emptied so that the check below can be met only by the second call, not by the first one's
  // routing.
  calls.clear();
  EXPECT_EQ(GAME_HandleEngineEvent(&f4), 0);
  EXPECT_FALSE(calls.empty());
  quit_requested = 0;
}

TEST_F(Shell, ViewsStayInLayoutUnitsWhenTheRenderWidthChanges) {
  Restore<int> width(grafix_render_width, 1024);
  GAME_UpdateModules();
  EXPECT_EQ(views_scaled_width, 1024);
  // Left, top, right and bottom on an 800-unit-wide layout. The third, 200 to 600, is 400 wide and
  // centred.
  const plat::Rect expected[BOARD_VIEW_LAYOUTS] = {
      {0, 0, 800, 450}, {0, 0, 400, 225}, {200, 0, 600, 225}, {0, 0, 1, 1}};
  for (int i = 0; i < BOARD_VIEW_LAYOUTS; ++i) {
    EXPECT_EQ(board_view_rects[i].left, expected[i].left);
    EXPECT_EQ(board_view_rects[i].top, expected[i].top);
    EXPECT_EQ(board_view_rects[i].right, expected[i].right);
    EXPECT_EQ(board_view_rects[i].bottom, expected[i].bottom);
  }
  grafix_render_width = 800;
  GAME_UpdateModules();
  EXPECT_EQ(views_scaled_width, 800);
  // The right edge is 800 at both widths. Had it been rescaled from 1024 to 800, it would now be
  // 625.
  EXPECT_EQ(board_view_rects[0].right, 800);
}

}  // namespace
