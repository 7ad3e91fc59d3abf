/*
 * Expands a notification into the caller's buffer, which ends up empty for a null message and
 * untouched if null.
 */
#include "game/rules/MessageText.h"

#include "game/core/Lang.h"
#include "game/core/MessageViews.h"
#include "game/rules/Rules.h"

void GAME_ExpandMessageText(const GameMessage* m, char16_t out[GAME_EXPANDED_TEXT_CHARS]) {
  if (!out) return;
  out[0] = 0;
  if (m)
    RULE_ExpandTemplate(m, LANG_GetText(GAME_Read<NotifyText>(*m).text), LANG_GetText, out, GAME_EXPANDED_TEXT_CHARS);
}
