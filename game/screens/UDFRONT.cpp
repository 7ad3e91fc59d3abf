// The front end shows nothing yet; set-up messages reach the roster and the
// rules receiver as they will through its pages.
#include "game/screens/UDFRONT.h"

#include "game/core/AILink.h"
#include "game/core/GameNotify.h"
#include "game/core/MessageCodes.h"

std::int32_t display_system = 0;
std::int32_t front_board_choice = 0;
std::int32_t front_screen = 0;

namespace {

// The mirror has been set up once since start-up.
bool front_mirror_ready = false;

// The client's part of a new game: nobody of this machine holds a seat and
// the computer players start afresh.
void ResetClient() {
  GAME_ResetRoster();
  GAME_ResetComputerPlayers();
}

}  // namespace

void UDFRONT_Init() {}
void UDFRONT_Shutdown() {}
void UDFRONT_Update() {}
void UDFRONT_HandleEvent(const LE_QUEUE_MessageRecord*) {}

void UDFRONT_SetScreen(int screen) {
  if (screen >= 1 && screen <= UDFRONT_SCREENS) front_screen = screen;
}

void UDFRONT_HandleSetupMessage(const GameMessage* message) {
  if (!message) return;
  switch (message->code) {
    case NOTIFY_SEAT_COUNT:
      if (message->i0 == 0 || !front_mirror_ready) {
        front_mirror_ready = true;
        ResetClient();
      }
      break;
    case NOTIFY_SEAT_INFO:
    case NOTIFY_SEAT_NAME:
    case NOTIFY_SEAT_REMOVED:
      GAME_HandleRosterMessage(message);
      break;
    default:
      break;
  }
}

void UDFRONT_RegisterPlayerRecords() {}
void UDFRONT_RemoveRosterPlayer(int) {}
void UDFRONT_RecordPlayerWin(const char16_t*, std::int32_t, int) {}
