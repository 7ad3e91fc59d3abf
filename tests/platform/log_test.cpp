/*
 * Captures what the logger writes to stderr and compares it whole, so the name in front, the text
 * and the closing newline are all pinned. The level and the name are shared by the whole process,
 * which is why a test that changes them puts them back.
 */
#include "platform/log.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Logged(plat::LogLevel level, const char* text) {
  testing::internal::CaptureStderr();
  plat::Log(level, "%s", text);
  return testing::internal::GetCapturedStderr();
}

// Each line carries the program's name, once; a level below the log's is dropped.
TEST(Log, OneLineWithTheProgramsNameAtTheLevelsKept) {
  const plat::LogLevel was = plat::GetLogLevel();
  EXPECT_EQ(Logged(plat::LogLevel::Info, "hosting on 1.2.3.4"), "estatory: hosting on 1.2.3.4\n");
  plat::SetLogLevel(plat::LogLevel::Warning);
  EXPECT_EQ(Logged(plat::LogLevel::Info, "said"), "");
  EXPECT_EQ(Logged(plat::LogLevel::Warning, "kept"), "estatory: kept\n");
  EXPECT_EQ(Logged(plat::LogLevel::Error, "kept"), "estatory: kept\n");
  plat::SetLogLevel(was);
  plat::SetLogName("estatory_databuild");
  EXPECT_EQ(Logged(plat::LogLevel::Error, "no pack 9"), "estatory_databuild: no pack 9\n");
  plat::SetLogName("estatory");
}

TEST(Log, LongTextIsNotCut) {
  // Longer than a line buffer of 4096 bytes, so a formatter that cut at such a size would fail
  // here.
  const std::string text(5000, 'x');
  EXPECT_EQ(Logged(plat::LogLevel::Error, text.c_str()), "estatory: " + text + "\n");
}

}  // namespace
