// Handlers of actions whose rules are not built yet: the automatic steps do
// nothing, and every action a seat sends is refused as not allowed now.
#include "game/rules/Rules.h"

// Stays silent instead of refusing: refusals to the host machine skip the rate limit, so a refused
// tick would post a result to every seat each time.
void RULE_HostTick(const GameMessage*) {}

// From here down a request changes no game state. RULE_RejectWrongState ignores a null message;
// otherwise it posts a result with accepted 0 to all seats and, unless the sender is SEAT_HOST, a
// text carrying the action code and the type of the top pending entry. It then posts
// ACTION_RESOLVE. Requests from other machines draw on the refusal rate and go unanswered once it
// is used up.
void RULE_RequestSave(const GameMessage* m) { RULE_RejectWrongState(m); }
void RULE_LoadGame(const GameMessage* m) { RULE_RejectWrongState(m); }
void RULE_CheatSetCash(const GameMessage* m) { RULE_RejectWrongState(m); }
void RULE_CheatSetOwner(const GameMessage* m) { RULE_RejectWrongState(m); }
void RULE_DeclareBankruptcy(const GameMessage* m) { RULE_RejectWrongState(m); }
void RULE_FinishReceivedLots(const GameMessage* m) { RULE_RejectWrongState(m); }
void RULE_Build(const GameMessage* m) { RULE_RejectWrongState(m); }
void RULE_SellBuilding(const GameMessage* m) { RULE_RejectWrongState(m); }
void RULE_ToggleMortgage(const GameMessage* m) { RULE_RejectWrongState(m); }
void RULE_OpenTrade(const GameMessage* m) { RULE_RejectWrongState(m); }
void RULE_ClearTrade(const GameMessage* m) { RULE_RejectWrongState(m); }
void RULE_SetTradeItem(const GameMessage* m) { RULE_RejectWrongState(m); }
void RULE_SubmitTrade(const GameMessage* m) { RULE_RejectWrongState(m); }
void RULE_AnswerTrade(const GameMessage* m) { RULE_RejectWrongState(m); }
void RULE_SendRules(const GameMessage* m) { RULE_RejectWrongState(m); }
void RULE_ReceiveSeatBlob(const GameMessage* m) { RULE_RejectWrongState(m); }
void RULE_StartRaiseCash(const GameMessage* m) { RULE_RejectWrongState(m); }
void RULE_StopRaiseCash(const GameMessage* m) { RULE_RejectWrongState(m); }
void RULE_UndoBuilding(const GameMessage* m) { RULE_RejectWrongState(m); }
void RULE_RelayToAll126(const GameMessage* m) { RULE_RejectWrongState(m); }
void RULE_RelayToAll130(const GameMessage* m) { RULE_RejectWrongState(m); }
void RULE_TogglePause(const GameMessage* m) { RULE_RejectWrongState(m); }
void RULE_ClearTradeDeals(const GameMessage* m) { RULE_RejectWrongState(m); }
