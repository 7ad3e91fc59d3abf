#include <gtest/gtest.h>

#include "game/core/GameState.h"
#include "game/core/MemBlock.h"
#include "game/core/MessageCodes.h"
#include "game/core/Net.h"
#include "game/core/ShellLink.h"

namespace {

// Without a shell (the game core alone, or before start-up) what is handed
// to it is dropped: a message's block is freed, not leaked.
TEST(ShellLink, WithoutAShellADeliveredMessageOnlyHasItsBlockFreed) {
  shell_link = GAME_ShellHooks{};
  const std::size_t live = GAME_BlocksLive();
  GameMessage m = GAME_MakeMessage(NOTIFY_CHAT, SEAT_HOST, SEAT_ALL);
  m.blob = GAME_BlockAlloc(16);
  m.blob_size = 16;
  ASSERT_EQ(GAME_BlocksLive(), live + 1);
  GAME_ShellDeliver(&m);
  EXPECT_EQ(GAME_BlocksLive(), live);
  GAME_ShellDeliver(nullptr);
  GAME_ShellTick(1000);
  GAME_ShellNetworkNotice(515, 1, 2, 3, u"host");
  EXPECT_EQ(NET_QueueCount(), 0u);
}

}  // namespace
