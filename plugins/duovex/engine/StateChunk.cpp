/*
 * Packs the state text into the host's chunk behind a version number and unpacks it again. The
 * reader chooses the layout by that number and converts the older one to text, so callers handle a
 * single form.
 */
#include "StateChunk.h"

#include <cmath>

#include "PresetText.h"

namespace kelvara {
namespace {

// Fields must be read in exactly this order, each starting where the last one ended. Offsets,
// trims, banks and filter are not in this layout and keep their defaults.
int ReadLegacy(const iplug::IByteChunk& chunk, int pos, std::string& stateText)
{
  PresetState s;
  int32_t matching = 0, mode = 0;
  for (std::string* text : {&s.referencePath, &s.versionFolder, &s.selectedVersion})
    if (pos = chunk.GetStr(*text, pos); pos < 0) return -1;
  if (pos = chunk.Get(&matching, pos); pos < 0) return -1;
  if (pos = chunk.Get(&mode, pos); pos < 0) return -1;
  for (double& cue : s.cues) {
    if (pos = chunk.Get(&cue, pos); pos < 0) return -1;
    if (!std::isfinite(cue)) cue = -1.0;
  }
  s.matching = matching != 0;
  s.referencing = mode != 0;
  stateText = PresetState::Format(s);
  return pos;
}

}  // namespace

bool WriteStateChunk(iplug::IByteChunk& chunk, const std::string& stateText)
{
  const int32_t version = kStateChunkVersion;
  return chunk.Put(&version) >= 0 && chunk.PutStr(stateText) >= 0;
}

int ReadStateChunk(const iplug::IByteChunk& chunk, int startPos, std::string& stateText)
{
  if (startPos < 0) return -1;
  int32_t version = 0;
  const int pos = chunk.Get(&version, startPos);
  if (pos < 0) return -1;
  // Read into a local first, so a chunk cut short leaves the caller's text alone.
  std::string text;
  int end = -1;
  if (version == kStateChunkVersion)
    end = chunk.GetStr(text, pos);
  else if (version == 1)
    end = ReadLegacy(chunk, pos, text);
  if (end < 0) return -1;
  stateText = std::move(text);
  return end;
}

}  // namespace kelvara
