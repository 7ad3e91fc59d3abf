// The house-rules screen: rows of lamps, one row per rule, the two presets
// and the host's accept. A click builds a proposal from the rules the lamps
// show and sends it to the host; the lamps follow each rules notification,
// so every machine shows the rules as the host's rules engine took them.
#include <algorithm>
#include <string>
#include <vector>

#include "TrevLib/L_Fonts.h"
#include "TrevLib/L_Grafix.h"
#include "TrevLib/L_Seqncr.h"
#include "game/core/CustomBoard.h"
#include "game/core/GameNotify.h"
#include "game/core/Presentation.h"
#include "game/core/Lang.h"
#include "game/core/MessageCodes.h"
#include "game/core/MessageViews.h"
#include "game/core/Net.h"
#include "game/core/Options.h"
#include "game/scene/UDBOARD.h"
#include "game/scene/UDUTILS.h"
#include "game/screens/UDFRONT.h"
#include "game/screens/UDMONEY.h"
#include "platform/wstr.h"

// Lays out the house-rules screen, lights its lamps, draws its labels and turns clicks into
// messages. The table kRows drives all of it: drawing, presets and clicks reach a rule through its
// row's get and set. Button numbers are computed from rows and back, so kRows, FirstLamp and
// UDFRONT_RulesRowOfButton must change together. rules_shown_copy is the shared state: clicks
// start from it, lamp changes are found against it and labels are drawn from it.
// UDFRONT_InitRulesButtons must run before the screen is enabled, as it sets the pictures and
// places used later.
HouseRules rules_shown_copy;
FrontPoint rules_label_positions[UDFRONT_RULES_ROWS];

namespace {

constexpr int kLampW = 43, kLampH = 16;
constexpr int kPresetW = 127, kPresetH = 36;
// The text panel's place on the screen. Buttons and labels are kept in screen coordinates, so
// drawing into the panel's bitmap subtracts kPanelX and kPanelY.
constexpr int kPanelX = 7, kPanelY = 100, kPanelW = 793, kPanelH = 375;
constexpr int kFirstColumnX = 7, kSecondColumnX = 407, kColumnTop = 100, kColumnBottom = 450;
constexpr int kLineStep = 22, kLabelWidth = 211, kLabelLineStep = 18, kLabelMaxLines = 2, kLabelOffset = 182;
constexpr int kPoints = 8, kBoldWeight = 700;
// Centres a preset in the 393 pixels from x 407 to 800: (393 - 127) / 2 + 407 = 540.
constexpr int kPresetX = (393 - kPresetW) / 2 + kSecondColumnX;
constexpr std::int32_t kLampLit = 0x30092, kLampUnlit = 0x30091, kLampGoingDark = 0x30093, kLampLightingUp = 0x30094;
constexpr std::int32_t kLampPriority = 1500;
constexpr std::uint32_t kTransparent = 0x00FF00, kWhite = 0xFFFFFF;

using Get = std::int32_t (*)(const HouseRules&);
using Set = void (*)(HouseRules&, std::int32_t);

// One row: the rule its lamps set, the lamps' values left to right (a
// toggle row has none: its one lamp is lit while the rule is on).
struct RulesRow {
  Get get;
  Set set;
  // Number of lamps with a value; 0 marks a toggle row, whose values are not read.
  int count;
  std::int32_t values[4];
  // What the standard preset sets, also for toggle rows (0 or 1).
  std::int32_t standard;
  // The values are amounts of money and are written as such, not as bare numbers.
  bool money;
};

// Gives two initialisers, the get and the set of a row. The lambdas capture nothing, so they
// convert to plain function pointers. The setter casts back to the field's own type.
#define RULE_FIELD(f)                                                 \
  [](const HouseRules& r) { return static_cast<std::int32_t>(r.f); }, \
      [](HouseRules& r, std::int32_t v) { r.f = static_cast<decltype(r.f)>(v); }

// Row 9 sets the failed rolls allowed in jail before the fine is due; row 11
// offers the rules' own default of 5 houses.
const RulesRow kRows[UDFRONT_RULES_ROWS] = {
    {RULE_FIELD(hotel_level), 2, {4, 5}, 5, false},
    {RULE_FIELD(bank_houses), 4, {12, 32, 60, 88}, 32, false},
    {RULE_FIELD(bank_hotels), 4, {4, 12, 16, 22}, 12, false},
    {RULE_FIELD(pot_seed), 4, {0, 250, 500, 750}, 500, true},
    {RULE_FIELD(start_cash), 4, {500, 1000, 1500, 2000}, 1500, true},
    {RULE_FIELD(salary), 4, {0, 100, 200, 400}, 200, true},
    {RULE_FIELD(income_tax_percent), 4, {0, 5, 10, 15}, 10, false},
    {RULE_FIELD(income_tax_fixed), 4, {0, 100, 200, 400}, 200, true},
    {RULE_FIELD(luxury_tax), 4, {0, 75, 150, 300}, 75, true},
    {RULE_FIELD(jail_rolls), 4, {1, 2, 3, 4}, 3, false},
    {RULE_FIELD(jail_fine), 4, {0, 50, 100, 200}, 50, true},
    {RULE_FIELD(house_shortage), 4, {0, 1, 5, 12}, 5, false},
    {RULE_FIELD(hotel_shortage), 4, {0, 1, 3, 6}, 3, false},
    {RULE_FIELD(mortgage_interest), 4, {0, 5, 10, 20}, 10, false},
    {RULE_FIELD(auction_pace), 4, {3, 4, 5, 10}, 5, false},
    {RULE_FIELD(lots_per_seat), 4, {0, 2, 4, 28}, 0, false},
    {RULE_FIELD(even_building), 0, {}, 1, false},
    {RULE_FIELD(double_salary), 0, {}, 0, false},
    {RULE_FIELD(free_parking), 0, {}, 0, false},
    // Row 19 stands for both deal rules: get reads 1 only while both are on.
    {[](const HouseRules& r) { return static_cast<std::int32_t>(r.immunity_deals && r.future_rent_deals); },
     [](HouseRules& r, std::int32_t v) { r.immunity_deals = r.future_rent_deals = v ? 1 : 0; },
     0,
     {},
     0,
     false},
    {RULE_FIELD(free_deal), 0, {}, 0, false},
};
#undef RULE_FIELD

// The last row with four lamps. Its last lamp, value 28, shows a text in place of the number.
constexpr int kLastLotsRow = 15, kAllLotsText = 3172;
// This row still has a place, a button and a value the presets set, but is left out of lighting,
// drawing and clicks.
constexpr int kHiddenRow = 20;

FrontEndButton& B(int button) { return front_end_buttons[button]; }

// The first lamp of a row.
int FirstLamp(int row) {
  if (row == 0) return RULES_FIRST_LAMP;
  // Row 0 has two lamps (78-79), rows 1-15 four each: row 5 starts at 78 + 2 + 4 * 4 = 96 and row
  // 15 at 136. UDFRONT_RulesRowOfButton is the inverse.
  if (row <= kLastLotsRow) return RULES_FIRST_LAMP + 2 + (row - 1) * 4;
  return RULES_FIRST_TOGGLE + (row - 16);
}

// The lamp a row lights for the rules, -1 when its value has no lamp.
int LitLamp(int row, const HouseRules& rules) {
  const RulesRow& r = kRows[row];
  const std::int32_t value = r.get(rules);
  // For a toggle -1 means off, for other rows a value outside the table; LabelText has to tell the
  // two apart.
  if (r.count == 0) return value ? FirstLamp(row) : -1;
  // A salary of 200 is the third value of row 5, so it lights button 96 + 2 = 98.
  for (int k = 0; k < r.count; ++k)
    if (r.values[k] == value) return FirstLamp(row) + k;
  return -1;
}

void SwitchLamp(int button, bool on) {
  // Takes the -1 of LitLamp, so a row without a lit lamp needs no check by the caller.
  if (button < 0) return;
  // Asks for the transition picture; the steady one to follow is in after_appear_item or
  // after_vanish_item.
  B(button).wanted_item = on ? B(button).appear_item : B(button).vanish_item;
}

std::u16string ValueText(int row, std::int32_t value) {
  if (kRows[row].money) return UDBRASS_MoneyText(value, 0);
  return plat::Utf8ToWide(std::to_string(value));
}

std::u16string LampText(int button) {
  // The button must be a lamp, since its row is used as an index without a check. Toggles give an
  // empty text.
  const int row = UDFRONT_RulesRowOfButton(button);
  const RulesRow& r = kRows[row];
  const int k = button - FirstLamp(row);
  if (r.count == 0 || k < 0 || k >= r.count) return {};
  if (row == kLastLotsRow && k == r.count - 1) return LANG_GetText(kAllLotsText);
  return ValueText(row, r.values[k]);
}

// A row's label; a value that has no lamp is added as its number.
std::u16string LabelText(int row, const HouseRules& rules) {
  std::u16string label = LANG_GetText(UDFRONT_TEXT_RULES_LABELS + row);
  // The count is checked first because a toggle that is off also has no lit lamp and needs no
  // number.
  if (kRows[row].count > 0 && LitLamp(row, rules) < 0) label += u": " + ValueText(row, kRows[row].get(rules));
  return label;
}

// The seat this machine proposes and agrees from: its first person, else
// its first seat; SEAT_NONE on a machine without a seat.
std::uint8_t RulesSeat() {
  // The seat count is capped so that the loop stays inside the seat arrays.
  const int seats = std::min<int>(mirror_game_state.seat_count, GAME_MAX_SEATS);
  for (int s = 0; s < seats; ++s)
    if (seat_is_local[s] && !computer_seats[s] && mirror_game_state.seats[s].kind == SEAT_KIND_HUMAN)
      return static_cast<std::uint8_t>(s);
  const int first = GAME_FirstLocalSeat();
  return first >= 0 && first < GAME_MAX_SEATS ? static_cast<std::uint8_t>(first) : SEAT_NONE;
}

void SendRules(const HouseRules& rules, bool agree) {
  const std::uint8_t seat = RulesSeat();
  // A machine without a seat has nobody to speak for, so nothing is sent.
  if (seat == SEAT_NONE) return;
  ActionSetRules values;
  values.deal_rules = 1;
  // The same message serves both uses: 1 proposes the rules, 0 agrees to them.
  values.proposal = agree ? 0 : 1;
  // The host machine's board goes to every machine with the rules.
  values.has_board = is_host ? 1 : 0;
  values.board = display_board;
  GameMessage m = GAME_Make(seat, SEAT_HOST, values);
  // A custom board is named by its folder, which the board number alone does not tell.
  if (is_host && display_board == GAME_BOARD_CUSTOM) GAME_WriteBoardFolder(&m, custom_board_folder);
  if (OPTS_AttachRulesBlob(&rules, &m)) NET_QueueMessage(&m);
}

void Propose(const HouseRules& proposal) {
  // Shown before the host answers, so a second quick click builds on the first. If the host
  // settles on other values, UDFRONT_FollowRulesNotice brings the lamps back in line.
  UDFRONT_ShowRulesButtons(proposal, &rules_shown_copy, 0);
  SendRules(proposal, false);
}

void LayOutRows() {
  // Must be the font UDFRONT_DrawRulesValues uses, or the measured heights would not suit the
  // drawn labels.
  LE_FONTS_SetPointSize(kPoints);
  LE_FONTS_SetWeight(kBoldWeight);
  int x = kFirstColumnX, y = kColumnTop;
  for (int row = 0; row < UDFRONT_RULES_ROWS; ++row) {
    // Checked before a row is placed, so one starting at exactly y 450 still goes into the first
    // column.
    if (y > kColumnBottom) {
      x = kSecondColumnX;
      y = kColumnTop;
    }
    rules_label_positions[row] = {x, y};
    const int width = LE_FONTS_GetStringWidth(LANG_GetText(UDFRONT_TEXT_RULES_LABELS + row));
    // One step for each started label width: a label 250 pixels wide takes 250 / 211 + 1 = 2
    // steps, 44 pixels.
    y += kLineStep * (width / kLabelWidth + 1);
  }
  LE_FONTS_RestoreFont(0);
  // The space left under the last row is split into three equal gaps around the two presets. With
  // last_y 300 the gap is (450 - 300 - 72) / 3 = 26, which puts them at y 326 and 388.
  const int last_y = y, gap = (kColumnBottom - last_y - 2 * kPresetH) / 3;
  B(RULES_STANDARD).x = B(RULES_ALTERNATE).x = kPresetX;
  B(RULES_STANDARD).y = last_y + gap;
  B(RULES_ALTERNATE).y = last_y + 2 * gap + kPresetH;
  for (int b : {RULES_STANDARD, RULES_ALTERNATE}) B(b).hit = {B(b).x, B(b).y, B(b).x + kPresetW, B(b).y + kPresetH};
  for (int button = RULES_FIRST_LAMP; button <= RULES_LAST_LAMP; ++button) {
    const int row = UDFRONT_RulesRowOfButton(button);
    const FrontPoint at = rules_label_positions[row];
    const int k = button - FirstLamp(row);
    // Lamps stand 43 pixels apart in four places. Row 0 uses the last two (86 and 129), a toggle
    // only the fourth (129), so the right edges line up.
    const int lamp_x = row == 0 ? at.x + 86 + 43 * k : row <= kLastLotsRow ? at.x + 43 * k : at.x + 129;
    FrontEndButton& b = B(button);
    b.x = lamp_x;
    b.y = at.y;
    // An empty rectangle contains no point, so the hidden row's lamp cannot be hit.
    b.hit = button == RULES_LAST_LAMP ? FrontRect{} : FrontRect{lamp_x, at.y, lamp_x + kLampW, at.y + kLampH};
  }
}

}  // namespace

int UDFRONT_RulesRowOfButton(int button) {
  if (button == 78 || button == 79) return 0;
  // Button 98 gives (98 - 80) / 4 + 1 = 5; for toggles, 140 - 124 = 16.
  if (button >= 80 && button <= 139) return (button - 80) / 4 + 1;
  if (button >= 140 && button <= 144) return button - 124;
  return -1;
}

HouseRules UDFRONT_SetDefaultRules(HouseRules rules) {
  // Goes through kRows, so a row added there is covered too. Row 19's setter switches both deal
  // rules off.
  for (const RulesRow& r : kRows) r.set(rules, r.standard);
  return rules;
}

HouseRules UDFRONT_SetAlternateRules(HouseRules rules) {
  rules = UDFRONT_SetDefaultRules(rules);
  rules.hotel_level = 4;
  // free_deal belongs to the hidden row, so no lamp shows this part of the preset.
  rules.free_deal = 1;
  rules.lots_per_seat = 2;
  return rules;
}

void UDFRONT_InitRulesButtons() {
  for (int button = RULES_FIRST_LAMP; button <= RULES_LAST_LAMP; ++button) {
    FrontEndButton& b = B(button);
    // Clears the whole button, its place and hit area included, which is why LayOutRows must come
    // after this loop.
    b = FrontEndButton{};
    if (button == RULES_LAST_LAMP) continue;  // row 20 shows nothing
    b.normal_item = kLampLit;
    b.alternate_item = kLampUnlit;
    b.appear_item = kLampLightingUp;
    b.vanish_item = kLampGoingDark;
    b.after_appear_item = kLampLit;
    b.after_vanish_item = kLampUnlit;
    // Adding the button number gives every lamp a priority of its own.
    b.priority = kLampPriority + button;
  }
  LayOutRows();
}

void UDFRONT_ShowRulesButtons(const HouseRules& rules, HouseRules* shown, int initial) {
  if (!shown) return;
  // At the first showing *shown may not match the lamps' real state, so all are switched off and
  // it is ignored below.
  if (initial)
    for (int button = RULES_FIRST_LAMP; button < RULES_LAST_LAMP; ++button) SwitchLamp(button, false);
  for (int row = 0; row < UDFRONT_RULES_ROWS; ++row) {
    if (row == kHiddenRow) continue;
    // A salary going from 200 to 400 gives before 98 and now 99: one lamp goes dark, the other
    // lights up.
    const int now = LitLamp(row, rules), before = initial ? -1 : LitLamp(row, *shown);
    // Rows whose lamp stays the same are left alone, so their transition does not start again.
    if (!initial && now == before) continue;
    if (before >= 0) SwitchLamp(before, false);
    if (now >= 0) SwitchLamp(now, true);
  }
  // Compared before the copy below overwrites the old rules. It looks at all rules, not at lamps:
  // a change between two values without lamps moves no lamp but must still redraw the label.
  const bool changed = initial || !(*shown == rules);
  *shown = rules;
  // Drawing reads rules_shown_copy, so it has to follow the copy.
  if (changed && screen_mode == SCREEN_RULES_SETUP) {
    UDFRONT_DrawRulesValues();
    UDFRONT_RedrawRulesText();
  }
}

std::vector<std::u16string> UDFRONT_WrapText(const char16_t* text, int width, int max_lines, int line_size) {
  std::vector<std::u16string> lines;
  // line_size counts a terminator, so a size of 1 leaves no room for text.
  if (!text || max_lines <= 0 || line_size <= 1) return lines;
  std::u16string rest(text);
  auto fits = [&](const std::u16string& s) { return LE_FONTS_GetStringWidth(s.c_str()) <= width; };
  // Text left over after max_lines is dropped.
  while (!rest.empty() && static_cast<int>(lines.size()) < max_lines) {
    std::u16string line;
    if (fits(rest)) {
      line = rest;
      rest.clear();
    } else {
      // The longest part ending before a space, else the longest prefix.
      std::size_t cut = std::u16string::npos;
      for (std::size_t space = rest.find(u' '); space != std::u16string::npos; space = rest.find(u' ', space + 1)) {
        // Longer parts are taken to be wider, so the search ends at the first one that does not
        // fit.
        if (!fits(rest.substr(0, space))) break;
        cut = space;
      }
      // A space at the very start is no place to break, as it would give an empty line.
      if (cut != std::u16string::npos && cut > 0) {
        line = rest.substr(0, cut);
        // The space at the break goes too, so the next line does not begin with it.
        rest.erase(0, cut + 1);
      } else {
        // At least one character is taken even if it is wider than the line; otherwise rest would
        // never shrink and the loop would not end.
        std::size_t n = 1;
        while (n < rest.size() && fits(rest.substr(0, n + 1))) ++n;
        line = rest.substr(0, n);
        rest.erase(0, n);
      }
    }
    if (static_cast<int>(line.size()) > line_size - 1) line.resize(line_size - 1);
    lines.push_back(line);
  }
  return lines;
}

void UDFRONT_DrawRulesValues() {
  const auto bitmap = static_cast<LE_DATA_DataId>(B(RULES_TEXT_PANEL).normal_item);
  if (!bitmap || bitmap == LE_GRAFIX_NO_OBJECT) return;
  // Wipes the old texts first, since the new ones would be drawn over them.
  LE_GRAFIX_FillRect(bitmap, 0, 0, kPanelW, kPanelH, kTransparent);
  LE_FONTS_SetPointSize(kPoints);
  LE_FONTS_SetWeight(kBoldWeight);
  for (int button = RULES_FIRST_LAMP; button < RULES_LAST_LAMP; ++button) {
    const FrontEndButton& b = B(button);
    const std::u16string value = LampText(button);
    if (!value.empty()) {
      const int tw = LE_FONTS_GetStringWidth(value.c_str()), th = LE_FONTS_GetStringHeight(value.c_str());
      // Centres the value on its lamp, using the hit area LayOutRows set: a text 21 pixels wide
      // starts (43 - 21) / 2 = 11 pixels in.
      LANG_DrawText(bitmap, static_cast<std::int16_t>(b.hit.left - kPanelX + (kLampW - tw) / 2),
                    static_cast<std::int16_t>(b.hit.top - kPanelY + (kLampH - th) / 2), kWhite, value.c_str());
    }
    const int row = UDFRONT_RulesRowOfButton(button);
    // The label is drawn once per row, at its first lamp.
    if (button != FirstLamp(row) || row == kHiddenRow) continue;
    const FrontPoint at = rules_label_positions[row];
    const std::u16string label = LabelText(row, rules_shown_copy);
    const std::vector<std::u16string> lines = UDFRONT_WrapText(label.c_str(), kLabelWidth, kLabelMaxLines, 256);
    // Labels start 182 pixels from the row's left edge, clear of the four lamps, which take 4 * 43
    // = 172.
    for (std::size_t i = 0; i < lines.size(); ++i)
      LANG_DrawText(bitmap, static_cast<std::int16_t>(at.x + kLabelOffset - kPanelX),
                    static_cast<std::int16_t>(at.y - kPanelY + static_cast<int>(i) * kLabelLineStep), kWhite,
                    lines[i].c_str());
  }
  if (!is_host) {
    const char16_t* notice = LANG_GetText(UDFRONT_TEXT_RULES_HOST_ONLY);
    const int tw = LE_FONTS_GetStringWidth(notice), th = LE_FONTS_GetStringHeight(notice);
    LANG_DrawText(bitmap, static_cast<std::int16_t>((kPanelW - tw) / 2), static_cast<std::int16_t>(kPanelH - 5 - th),
                  kWhite, notice);
  }
  LE_FONTS_RestoreFont(0);
}

void UDFRONT_RedrawRulesText() {
  const FrontEndButton& b = B(RULES_TEXT_PANEL);
  // Only a panel now on the screen needs this; otherwise the new bitmap is simply there when the
  // panel is next started.
  if (b.normal_item && b.shown_item == b.normal_item)
    LE_SEQNCR_Redraw(static_cast<LE_DATA_DataId>(b.normal_item), static_cast<std::uint16_t>(b.priority));
}

void UDFRONT_EnableRulesScreen() {
  for (int button = RULES_FIRST_LAMP; button < RULES_LAST_LAMP; ++button) {
    B(button).after_appear_item = kLampLit;
    B(button).after_vanish_item = kLampUnlit;
    // Lamps take clicks on the host's machine only; elsewhere they just show the rules.
    B(button).enabled = is_host ? 1 : 0;
  }
  B(RULES_BACKGROUND).wanted_item = B(RULES_BACKGROUND).normal_item;
  B(RULES_TEXT_PANEL).wanted_item = B(RULES_TEXT_PANEL).normal_item;
  for (int b : {RULES_STANDARD, RULES_ALTERNATE}) {
    B(b).wanted_item = B(b).appear_item;
    B(b).enabled = 1;
  }
  if (is_host) {
    B(RULES_ACCEPT).wanted_item = B(RULES_ACCEPT).appear_item;
    B(RULES_ACCEPT).enabled = 1;
  }
  // The mode has to be set first, because UDFRONT_ShowRulesButtons draws the texts only in
  // SCREEN_RULES_SETUP.
  UDBOARD_SetScreenMode(SCREEN_RULES_SETUP);
  UDFRONT_ShowRulesButtons(mirror_game_state.rules, &rules_shown_copy, 1);
}

void UDFRONT_LeaveRulesScreen() {
  B(RULES_BACKGROUND).wanted_item = 0;
  B(RULES_TEXT_PANEL).wanted_item = 0;
  for (int b : {RULES_STANDARD, RULES_ALTERNATE}) B(b).wanted_item = B(b).vanish_item;
  // Lamps, like the two panels, go at once; only the presets and the accept button have a vanish
  // transition here.
  for (int button = RULES_FIRST_LAMP; button <= RULES_LAST_LAMP; ++button) B(button).wanted_item = 0;
  if (is_host) B(RULES_ACCEPT).wanted_item = B(RULES_ACCEPT).vanish_item;
}

void UDFRONT_AgreeToRules(const HouseRules& rules) { SendRules(rules, true); }

int UDFRONT_ClickRulesButton(int button) {
  // A copy, so the rules shown stay unchanged until Propose takes the new ones.
  HouseRules proposal = rules_shown_copy;
  if (button == RULES_ACCEPT) {
    if (!is_host) return 0;
    // Disabled so that further clicks do not send the agreement again; UDFRONT_EnableRulesScreen
    // enables it once more.
    B(RULES_ACCEPT).enabled = 0;
    UDFRONT_AgreeToRules(rules_shown_copy);
    return 1;
  }
  if (button == RULES_STANDARD) {
    Propose(UDFRONT_SetDefaultRules(proposal));
    return 1;
  }
  if (button == RULES_ALTERNATE) {
    Propose(UDFRONT_SetAlternateRules(proposal));
    return 1;
  }
  const int row = UDFRONT_RulesRowOfButton(button);
  if (row < 0 || row == kHiddenRow || !is_host) return 0;
  const RulesRow& r = kRows[row];
  // The place within the row picks the value: button 99 is 99 - 96 = 3 in row 5, a salary of 400.
  // A toggle row flips its present value instead.
  if (r.count > 0) r.set(proposal, r.values[button - FirstLamp(row)]);
  else r.set(proposal, r.get(proposal) ? 0 : 1);
  Propose(proposal);
  return 1;
}

void UDFRONT_FollowRulesNotice(const GameMessage* m) {
  if (!m) return;
  const auto still_to_agree = static_cast<std::uint32_t>(GAME_Read<NotifyRules>(*m).to_agree_mask);
  // Once a start has been asked for, the local player becomes one who has yet to agree, and the
  // token choice follows that seat.
  if (front_start_requested && still_to_agree != 0) {
    GAME_SelectLocalPlayerInMask(still_to_agree);
    // local_player may hold no valid seat, so it is checked before it is used as an index.
    if (local_player < GAME_MAX_SEATS) front_token_choice = mirror_game_state.seats[local_player].token;
  }
  // Not initial: if the host took this machine's own proposal unchanged, the copy already matches
  // and nothing moves.
  if (screen_mode == SCREEN_RULES_SETUP) UDFRONT_ShowRulesButtons(mirror_game_state.rules, &rules_shown_copy, 0);
  // The host's custom board (the copy of the game took it): its views, once.
  static std::string views_folder;
  // The notice comes with every change of rules, so the folder last loaded is remembered and the
  // views are loaded only when it differs.
  if (!is_host && display_board == GAME_BOARD_CUSTOM && views_folder != custom_board_folder) {
    views_folder = custom_board_folder;
    front_board_choice = GAME_BOARD_CUSTOM;
    UDUTILS_Load2DViews();
  }
}
