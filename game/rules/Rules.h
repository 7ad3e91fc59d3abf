// The host's rules engine: its one entry point, the refusals every handler
// shares, the handlers of the action codes and the notification texts.
#pragma once
#include <cstdint>

#include "game/core/GameMessage.h"
#include "game/core/GameState.h"
#include "game/core/MessageCodes.h"

using RULE_ActionHandler = void (*)(const GameMessage* message);

// The handler of each action code (index 1-50); null: the dispatcher itself.
extern RULE_ActionHandler rule_action_handlers[GAME_LAST_ACTION + 1];

// Checks the sender of a message, stamps the seat's activity and calls the
// handler of its code. Runs on the host only.
int RULE_HandleAction(const GameMessage* message);
// Refuses an action whose sender may not send it now.
void RULE_RejectSender(const GameMessage* message);
// Refuses an action that the top pending decision does not allow.
void RULE_RejectWrongState(const GameMessage* message);
// The sender is a seat of the game: a number below the seat count.
bool RULE_SenderIsSeat(const GameMessage* message);
// The message was posted on this machine (no sender address): the host's.
bool RULE_SenderIsHostMachine(const GameMessage* message);
// The message's machine plays the seat (the seat's address is the sender's),
// or is the host machine.
bool RULE_SenderOwnsSeat(const GameMessage* message, int seat);
// The message's machine plays a seat of the game, or is the host machine.
bool RULE_SenderHoldsASeat(const GameMessage* message);

// A rate what one seat makes the host send to everyone is held to (its chat
// lines, the refusals of its actions): a burst, then so many a second.
struct RULE_Rate {
  bool started = false;
  std::uint32_t at = 0;      // rule_tick_source of the last count
  std::uint32_t credit = 0;  // thousandths of a message
  // One more now, if the rate has room for it.
  bool Take(std::uint32_t now, std::uint32_t burst, std::uint32_t per_second);
};

// Handlers of the action codes.
void RULE_SeatToComputer(const GameMessage* message);
void RULE_HostTick(const GameMessage* message);
void RULE_ResolvePending(const GameMessage* message);
void RULE_ResyncSeat(const GameMessage* message);
void RULE_ResetGame(const GameMessage* message);  // also called without a message
void RULE_RequestSave(const GameMessage* message);
void RULE_LoadGame(const GameMessage* message);
void RULE_EditLobbySeat(const GameMessage* message);
void RULE_ProposeRules(const GameMessage* message);
void RULE_StartGame(const GameMessage* message);
void RULE_StartTurn(const GameMessage* message);
void RULE_EndTurn(const GameMessage* message);
void RULE_RollDice(const GameMessage* message);
void RULE_CheatSetCash(const GameMessage* message);
void RULE_CheatSetOwner(const GameMessage* message);
void RULE_CheatEndAuction(const GameMessage* message);
void RULE_MoveForward(const GameMessage* message);
void RULE_MoveBackward(const GameMessage* message);
void RULE_MoveDirect(const GameMessage* message);
void RULE_LandOnSquare(const GameMessage* message);
void RULE_JailChoice(const GameMessage* message);
void RULE_ApplyCard(const GameMessage* message);
void RULE_DeclareBankruptcy(const GameMessage* message);
void RULE_BuyOrDecline(const GameMessage* message);
void RULE_PlaceBid(const GameMessage* message);
void RULE_FinishReceivedLots(const GameMessage* message);
void RULE_Build(const GameMessage* message);
void RULE_SellBuilding(const GameMessage* message);
void RULE_ToggleMortgage(const GameMessage* message);
void RULE_ChooseIncomeTax(const GameMessage* message);
void RULE_OpenTrade(const GameMessage* message);
void RULE_ClearTrade(const GameMessage* message);
void RULE_SetTradeItem(const GameMessage* message);
void RULE_SubmitTrade(const GameMessage* message);
void RULE_AnswerTrade(const GameMessage* message);
void RULE_RelayToSeat(const GameMessage* message);
void RULE_SendRules(const GameMessage* message);
void RULE_ReceiveSeatBlob(const GameMessage* message);
void RULE_StartRaiseCash(const GameMessage* message);
void RULE_StopRaiseCash(const GameMessage* message);
void RULE_UndoBuilding(const GameMessage* message);
void RULE_DemandBuildingAuction(const GameMessage* message);
void RULE_RelayToAll126(const GameMessage* message);
void RULE_RelayToAll130(const GameMessage* message);
void RULE_TogglePause(const GameMessage* message);
void RULE_Acknowledge(const GameMessage* message);
void RULE_ClearTradeDeals(const GameMessage* message);

// Start-up on every machine: a reset host copy; 0 when the game cannot start.
int RULE_StartDefaultGame();

// Notification texts: a template's "^" codes expanded with a message's values.
using RULE_TextLookup = const char16_t* (*)(int text_number);
// Expands a template; the seat names 900-902 come from names. Returns the
// characters written (at most capacity - 1, always terminated).
int RULE_ExpandTemplate(const GameMessage* message, const char16_t* text, RULE_TextLookup names, char16_t* buffer,
                        int capacity);
int RULE_ExpandMessageText(const GameMessage* message, char16_t* buffer, int capacity);
void RULE_FormatLotList(std::int32_t mask, char16_t* buffer, int capacity);
// 1 for the notifications that ask a seat to decide.
int RULE_IsPromptMessage(int code);
