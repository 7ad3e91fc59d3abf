// A series of computer-only games in a test folder holding the strategy files,
// with the rules harness's invariants checked after every message.
#pragma once
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ai_fixture.h"
#include "game/ai/AISeries.h"
#include "game/core/AILink.h"
#include "game/core/ShellLink.h"
#include "game/shell/Game.h"
#include "rules_harness.h"

class SeriesTest : public AITest {
 protected:
  void SetUp() override {
    AITest::SetUp();
    AI_InstallLink();
    GAME_InstallShellLink();
    for (const auto& entry : std::filesystem::directory_iterator(std::string(ESTATORY_CONTENT_DIR) + "/ai"))
      std::filesystem::copy_file(entry.path(), folder_.path() + entry.path().filename().string(),
                                 std::filesystem::copy_options::overwrite_existing);
  }
  void TearDown() override {
    ai_link = AI_LinkHooks{};
    shell_link = GAME_ShellHooks{};
    AITest::TearDown();
  }
  std::vector<std::string> ResultLines() {
    std::ifstream in(folder_.path() + "drone.res");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // Plays the series with the harness's invariants checked after every message.
  AISeriesResult PlayChecked(AISeriesOptions options, std::vector<rules_test::InvariantFailure>* failures) {
    std::uint64_t index = 0;
    rules_test::ResetInvariantLedger();
    options.print_summary = false;
    options.on_message = [&](const GameMessage& m) {
      ++index;
      if (m.code >= GAME_FIRST_NOTIFY) rules_test::ObserveForInvariants(m);
      if (failures->size() < 20) rules_test::CheckHostInvariants(index, failures);
    };
    return AI_RunSeries(options);
  }
};
