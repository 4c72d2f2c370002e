/*
 * Turns view state and plain values into the words, numbers and bar position of the chain columns
 * and the status bar. The functions keep no state, and the number and unit formats come from
 * PageTexts.
 */
#include "RackTexts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "PageTexts.h"

namespace pc {

const char* const kBlindRunningLine = "BLIND TEST  |  SWITCH BLIND OFF TO REVEAL";

std::string MeasurementSummary(int32_t measure, float responseSeconds, float rangeDb)
{
  char text[96];
  // The two escaped bytes are the plus-minus sign in UTF-8.
  std::snprintf(text, sizeof text, "%s  |  %s  |  \xC2\xB1%.0f dB", MeasureLabel(measure),
                FormatResponse(responseSeconds).c_str(), static_cast<double>(rangeDb));
  return text;
}

std::string InputLoudnessText(float lufs) { return FormatLufs(lufs) + " LUFS"; }

int32_t BlindNumber(const ViewState& view, int32_t chain)
{
  // blindOrder maps position to chain, so this searches it backwards: in {3, 0, 1, 2} chain 0 is
  // at index 1 and gets number 2.
  for (size_t p = 0; p < view.blindOrder.size(); ++p)
    if (view.blindOrder[p] == chain)
      return static_cast<int32_t>(p) + 1;
  return 0;
}

std::string ChainStateWord(const ViewState& view, int32_t chain)
{
  if (view.blindRevealed)
    return "NO. " + std::to_string(BlindNumber(view, chain));
  if (view.mode == 1)
    return view.rackOn[static_cast<size_t>(std::clamp(chain, 0, 3))] ? "ON" : "OFF";
  return chain == view.listeningChain ? "LISTENING" : "CHAIN";
}

bool MatchAtLimit(float matchGainDb, float rangeDb) { return std::fabs(matchGainDb) >= rangeDb - 0.05f; }

std::string DryWetText(const ViewState& view, int32_t chain)
{
  if (view.mode != 1)
    return "RACK";
  // Rounded before the cast, which would cut a float 0.29 down to 28.
  const double percent = std::round(view.dryWet[static_cast<size_t>(std::clamp(chain, 0, 3))] * 100.0);
  return std::to_string(static_cast<int>(percent)) + " %";
}

// -24 dB gives 0 and 12 dB gives 0.75; values beyond 24 dB either way stay at the ends.
float TrimSpanEnd(float trimDb) { return 0.5f + 0.5f * std::clamp(trimDb / 24.0f, -1.0f, 1.0f); }

}  // namespace pc
