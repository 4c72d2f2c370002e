#pragma once
// The words and values of the chain columns and the status bar, decided from the view state.
#include <cstdint>
#include <string>

#include "ViewState.h"

namespace pc {

extern const char* const kBlindRunningLine;

// "MOMENTARY  |  50 ms  |  ±24 dB"
std::string MeasurementSummary(int32_t measure, float responseSeconds, float rangeDb);
std::string InputLoudnessText(float lufs);

// 1 + the listening position the chain stood behind, 0 when it stood behind none.
int32_t BlindNumber(const ViewState& view, int32_t chain);
// "NO. n" after a reveal, else ON / OFF in rack mode, else LISTENING or CHAIN.
std::string ChainStateWord(const ViewState& view, int32_t chain);

// The match gain has reached its range and can correct no further.
bool MatchAtLimit(float matchGainDb, float rangeDb);
// Rack mode shows the percentage, chain compare mode the word RACK.
std::string DryWetText(const ViewState& view, int32_t chain);
// Where the TRIM bar's fill ends, 0.5 being 0 dB.
float TrimSpanEnd(float trimDb);

}  // namespace pc
