// Start-up steps that cannot get what they need end the program and say
// which step failed, instead of carrying on with a half-made module.
#include <gtest/gtest.h>

#include "TrevLib/L_Memory.h"
#include "TrevLib/L_Queue.h"
#include "TrevLib/L_Seqncr.h"
#include "platform/msgbox.h"
#include "platform/process.h"
#include "platform/window.h"

namespace {

TEST(StartupDeathTest, AStepWithoutMemoryEndsTheProgramWithItsName) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    void (*init)();
    const char* message;
  };
  const Case cases[] = {
      {LI_QUEUE_InitSystem, "LI_QUEUE_InitSystem: Unable to create the system message queue"},
      {LI_SEQNCR_InitSystem, "LI_SEQNCR_InitSystem: Unable to create the command queue"},
  };
  for (const Case& c : cases) {
    EXPECT_EXIT(
        {
          plat::SelectBackend(plat::Backend::Null);
          plat::SetBoxPresenter(nullptr);  // boxes go to stderr
          LI_MEMORY_InitSystem();
          memory_misc_pool = LI_MEMORY_CreatePool(0, 16);  // too small for any queue
          c.init();
          plat::ExitProcess(0);
        },
        ::testing::ExitedWithCode(254), c.message);
  }
}

}  // namespace
