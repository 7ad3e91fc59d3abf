/*
 * Turns each game message delivered to this machine into what its screens, sound and log show.
 * GAME_HandleNotification is the way in: it routes the message, lets the game watcher follow it,
 * then places tokens if a loaded game has just become ready for them. Routing updates
 * mirror_game_state first, because the steps after it read names and seats from there. Game events
 * then go to the control bar alone, while other codes pass through a switch to the front end,
 * auction, trade, menu, chat or voice. GAME_NetworkNotice stands apart: it builds a notice locally
 * and shows it without routing it.
 */
#include "game/shell/GameNotify.h"

#include <cstdio>
#include <cstring>

#include "TrevLib/L_Voice.h"
#include "game/core/AILink.h"
#include "game/core/MessageViews.h"
#include "game/shell/Game.h"
#include "game/shell/GameSave.h"
#include "game/shell/GameWatch.h"
#include "game/core/Lang.h"
#include "game/core/MessageCodes.h"
#include "game/core/Net.h"
#include "game/core/Options.h"
#include "game/rules/MessageText.h"
#include "game/rules/Rules.h"
#include "game/scene/UDBOARD.h"
#include "game/scene/UDSCENE.h"
#include "game/scene/UDSOUND.h"
#include "game/screens/UDAUCTION.h"
#include "game/screens/UDCHAT.h"
#include "game/screens/UDFRONT.h"
#include "game/screens/UDIBAR.h"
#include "game/screens/UDMENU.h"
#include "game/screens/UDSTATUS.h"
#include "game/screens/UDTRADE.h"
#include "platform/bytes.h"
#include "platform/files.h"
#include "platform/wstr.h"
#include "platform/log.h"
#include "game/core/Seats.h"

namespace {

constexpr int kHostLineSeatToComputer = 96;
constexpr int kHostLineGameOver = 101;
constexpr int kHostLineMode = 3;

// Runs once the mirror has taken the start message, so the seat count logged is the new game's.
// The scene is reset before the tokens are placed, as a reset afterwards could undo the placing.
void StartNewGameOnScreens() {
  LOG_Info("the game starts with %d players on board %d", static_cast<int>(mirror_game_state.seat_count),
           static_cast<int>(display_board));
  GAME_UpdateVoiceCapture();
  UDFRONT_RegisterPlayerRecords();
  UDBOARD_SetScreenMode(SCREEN_BOARD);
  UDIBAR_EmptyTurnHook(-1);
  ibar_follows_game = 1;
  GAME_ResetClientGame();
  UDCHAT_ResetTargets();
  UDSCENE_Reset();  // nothing of the scene of a game before
  UDSCENE_PlaceTokensForNewGame();
  // Only seat 0 is asked: the flag is 1 when that seat is not played on this machine.
  ibar_player_remote = seat_is_local[0] == 0;
}

void EndGameOnScreens(const GameMessage* m) {
  const auto over = GAME_Read<NotifyGameOver>(*m);
  // A repeated game-over message stops here, so the win is recorded and the host line played once
  // for a running game.
  if (!game_running) return;
  game_running = 0;
  if (GAME_IsSeat(over.winner))
    LOG_Info("the game is over: %s wins", plat::WideToUtf8(mirror_game_state.seats[over.winner].name).c_str());
  else LOG_Info("the game is over: no winner");
  GAME_SelectLocalPlayerInMask(0xFF);
  UDSOUND_PlayHostLine(kHostLineGameOver, kHostLineMode);
  UDIBAR_SetIbarState(IBAR_GAME_OVER, over.winner);
  UDBOARD_SetScreenMode(SCREEN_BOARD);
  const bool seat = GAME_IsSeat(over.winner);
  // Without a winner an empty name and the human kind are passed, so the seats are not indexed
  // with a number that is no seat.
  UDFRONT_RecordPlayerWin(seat ? mirror_game_state.seats[over.winner].name : u"", over.worth,
                          seat ? mirror_game_state.seats[over.winner].kind : std::uint8_t{SEAT_KIND_HUMAN});
}

// Chat and voice reach this machine when they are for everybody or a local seat.
bool ForThisMachine(std::int32_t target) { return target > 5 || (target >= 0 && seat_is_local[target]); }

void AddChatLine(const GameMessage* m) {
  const auto chat = GAME_Read<RelayValues>(*m);
  std::size_t size = 0;
  const std::uint8_t* bytes = GAME_MessageBlobBytes(m, &size);
  char16_t line[UDCHAT_LINE_CHARS];
  std::size_t n = 0;
  // Reads whole little-endian 16-bit units and keeps one place for the closing zero. With 5 bytes,
  // n = 0 and 1 pass (1 < 5, 3 < 5) and n = 2 stops (5 < 5 fails), so the odd last byte is
  // ignored.
  for (; bytes && n + 1 < UDCHAT_LINE_CHARS && 2 * n + 1 < size; ++n) {
    auto c = static_cast<char16_t>(plat::GetLE16(bytes + 2 * n));
    if (!c) break;
    line[n] = c;
  }
  // With no block, or an empty one, the line is an empty string, and the message's phrase still
  // reaches the chat.
  line[n] = 0;
  UDCHAT_AddLine(line, chat.phrase, chat.sender, chat.target);
}

const char* TradeOutcomeWord(std::int32_t outcome) {
  switch (outcome) {
    case TRADE_OUTCOME_ACCEPTED:
      return "accepted";
    case TRADE_OUTCOME_REJECTED:
      return "rejected";
    case TRADE_OUTCOME_COUNTER:
      return "countered";
    default:
      return "ended";
  }
}

// The ranges rest on the numeric order of the message codes: a code added inside one goes to the
// control bar and never reaches the switch in RouteNotification.
bool IsGameEvent(int code) {
  return code == ACTION_LAND || (code >= NOTIFY_PROMPT_END_TURN && code <= NOTIFY_PROMPT_BUY) ||
         (code >= NOTIFY_BUILDING_SHORTAGE && code <= NOTIFY_PROMPT_INCOME_TAX) ||
         (code >= NOTIFY_PROMPT_RAISE_CASH && code <= NOTIFY_PROMPT_PLACE_BUILDING) || code == NOTIFY_RENT_DEAL ||
         code == NOTIFY_PARKING_POT;
}
}  // namespace

void GAME_ResetClientGame() {
  account_history_last_seat = -1;
  account_history_turns = 0;
  account_history_count = 0;
  // Opening for writing empties the file, so no account history of an earlier game remains. A
  // failure to open it is passed over.
  if (std::FILE* f = plat::OpenFile(UDIBAR_ACCOUNT_HISTORY_FILE, "wb")) std::fclose(f);
  bank_card_50_count = 0;
  bank_card_200_count = 0;
  scene_placement_flags[0] = 0;
  scene_placement_flags[1] = 1;
  // Start-up sets this to 0; the reset for a game turns it on.
  music_allowed = 1;
}

namespace {

void RouteNotification(const GameMessage* m) {
  GAME_UpdateMirror(m);
  // The front end sees prompts as well; this does not end the routing, and the message goes on
  // below.
  if (RULE_IsPromptMessage(m->code)) UDFRONT_HandleSetupMessage(m);
  const int code = m->code;
  if (code == NOTIFY_TURN_START) {
    const auto turn = GAME_Read<SeatValues>(*m);
    // The seat is checked before it indexes the mirror, and the level is checked so that the
    // position text is built only when it will be logged.
    if (GAME_IsSeat(turn.seat) && plat::GetLogLevel() == plat::LogLevel::Info) {
      LOG_Info("the turn of %s", plat::WideToUtf8(mirror_game_state.seats[turn.seat].name).c_str());
      LOG_Info("the position at seat %d's turn: %s", turn.seat, GAME_DescribePosition().c_str());
    }
  }
  if (IsGameEvent(code)) {
    // Cleared before the handler runs, so that a value the handler sets is kept.
    offered_deed_sprite = 0;
    UDIBAR_HandleNotification(m);
    return;
  }
  switch (code) {
    case NOTIFY_TEXT: {
      const auto notice = GAME_Read<NotifyText>(*m);
      // Only the sound depends on this text; the three calls after it run for every notice.
      if (notice.text == TEXT_SEAT_TO_COMPUTER) {
        if (notice.value2 == SEAT_HOST) {
          UDSOUND_PlayErrorSound();
        } else {
          UDSOUND_PlayHostLine(kHostLineSeatToComputer, kHostLineMode);
        }
      }
      GAME_HandleRosterMessage(m);
      GAME_ExpandNotice(m);
      UDIBAR_RecordOutcome(m);
      break;
    }
    case NOTIFY_BOARD_SNAPSHOT: {
      // Capture follows whether the game is networked, also when play is taken up from a snapshot
      // and not from a start message.
      GAME_UpdateVoiceCapture();
      BoardSnapshot snapshot;
      GAME_ReadBoardSnapshot(m->text, &snapshot);
      if (snapshot.reason == BOARD_SNAPSHOT_LOADED)
        LOG_Info("a loaded game is in play: %s", GAME_DescribePosition().c_str());
      break;
    }
    case NOTIFY_SEAT_COUNT:
    case NOTIFY_SEAT_INFO:
    case NOTIFY_SEAT_NAME:
    case NOTIFY_RULES:
    case NOTIFY_SEAT_REMOVED:
    case NOTIFY_LOBBY:
      offered_deed_sprite = 0;
      UDFRONT_HandleSetupMessage(m);
      break;
    case NOTIFY_SAVED_GAME:
      // A rules block (NOTIFY_RULES_BLOB) is no saved game and never reaches the save slot.
      // Only the game this machine asked for, into the slot it chose.
      GAME_ReceiveSavedGame(m);
      break;
    case NOTIFY_AUCTION_BID:
    case NOTIFY_AUCTION_STEP:
      offered_deed_sprite = 0;
      UDAUCTION_HandleAuctionMessage(m);
      UDIBAR_RecordOutcome(m);
      break;
    case NOTIFY_TRADE_OPEN:
    case NOTIFY_TRADE_ITEM:
    case NOTIFY_TRADE_EDITOR:
    case NOTIFY_TRADE_REVIEW:
      offered_deed_sprite = 0;
      UDTRADE_HandleTradeMessage(m);
      break;
    case NOTIFY_TRADE_CLOSED:
      LOG_Info("the trade closes: %s", TradeOutcomeWord(GAME_Read<NotifyTradeClosed>(*m).outcome));
      LOG_Info("the position: %s", GAME_DescribePosition().c_str());
      offered_deed_sprite = 0;
      UDTRADE_HandleTradeMessage(m);
      break;
    case NOTIFY_ACTION_RESULT: {
      const auto notice = GAME_Read<NotifyActionResult>(*m);
      UDIBAR_HandleActionResult(m);
      UDMENU_HandleActionResult(notice.action, notice.accepted, notice.seat);
      if (notice.action == ACTION_RESET_GAME || notice.action == ACTION_OPEN_TRADE) UDTRADE_HandleTradeMessage(m);
      if (notice.action == ACTION_START_GAME && notice.accepted != 0) UDFRONT_HandleSetupMessage(m);
      // A refused save brings no game to store, so the seat's request is dropped.
      if (notice.action == ACTION_SAVE_GAME && notice.accepted == 0)
        GAME_ForgetSaveRequest(static_cast<std::uint8_t>(notice.seat));
      break;
    }
    case NOTIFY_VOICE: {
      const auto notice = GAME_Read<RelayValues>(*m);
      // A target of 2 is played only where seat 2 is local, 7 on every machine and -1 on none.
      if (ForThisMachine(notice.target)) GAME_PlayVoiceData(m);
      break;
    }
    case NOTIFY_CHAT: {
      const auto notice = GAME_Read<RelayValues>(*m);
      if (ForThisMachine(notice.target)) AddChatLine(m);
      break;
    }
    case NOTIFY_GAME_OVER:
      EndGameOnScreens(m);
      break;
    case NOTIFY_GAME_STARTED:
      StartNewGameOnScreens();
      break;
    case NOTIFY_ACK_REQUEST: {
      const auto notice = GAME_Read<NotifyAckRequest>(*m);
      // A bid's request is handed to the auction screen; other notices are acknowledged here at
      // once.
      if (notice.code == NOTIFY_AUCTION_BID) {
        UDAUCTION_SetAckRequest(m);
      } else {
        GAME_AcknowledgeNotice(m);
      }
      break;
    }
    // Codes without a case have still updated the mirror, and the game watcher still gets them.
    default:
      break;
  }
}

}  // namespace

void GAME_HandleNotification(const GameMessage* m) {
  if (!m) return;
  // Read before routing, which can clear it. Tokens are placed only when this very message takes
  // it from set to clear.
  const bool loaded_game_waits = tokens_need_placing != 0;
  RouteNotification(m);
  GAME_WatchFollow(m);
  // The first turn of a loaded game: the control bar took its player (the
  // seat left to the slot shuffle); every other seat's token goes into a slot.
  if (loaded_game_waits && !tokens_need_placing) UDSCENE_PlaceTokensAfterLoad(slot_shuffle_player);
}

// The host names the talking machine in i3 from the address its transport
// received the voice from; the block is read whole, whatever its size.
void GAME_PlayVoiceData(const GameMessage* m) {
  const auto voice = GAME_Read<RelayValues>(*m);
  std::size_t size = 0;
  const std::uint8_t* bytes = GAME_MessageBlobBytes(m, &size);
  // The upper bound keeps the cast to 32 bits below from cutting the size short.
  if (!bytes || size == 0 || size > UINT32_MAX) return;
  LE_VOICE_ReceivePacket(bytes, static_cast<std::uint32_t>(size), voice.sender_net_id);
}

void GAME_NetworkNotice(int text_number, std::int32_t a, std::int32_t b, std::int32_t c, const char16_t* name) {
  GameMessage m = GAME_Make(SEAT_HOST, SEAT_ALL,
                            NotifyText{.text = text_number, .value1 = a, .value2 = b, .value3 = c});
  GAME_SetMessageText(&m, name);
  // One buffer serves all calls: each notice overwrites the last, so calls must not overlap.
  static char16_t text[GAME_EXPANDED_TEXT_CHARS];
  GAME_ExpandMessageText(&m, text);
  UDCHAT_AddLine(text, 0, SEAT_HOST, SEAT_ALL);
  // The front end shows no chat window outside a network game: said there too.
  UDFRONT_ShowNotice(text);
}

// The rules engine's notices are expanded where they are shown (the screens'
// message areas); the router has nothing to show them in.
void GAME_ExpandNotice(const GameMessage*) {}
