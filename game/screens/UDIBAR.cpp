// The control bar shows nothing yet; it keeps the state it is asked for and
// has the host and the tokens speak at the game's events.
#include "game/screens/UDIBAR.h"

#include "game/core/GameState.h"
#include "game/core/MessageCodes.h"
#include "game/scene/UDSCENE.h"
#include "game/scene/UDSOUND.h"

std::int32_t offered_deed_sprite = 0;
std::int32_t ibar_follows_game = 0;
std::int32_t game_running = 0;
std::int32_t tokens_need_placing = 0;
std::int32_t ibar_requested_state = 0;
std::int32_t ibar_requested_player = 0;
std::int32_t ibar_player_remote = 0;
std::int32_t quit_pending = 0;
std::int32_t account_history_turns = 0;
std::int32_t account_history_last_seat = -1;
std::uint16_t account_history_count = 0;

void UDIBAR_Init() {}
void UDIBAR_Shutdown() {}
void UDIBAR_Advance(std::uint32_t) {}
void UDIBAR_Update() {}
void UDIBAR_HandleEvent(const LE_QUEUE_MessageRecord*) {}
void UDIBAR_HandleNotification(const GameMessage* m) {
  if (!m) return;
  switch (m->code) {
    case NOTIFY_TURN_START:
      UDSOUND_SayTurnStart(m->i0);
      UDSCENE_StartSlotShuffle();
      break;
    case NOTIFY_MOVE_FORWARD:
    case NOTIFY_MOVE_BACK:
    case NOTIFY_MOVE_DIRECT:
      UDSCENE_BuildMoveAnimation(m->i2, m->code, m->i1, m->i0);
      if (m->i0 == SQUARE_JAIL) UDSOUND_SayGoToJail();
      break;
    case NOTIFY_LOT_MORTGAGE:
      if (m->i0 >= 0 && m->i0 < GAME_SQUARES)
        UDSOUND_PlayPropertyEvent(mirror_game_state.lots[m->i0].owner, m->i0, m->i1 ? 2 : 3);
      break;
    case NOTIFY_PROMPT_BUY:
      UDSOUND_SayBuyOffer(m->i0);
      break;
    default:
      break;
  }
}

void UDIBAR_HandleActionResult(const GameMessage* m) {
  if (!m || !m->i1) return;
  const int seat = m->i2;
  if (m->i0 == ACTION_DRAW_CARD) {
    card_just_drawn = 1;
  } else if (m->i0 == ACTION_BUY && seat >= 0 && seat < GAME_MAX_SEATS) {
    const int square = mirror_game_state.seats[seat].square;
    if (m->i3) UDSOUND_SayLotBought(square, seat);
    else UDSOUND_SayLotDeclined(square, seat);
  }
}

void UDIBAR_SetIbarState(int state, int player) {
  if (state < 0 || state >= IBAR_STATES) return;
  ibar_requested_state = state;
  ibar_requested_player = player;
}

void UDIBAR_EmptyTurnHook(int) {}
