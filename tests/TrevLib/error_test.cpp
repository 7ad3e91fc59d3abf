// The error box: what is shown, the four answers, the ignored call sites,
// and the process's end on a fatal message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TrevLib/L_Error.h"
#include "TrevLib/L_Timers.h"
#include "platform/msgbox.h"
#include "platform/window.h"

namespace {

// Replaces the real message box with a recording presenter, so each test picks the user's button
// through `answer` and then inspects `shown`. The ring of ignored call sites is state that
// outlives a test, so SetUp empties it before the presenter goes in. Tests of messages that return
// check the result and the number of boxes, while the death tests run a fatal message in a child
// process and check its exit status.
class ErrorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::SelectBackend(plat::Backend::Null);
    for (auto& s : error_ignore_ring) s = LE_ERROR_CallSite{};
    error_ignore_next = 0;
    shown.clear();
    plat::SetBoxPresenter([this](const plat::BoxRequest& r) {
      shown.push_back(r);
      // Sampled while the box is up, because the depth is back at 0 once the message call returns.
      depth_inside = error_box_depth;
      return answer;
    });
  }
  // The presenter holds a pointer to this fixture, so it must be gone before the fixture is
  // destroyed.
  void TearDown() override { plat::SetBoxPresenter(nullptr); }

  int answer = LE_ERROR_ID_CONTINUE;
  int depth_inside = 0;
  std::vector<plat::BoxRequest> shown;
};

TEST_F(ErrorTest, TheBoxOffersFourChoicesWithContinueAsDefault) {
  LE_ERROR_Message("Something failed.", 3, 0);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].title, "Library Code Debug Message");
  EXPECT_EQ(shown[0].text, "Something failed.");
  ASSERT_EQ(shown[0].buttons.size(), 4u);
  EXPECT_EQ(shown[0].buttons[0].id, LE_ERROR_ID_ABORT);
  EXPECT_EQ(shown[0].buttons[0].text, "&Abort\nExit the program right now!");
  EXPECT_EQ(shown[0].buttons[1].text, "&Debug\nTrigger a breakpoint.");
  EXPECT_EQ(shown[0].buttons[2].text, "&Continue\nMessage can appear again.");
  EXPECT_EQ(shown[0].buttons[3].text, "&Ignore\nDon't Display this error again.");
  EXPECT_EQ(shown[0].default_id, LE_ERROR_ID_CONTINUE);
  EXPECT_EQ(depth_inside, 1);
  EXPECT_EQ(error_box_depth, 0);
}

TEST_F(ErrorTest, AnswersThatReturn) {
  struct Case {
    int level, answer, expected_result;
    std::size_t expected_shown;
  };
  const Case cases[] = {
      {2, LE_ERROR_ID_CONTINUE, 0, 0},  // below level 3: nothing shown
      {3, LE_ERROR_ID_CONTINUE, LE_ERROR_ID_CONTINUE, 1},
      {3, LE_ERROR_ID_DEBUG, LE_ERROR_ID_DEBUG, 1},
      {3, LE_ERROR_ID_IGNORE, LE_ERROR_ID_IGNORE, 1},
  };
  for (const auto& c : cases) {
    shown.clear();
    answer = c.answer;
    // A fresh call site per case.
    LE_ERROR_CallSite site{"case", static_cast<std::uint32_t>(c.answer * 10 + c.level)};
    // For level 2 the result is 0 even though `answer` is Continue, because the presenter is never
    // asked.
    EXPECT_EQ(LI_ERROR_MessageFromCaller("m", c.level, 0, site), c.expected_result);
    EXPECT_EQ(shown.size(), c.expected_shown);
  }
}

TEST_F(ErrorTest, IgnoreSilencesItsCallSiteOnlyAndTheRingHoldsTen) {
  answer = LE_ERROR_ID_IGNORE;
  auto site = [](int n) { return LE_ERROR_CallSite{"here", static_cast<std::uint32_t>(n)}; };
  LI_ERROR_MessageFromCaller("m", 3, 0, site(1));
  answer = LE_ERROR_ID_CONTINUE;
  // The stored answer is now Continue, so a box shown here by mistake would raise the count to 2.
  LI_ERROR_MessageFromCaller("m", 3, 0, site(1));
  EXPECT_EQ(shown.size(), 1u);
  LI_ERROR_MessageFromCaller("m", 3, 0, site(2));
  EXPECT_EQ(shown.size(), 2u);

  // Ten more ignored sites push the first one out.
  answer = LE_ERROR_ID_IGNORE;
  // Sites 100 to 109 fill all ten places, so site 1 is no longer remembered.
  for (int n = 100; n < 110; ++n) LI_ERROR_MessageFromCaller("m", 3, 0, site(n));
  shown.clear();
  answer = LE_ERROR_ID_CONTINUE;
  // Answered with Continue, so site 1 is shown without being stored again. Storing it would push
  // out one of the ten sites that the next loop expects to be silent.
  LI_ERROR_MessageFromCaller("m", 3, 0, site(1));
  EXPECT_EQ(shown.size(), 1u);
  for (int n = 100; n < 110; ++n) LI_ERROR_MessageFromCaller("m", 3, 0, site(n));
  EXPECT_EQ(shown.size(), 1u);
}

TEST_F(ErrorTest, TwoCallsOnOneLineOfTheCallerShareTheirSite) {
  answer = LE_ERROR_ID_IGNORE;
  // The call site comes from the source line, so all three passes share one. The first pass shows
  // the box and ignores it, and the other two stay silent.
  for (int i = 0; i < 3; ++i) LE_ERROR_Message("again", 3, 0);
  EXPECT_EQ(shown.size(), 1u);
}

using ErrorDeathTest = ErrorTest;

// An exit code of -2 is seen by the parent as 254, since only the low eight bits are kept.
TEST_F(ErrorDeathTest, FatalMessagesEndTheProcessWithMinusTwo) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    int level, answer;
  };
  // Level 2 shows no box but still ends the process when the fatal argument is 1, and no answer
  // can prevent that.
  const Case cases[] = {{2, LE_ERROR_ID_CONTINUE},
                        {3, LE_ERROR_ID_CONTINUE},
                        {3, LE_ERROR_ID_DEBUG},
                        {3, LE_ERROR_ID_IGNORE},
                        {3, LE_ERROR_ID_ABORT}};
  for (const auto& c : cases) {
    answer = c.answer;
    EXPECT_EXIT(LE_ERROR_Message("fatal", c.level, 1), ::testing::ExitedWithCode(254), "")
        << c.level << " " << c.answer;
  }
  // Abort ends the process even when the fatal argument is 0.
  answer = LE_ERROR_ID_ABORT;
  EXPECT_EXIT(LE_ERROR_Message("abort", 3, 0), ::testing::ExitedWithCode(254), "");
}

// The timer thread is stopped on the way out: the process ends with its
// exit code rather than being torn down with a running thread.
TEST_F(ErrorDeathTest, FatalMessageWithTheClockRunningEndsCleanly) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The whole block runs in the child process. Waiting two ticks proves the clock is running
  // before the fatal call.
  EXPECT_EXIT(
      {
        LI_TIMERS_InitSystem();
        LE_TIMERS_WaitTicks(2);
        LE_ERROR_Fatal("LI_TEST: fatal with the clock running.");
      },
      ::testing::ExitedWithCode(254), "");
}

}  // namespace
