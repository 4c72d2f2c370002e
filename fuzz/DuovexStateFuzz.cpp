// KV Duovex's state chunk and the preset text inside it (also the content of preset files). A text that parses must
// write out and read back to the same state, so a save and a restore change nothing; nothing may crash or leave a
// number non-finite, nor an offset beyond the hour the player is safe with.
#include <cmath>
#include <cstdint>
#include <string>

#include "PresetText.h"
#include "StateChunk.h"
#include "FuzzCheck.h"

namespace {

void CheckText(const std::string& text)
{
  kelvara::PresetState state;
  if (!kelvara::PresetState::Parse(text, state)) return;
  Check(std::isfinite(state.trimA) && std::isfinite(state.trimB));
  for (double c : state.cues) Check(std::isfinite(c));
  for (const auto& entry : state.offsets) Check(std::fabs(entry.second) <= kelvara::kMaxOffsetSeconds);
  for (const auto& entry : state.fileTrims) Check(std::isfinite(entry.second));
  const std::string written = kelvara::PresetState::Format(state);
  kelvara::PresetState again;
  Check(kelvara::PresetState::Parse(written, again));
  Check(kelvara::PresetState::Format(again) == written);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size > 1024 * 1024) return 0;
  iplug::IByteChunk chunk;
  chunk.PutBytes(data, int(size));
  std::string text;
  if (kelvara::ReadStateChunk(chunk, 0, text) >= 0) CheckText(text);
  // The same bytes as a preset file's text.
  CheckText(std::string(reinterpret_cast<const char*>(data), size));
  kelvara::ListeningFilterSettings filter;
  if (kelvara::FilterSettingsFromText(std::string(reinterpret_cast<const char*>(data), size), filter)) {
    Check(filter.edges[0] >= kelvara::kMinFilterHz && filter.edges[4] <= kelvara::kMaxFilterHz);
    kelvara::ListeningFilterSettings again;
    Check(kelvara::FilterSettingsFromText(kelvara::FilterSettingsToText(filter), again) && again == filter);
  }
  return 0;
}
