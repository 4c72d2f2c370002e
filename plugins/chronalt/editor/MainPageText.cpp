/*
 * Derives the display's texts, tones and bar length from a DisplayState without drawing or
 * changing anything. The painters and PictureOf call the same functions, so the comparison that
 * decides on a redraw sees the strings that would be painted. Words go through Tr, and times and
 * amounts through the shared formatters.
 */
#include "MainPageText.h"

#include <algorithm>
#include <cmath>

#include "PageText.h"
#include "Translations.h"
#include "shared/ui/CNumbers.h"

namespace chronalt {

std::string ModeText(const DisplayState& d) { return Tr(d.manualMode ? "MANUAL MODE" : "AUTO TRACKING"); }

// Status 3 is the OTHER INSTANCE case of MakeStatusWord: the indicator stays grey then, even while
// running is set.
bool ModeLit(const DisplayState& d) { return d.running && d.status != 3; }

std::string CutToBytes(const std::string& text, size_t maxBytes)
{
  if (text.size() <= maxBytes) return text;
  // text[end] is the first byte dropped. If it is a UTF-8 continuation byte (10xxxxxx), the cut
  // would split a character, so it moves back to the lead byte: "aé" is 61 C3 A9, and a limit of 2
  // gives "a".
  size_t end = maxBytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

FooterStatus MakeFooterStatus(const DisplayState& d)
{
  const std::string team = d.teamLinked ? Tr("TEAM SYNC ON  |  ") : "";
  std::string text = team;
  if (d.manualMode) text += Tr("COUNTING CONTINUOUSLY");
  else text += kelvara::ui::FormatC(Tr("AUTO-PAUSE AFTER %d MIN"), int(d.idlePauseMinutes));
  text = CutToBytes(text, 95);
  FooterStatus f;
  // The cut may already fall inside the team part; the smaller length keeps substr in range and
  // leaves the rest empty.
  const size_t split = std::min(team.size(), text.size());
  f.team = text.substr(0, split);
  f.rest = text.substr(split);
  f.teamTone = d.teamSyncFailed ? Tone::Amber : Tone::Grey;
  return f;
}

std::string FooterStatusText(const DisplayState& d)
{
  const FooterStatus f = MakeFooterStatus(d);
  return f.team + f.rest;
}

ClockReading ReadClock(const DisplayState& d)
{
  ClockReading r;
  const bool countdownActive = d.countdown && d.budgetSeconds > 0.0;
  const double remaining = d.budgetSeconds - d.projectSeconds;
  r.over = countdownActive && remaining < 0.0;
  double value = d.projectSeconds;
  if (r.over) {
    r.label = Tr("OVER BUDGET");
    r.labelTone = Tone::Red;
    value = -remaining;
  } else if (countdownActive) {
    r.label = Tr("TIME LEFT");
    // Rounded up so that the countdown reaches zero only when the budget is used up: 0.3 s left
    // still counts as 1. Exactly zero left is not yet over budget.
    value = std::ceil(remaining);
  } else {
    r.label = Tr("PROJECT TIME");
  }
  r.clock = FormatClock(value);
  return r;
}

BudgetLine MakeBudgetLine(const DisplayState& d)
{
  BudgetLine line;
  // Depends on the budget alone, not on countdown, so the line also shows beside a clock that
  // counts up. The negated test turns away NaN too.
  if (!(d.budgetSeconds > 0.0)) return line;
  line.shown = true;
  const double remaining = d.budgetSeconds - d.projectSeconds;
  const bool over = remaining < 0.0;
  if (d.moneyBudget > 0.0 && d.showEarnings) {
    // At a rate of 60 and a budget of 120, 5400 worked seconds cost 90 and leave 30. Whether the
    // budget is exceeded is still decided by the seconds, so budgetSeconds has to match the money
    // budget at this rate.
    const double left = d.moneyBudget - d.projectSeconds / 3600.0 * d.hourlyRate;
    line.text = over ? std::string(Tr("BUDGET EXCEEDED")) + "  +" + FormatMoney(-left, d.currency, true)
                     : std::string(Tr("BUDGET LEFT")) + "  " + FormatMoney(left, d.currency, true);
    line.text += std::string("  ") + Tr("OF") + " " + FormatMoney(d.moneyBudget, d.currency, true);
  } else {
    line.text = std::string(Tr("WORKED")) + "  " + FormatClock(d.projectSeconds) + "  " + Tr("OF") + " " +
                FormatClock(d.budgetSeconds);
  }
  // Amber starts below a tenth of the budget: under 360 s left of 3600.
  line.tone = over ? Tone::Red : remaining < 0.1 * d.budgetSeconds ? Tone::Amber : Tone::Grey;
  // One bar step is 1/920 of the budget, about 39 s for ten hours.
  const double fraction = d.projectSeconds / d.budgetSeconds;
  // In quarters of a unit of the bar's 230: the bar grows by steps a frame can show, not by every tick's sliver.
  line.fill = float(std::round(std::clamp(std::isfinite(fraction) ? fraction : 0.0, 0.0, 1.0) * 920.0) / 920.0);
  return line;
}

DisplayPicture PictureOf(const DisplayState& d)
{
  DisplayPicture p;
  p.fixed = d;
  // Zeroed because they change with every tick; what they look like goes into shown instead.
  // Anything new that the display draws from these seconds must be added there, or its change will
  // not trigger a redraw.
  p.fixed.projectSeconds = p.fixed.todaySeconds = p.fixed.sessionSeconds = 0.0;
  p.fixed.statusText = nullptr;  // shown by the overlay, not by the display
  if (d.compact || !d.overlayOpen) {
    const ClockReading clock = ReadClock(d);
    p.shown = {clock.label, clock.clock};
  }
  if (d.compact || d.overlayOpen) return p;
  const BudgetLine budget = MakeBudgetLine(d);
  if (budget.shown) {
    p.shown.push_back(budget.text);
    p.shown.push_back(std::to_string(int(budget.tone)));
    p.budgetFill = budget.fill;
  }
  if (d.showEarnings) {
    p.shown.push_back(EarningsAmountText(d));
  } else {
    p.shown.push_back(FormatClock(d.todaySeconds));
    p.shown.push_back(FormatClock(d.sessionSeconds));
  }
  return p;
}

StatusWord MakeStatusWord(int status)
{
  switch (status) {
    case 0: return {Tr("status@@TRACKING"), Tone::Cyan, true};
    case 1: return {Tr("WAITING"), Tone::Amber, false};
    case 2: return {Tr("PAUSED"), Tone::Grey, false};
    default: return {Tr("OTHER INSTANCE"), Tone::Grey, false};
  }
}

std::string ProjectNameText(const DisplayState& d) { return d.projectName.empty() ? Tr("Click to name") : d.projectName; }

std::string EarningsAmountText(const DisplayState& d)
{
  return FormatMoney(d.projectSeconds / 3600.0 * d.hourlyRate, d.currency, true);
}

std::string RateText(const DisplayState& d) { return FormatMoney(d.hourlyRate, d.currency, true) + " / h"; }

}  // namespace chronalt
