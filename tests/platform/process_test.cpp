// The process's command line and its stop signals.
#include <gtest/gtest.h>

#include <csignal>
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

TEST(Process, ExitProcessRunsTheExitHandlers) {
  EXPECT_EXIT(
      {
        std::atexit([] { std::fputs("handler ran", stderr); });
        plat::ExitProcess(-2);
      },
      ::testing::ExitedWithCode(254), "handler ran");
}

}  // namespace
