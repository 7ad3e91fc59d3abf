// What the libraries below the shell call of it. The shell stands on every
// game library, so the program installs its entry points here at start-up
// (GAME_InstallShellLink; tests do the same). Until then a delivered message
// only has its block freed and nothing else happens.
//
// State that a lower library shares with one above it lives in the lowest
// library that needs it (the busy count and the presentation options in
// Presentation.h); only calls go through this table.
#pragma once
#include <cstdint>

#include "game/core/GameMessage.h"

struct GAME_ShellHooks {
  // Delivers one message taken from the ring as the pump does; the message's
  // block is freed.
  void (*deliver_message)(GameMessage* message) = nullptr;
  // The once-a-second tick action, made at now_ms of the caller's clock.
  void (*deliver_tick)(std::uint32_t now_ms) = nullptr;
  // A notice of the network transport (a text number, its values and a name).
  void (*network_notice)(int text_number, std::int32_t a, std::int32_t b, std::int32_t c,
                         const char16_t* name) = nullptr;
};
extern GAME_ShellHooks shell_link;

void GAME_ShellDeliver(GameMessage* message);
void GAME_ShellTick(std::uint32_t now_ms);
void GAME_ShellNetworkNotice(int text_number, std::int32_t a, std::int32_t b, std::int32_t c, const char16_t* name);
