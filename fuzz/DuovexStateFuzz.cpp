// KV Duovex's state chunk and the preset text inside it (also the content of preset files). A text that parses must
// write out and read back, and be stable from the second writing on (the filter's 10 digits may merge close edges
// once); nothing may crash or leave a number non-finite, nor an offset beyond the hour the player is safe with.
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
  kelvara::PresetState again;
  Check(kelvara::PresetState::Parse(kelvara::PresetState::Format(state), again));
  const std::string written = kelvara::PresetState::Format(again);
  kelvara::PresetState third;
  Check(kelvara::PresetState::Parse(written, third));
  Check(third == again || kelvara::PresetState::Format(third) == written);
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
  if (kelvara::FilterSettingsFromText(std::string(reinterpret_cast<const char*>(data), size), filter))
    Check(std::isfinite(filter.frequency) && filter.edges[0] < filter.edges[4]);
  return 0;
}
