// The process's command line, its stop signals and the programs it talks to.
#include <gtest/gtest.h>

#include <csignal>
#include <thread>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/process.h"

namespace {

TEST(Process, CommandLineIsBuiltAsWindowsPassesIt) {
  struct Case {
    std::vector<std::string> args;
    std::u16string expected;
  };
  const Case cases[] = {
      {{"estatory"}, u"estatory"},
      {{"estatory", "-winsock", "-server"}, u"estatory -winsock -server"},
      {{"/opt/my games/estatory", "-playername", "Ann Lee"}, u"\"/opt/my games/estatory\" -playername \"Ann Lee\""},
      {{"estatory", ""}, u"estatory \"\""},
      {{"estatory", "say \"hi\""}, u"estatory \"say \\\"hi\\\"\""},
      {{"estatory", "Zo\xC3\xAB"}, u"estatory Zo\u00EB"},
  };
  for (const Case& c : cases) {
    std::vector<char*> argv;
    for (const std::string& a : c.args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    plat::SetCommandLine(static_cast<int>(c.args.size()), argv.data());
    EXPECT_EQ(plat::GetCommandLineW(), c.expected);
  }
}

TEST(Process, StopSignalsSetTheFlag) {
  plat::InstallStopSignals();
  for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
    plat::ClearStopRequest();
    EXPECT_FALSE(plat::StopRequested());
    std::raise(signal_number);
    EXPECT_TRUE(plat::StopRequested()) << signal_number;
  }
  plat::ClearStopRequest();
}

// A stop that nothing takes up (a program busy in a step that never looks)
// still ends the process, with the stop's exit code, and says so.
TEST(ProcessDeathTest, AStopNobodyTakesUpEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        plat::InstallStopSignals();
        plat::SetStopExitCode(3);
        std::raise(SIGTERM);
        for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
      },
      ::testing::ExitedWithCode(3), "stop signal was not taken up");
}

TEST(Process, ExitProcessRunsTheExitHandlers) {
  EXPECT_EXIT(
      {
        std::atexit([] { std::fputs("handler ran", stderr); });
        plat::ExitProcess(-2);
      },
      ::testing::ExitedWithCode(254), "handler ran");
}

TEST(Process, AChildProgramAnswersAMessageAtATimeAndEnds) {
  // cat answers each message as it comes: a reply is read before the next
  // is written, as the speech workers are talked to.
  plat::ChildProgram cat;
  ASSERT_TRUE(cat.Start({"cat"}));
  for (const std::string& message : std::vector<std::string>{"one\n", std::string(60000, 'x'), "three"}) {
    ASSERT_TRUE(cat.Write(message.data(), message.size()));
    std::string reply(message.size(), '\0');
    ASSERT_TRUE(cat.Read(reply.data(), reply.size()));
    EXPECT_EQ(reply, message);
  }
  EXPECT_EQ(cat.Finish(), 0);
  EXPECT_EQ(cat.Finish(), -1) << "no longer running";

  // A program that ends early: the read past its output fails, its exit
  // code tells.
  plat::ChildProgram head;
  ASSERT_TRUE(head.Start({"sh", "-c", "head -c 2; exit 3"}));
  ASSERT_TRUE(head.Write("abcde", 5));
  char two[3] = {};
  ASSERT_TRUE(head.Read(two, 2));
  EXPECT_STREQ(two, "ab");
  EXPECT_FALSE(head.Read(two, 1));
  EXPECT_EQ(head.Finish(), 3);

  plat::ChildProgram none;
  EXPECT_FALSE(none.Start({"/no/such/program"}));
  EXPECT_FALSE(none.Write("a", 1));
  EXPECT_EQ(none.Finish(), -1);
}

}  // namespace
