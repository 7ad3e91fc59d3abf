// Trades between seats on the host: one open at a time, edited by one seat,
// reviewed by the parties, executed through debts and hand-overs; the deals
// offered in it go live when it closes.
#pragma once
#include <cstdint>

// Takes every item out of the trade (lots being handed over keep their receiver).
void RULE_ClearTradeItems();
// The seat edits the trade under review (a counter-offer).
void RULE_SetTradeEditor(std::uint8_t seat);
