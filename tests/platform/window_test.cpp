// The window layer's message queue with the windowless backend.
#include <gtest/gtest.h>

#include <csignal>
#include <thread>
#include <vector>

#include "platform/null/null_backend.h"
#include "platform/process.h"
#include "platform/window.h"

namespace {

std::vector<plat::Msg> delivered;

plat::LResult Recorder(plat::Window w, std::uint32_t m, plat::WParam wp, plat::LParam lp) {
  delivered.push_back(plat::Msg{w, m, wp, lp});
  return plat::DefWindowProc(w, m, wp, lp);
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::SelectBackend(plat::Backend::Null);
    plat::ResetWindowing();
    ASSERT_TRUE(plat::RegisterWindowClass({"Test", 0, Recorder, 0}));
    window = plat::CreateMainWindow("Test", "Estatory", 0, 0, 0, 800, 600);
    ASSERT_NE(window, nullptr);
    delivered.clear();
  }
  void TearDown() override { plat::ResetWindowing(); }

  // Dispatches everything waiting; returns the codes delivered.
  std::vector<std::uint32_t> Drain() {
    std::vector<std::uint32_t> codes;
    plat::Msg m;
    while (plat::PeekMessage(m, true)) {
      codes.push_back(m.message);
      plat::TranslateMessage(m);
      plat::DispatchMessage(m);
    }
    return codes;
  }

  plat::Window window = nullptr;
};

TEST_F(WindowTest, ShowingActivatesAtOnceAndPaintsAfterPostedMessages) {
  plat::ShowWindow(window, plat::SW_SHOWNORMAL);
  // The activation is sent: the procedure has it before ShowWindow returns.
  ASSERT_EQ(delivered.size(), 1u);
  EXPECT_EQ(delivered[0].message, plat::WM_ACTIVATEAPP);
  EXPECT_EQ(delivered[0].wParam, 1u);
  plat::ShowWindow(window, plat::SW_SHOWNORMAL);  // already active: nothing more
  EXPECT_EQ(delivered.size(), 1u);
  plat::PostMessage(window, plat::WM_USER + 1, 2, 3);
  auto codes = Drain();
  std::vector<std::uint32_t> expected = {plat::WM_USER + 1, plat::WM_PAINT};
  EXPECT_EQ(codes, expected);
  // Painted once: nothing more until the window is invalidated again.
  EXPECT_TRUE(Drain().empty());
  plat::InvalidateWindow(window);
  EXPECT_EQ(Drain(), std::vector<std::uint32_t>{plat::WM_PAINT});
  int w = 0, h = 0;
  plat::WindowSize(window, w, h);
  EXPECT_EQ(w, 800);
  EXPECT_EQ(h, 600);
  EXPECT_EQ(plat::WindowTitle(window), "Estatory");
}

// A press in a window that has lost the focus comes after its activation,
// whichever button, even when the focus itself is reported after the press;
// a press in an active window and the late focus add nothing.
TEST_F(WindowTest, APressInAnInactiveWindowComesAfterItsActivation) {
  plat::ShowWindow(window, plat::SW_SHOWNORMAL);
  Drain();
  for (std::uint32_t press : {plat::WM_LBUTTONDOWN, plat::WM_RBUTTONDOWN, plat::WM_MBUTTONDOWN}) {
    plat::NullBackendQueueEvent(plat::WM_ACTIVATEAPP, 0, 0);
    plat::NullBackendQueueEvent(press, 0, plat::MakeLParam(400, 470));
    plat::NullBackendQueueEvent(plat::WM_ACTIVATEAPP, 1, 0);
    plat::NullBackendQueueEvent(press, 0, plat::MakeLParam(400, 470));
    const std::vector<std::uint32_t> expected = {plat::WM_ACTIVATEAPP, plat::WM_ACTIVATEAPP, press, press};
    EXPECT_EQ(Drain(), expected) << press;
  }
  plat::NullBackendQueueEvent(plat::WM_ACTIVATEAPP, 0, 0);
  plat::NullBackendQueueEvent(plat::WM_MOUSEMOVE, 0, plat::MakeLParam(400, 470));
  plat::NullBackendQueueEvent(plat::WM_LBUTTONUP, 0, plat::MakeLParam(400, 470));
  const std::vector<std::uint32_t> expected = {plat::WM_ACTIVATEAPP, plat::WM_MOUSEMOVE, plat::WM_LBUTTONUP};
  EXPECT_EQ(Drain(), expected) << "only a press activates";
}

// A size the backend reports (a window manager's, say) becomes the client
// area's size, which the window procedure reads when WM_SIZE arrives.
TEST_F(WindowTest, ReportedSizeBecomesTheClientArea) {
  plat::NullBackendQueueEvent(plat::WM_SIZE, 0, plat::MakeLParam(1024, 768));
  EXPECT_EQ(Drain(), std::vector<std::uint32_t>{plat::WM_SIZE});
  plat::Rect r;
  ASSERT_TRUE(plat::GetClientRect(window, r));
  EXPECT_EQ(r.right - r.left, 1024);
  EXPECT_EQ(r.bottom - r.top, 768);
  int w = 0, h = 0;
  plat::WindowSize(window, w, h);
  EXPECT_EQ(w, 1024);
  EXPECT_EQ(h, 768);
}

TEST_F(WindowTest, CloseDestroysAndQuitEndsTheBlockingLoop) {
  plat::PostMessage(window, plat::WM_SYSCOMMAND, plat::SC_CLOSE, 0);
  plat::Msg m;
  ASSERT_EQ(plat::GetMessage(m), 1);
  plat::DispatchMessage(m);  // default: close, then destroy
  EXPECT_FALSE(plat::IsWindow(window));
  EXPECT_FALSE(plat::PostMessage(window, plat::WM_USER, 0, 0));
  plat::PostQuitMessage(-2);
  EXPECT_EQ(plat::GetMessage(m), 0);
  EXPECT_EQ(m.message, plat::WM_QUIT);
  EXPECT_EQ(static_cast<std::int16_t>(m.wParam & 0xFFFF), -2);
}

TEST_F(WindowTest, AltF4AsksToCloseAndAltAloneAsksForTheMenu) {
  plat::SendMessage(window, plat::WM_SYSKEYDOWN, 0x73, 1 << 29);
  plat::SendMessage(window, plat::WM_SYSKEYUP, 0x12, 0);
  Drain();
  bool close = false, menu = false;
  for (const auto& d : delivered) {
    close |= d.message == plat::WM_SYSCOMMAND && d.wParam == plat::SC_CLOSE;
    menu |= d.message == plat::WM_SYSCOMMAND && d.wParam == plat::SC_KEYMENU;
  }
  EXPECT_TRUE(close);
  EXPECT_TRUE(menu);
}

TEST_F(WindowTest, EditingKeysAlsoArriveAsCharacters) {
  plat::PostMessage(window, plat::WM_KEYDOWN, 0x0D, 1);
  plat::PostMessage(window, plat::WM_KEYDOWN, 0x41, 1);
  auto codes = Drain();
  std::vector<std::uint32_t> expected = {plat::WM_KEYDOWN, plat::WM_KEYDOWN, plat::WM_CHAR};
  EXPECT_EQ(codes, expected);
}

TEST_F(WindowTest, FlushDropsInputAndKeepsTheRest) {
  plat::PostMessage(window, plat::WM_KEYDOWN, 0x41, 1);
  plat::PostMessage(window, plat::WM_USER, 0, 0);
  plat::PostMessage(window, plat::WM_LBUTTONDOWN, 0, 0);
  plat::PostMessage(window, plat::WM_CHAR, 'a', 0);
  plat::PostMessage(window, plat::WM_ACTIVATEAPP, 1, 0);
  plat::FlushInputMessages();
  std::vector<std::uint32_t> expected = {plat::WM_USER, plat::WM_CHAR, plat::WM_ACTIVATEAPP};
  EXPECT_EQ(Drain(), expected);
}

TEST_F(WindowTest, PostsFromAnotherThreadWakeTheBlockingLoop) {
  std::thread poster([this] { plat::PostMessage(window, plat::WM_USER + 7, 0, 0); });
  plat::Msg m;
  ASSERT_EQ(plat::GetMessage(m), 1);
  EXPECT_EQ(m.message, plat::WM_USER + 7);
  poster.join();
}

// A stop signal becomes one close request for the window.
TEST_F(WindowTest, StopSignalBecomesOneCloseRequest) {
  plat::InstallStopSignals();
  std::raise(SIGTERM);
  auto codes = Drain();
  ASSERT_EQ(codes.size(), 1u);
  EXPECT_EQ(codes[0], plat::WM_SYSCOMMAND);
  EXPECT_FALSE(plat::IsWindow(window));
}

}  // namespace
