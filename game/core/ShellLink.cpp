/*
 * Forwards calls to the hooks in shell_link, each checked for null first.
 */
#include "game/core/ShellLink.h"

#include "game/core/Net.h"

GAME_ShellHooks shell_link;

void GAME_ShellDeliver(GameMessage* message) {
  if (!message) return;
  if (shell_link.deliver_message) {
    shell_link.deliver_message(message);
  } else {
    // With no hook to take the message, its block has to be freed here or it would leak.
    NET_FreeMessageBlob(message);
  }
}

void GAME_ShellTick(std::uint32_t now_ms) {
  if (shell_link.deliver_tick) shell_link.deliver_tick(now_ms);
}

void GAME_ShellNetworkNotice(int text_number, std::int32_t a, std::int32_t b, std::int32_t c, const char16_t* name) {
  if (shell_link.network_notice) shell_link.network_notice(text_number, a, b, c, name);
}
