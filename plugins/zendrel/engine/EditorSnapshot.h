#pragma once
// What one editor frame shows, taken fresh from the hub, the track list and the plug-in's parameters; the editor
// paints from it and keeps only the last one, to tell whether anything changed.
#include <cstdint>
#include <string>
#include <vector>

#include "TrackClient.h"

namespace zendrel {

struct EditorSnapshot {
  bool learning = false;
  float heard = 0.0f;    // seconds heard together by the running session
  float needed = 10.0f;  // seconds a session wants
  int participants = 0;
  std::string focusedGroupLabel;
  std::string ownName;
  int ownGroupColour = 0;
  uint32_t hostColour = 0;  // 0x01RRGGBB, 0 for none
  TrackStatus ownStatus;
  double sampleRate = 48000.0;
  bool showSamples = false;
  bool alignOn = true, spectralOn = true, polarityOn = false;
  float trim = 0.0f;  // ms
  float trimMaximum = 5.0f;
  std::vector<TrackGroup> groups;
  std::string versionText;

  // An open editor draws again only when this differs from what its last frame showed.
  bool operator==(const EditorSnapshot&) const = default;
};

// The items that come from the hub and the track list.
void FillEditorSnapshot(EditorSnapshot& snapshot, TrackClient& client);

}  // namespace zendrel
