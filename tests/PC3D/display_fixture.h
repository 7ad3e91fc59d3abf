// A display started over the windowless backend in a temporary home folder,
// with the boxes and dialogs answered by scripts that record what they saw.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PC3D/PC3D.h"
#include "platform/dialog.h"
#include "platform/files.h"
#include "platform/ini.h"
#include "platform/msgbox.h"
#include "platform/null/null_backend.h"
#include "platform/process.h"
#include "platform/window.h"
#include "temp_folder.h"

// Runs each test against the null windowing backend, with SetUp and TearDown resetting the
// process-wide platform state around it. SetUp points the home folder at a temporary one and makes
// the main window, and Start then initialises the display on that window. The ini helpers read and
// write DirectX.ini in the same folder. TearDown shuts the display down first, then fails the test
// if a surface or heap byte is left.
class DisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::SelectBackend(plat::Backend::Null);
    plat::ResetWindowing();
    plat::SetHomeFolder(temp.path());
    plat::SetDesktopMode(1024, 768, 16);
    SetArguments({});
    // Captures this, so TearDown has to clear the presenter before the fixture is destroyed.
    plat::SetBoxPresenter([this](const plat::BoxRequest& r) {
      boxes.push_back(r.title + ": " + r.text);
      return r.default_id;
    });
    plat::SetDialogPresenter(nullptr);
    ASSERT_TRUE(plat::RegisterWindowClass({"DisplayTest", 0, plat::DefWindowProc, 0}));
    window = plat::CreateMainWindow("DisplayTest", "Estatory", 0, 0, 0, 800, 600);
    ASSERT_NE(window, nullptr);
    // Taken before Start, so the comparison in TearDown covers what the display allocates.
    heap_before = PC3DHeapBytes();
  }
  void TearDown() override {
    PC3DShutDown();
    plat::SetBoxPresenter(nullptr);
    plat::SetDialogPresenter(nullptr);
    // Zero cancels failures a test asked for but didn't use up, which would otherwise hit the next
    // test.
    plat::FailNextSurfaceCreations(0);
    plat::FailNextRestores(0);
    SetArguments({});
    plat::ResetWindowing();
    EXPECT_EQ(plat::LiveSurfaceCount(), 0);
    EXPECT_EQ(PC3DHeapBytes(), heap_before);
  }

  static void SetArguments(std::vector<std::string> args) {
    args.insert(args.begin(), "estatory");
    // Filled after the insert above, which may move the strings these pointers refer to.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    plat::SetCommandLine(static_cast<int>(argv.size()), argv.data());
  }
  int Start(int window_mode = 0) { return PC3DInitialise(window, 800, 600, 16, 1, 0, window_mode); }
  std::string Ini() const { return temp.Read("DirectX.ini"); }
  std::string Setting(const char* key) const {
    return plat::GetProfileString(temp.path() + "DirectX.ini", "Settings", key, "(missing)");
  }
  void WriteSetting(const char* key, const char* value) const {
    plat::WritePrivateProfileString("Settings", key, value, temp.path() + "DirectX.ini");
  }

  TempFolder temp;
  plat::Window window = nullptr;
  std::vector<std::string> boxes;
  std::size_t heap_before = 0;
};
