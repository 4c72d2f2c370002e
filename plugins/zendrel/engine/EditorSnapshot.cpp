/*
 * Copies the hub's session words, the client's own status and freshly built track groups into the
 * snapshot, then searches those groups for the entry marked as own.
 */
#include "EditorSnapshot.h"

namespace zendrel {

void FillEditorSnapshot(EditorSnapshot& snapshot, TrackClient& client)
{
  PhaseHub& hub = *client.hub;
  snapshot.learning = hub.SessionOwnerActive();
  snapshot.heard = hub.secondsAnalysed.load();
  snapshot.needed = 10.0f;
  snapshot.participants = hub.participantCount.load();
  snapshot.focusedGroupLabel = client.FocusedGroupLabel();
  snapshot.ownStatus = client.status;
  snapshot.sampleRate = client.sampleRate;
  snapshot.showSamples = hub.delaysInSamples.load();
  snapshot.groups = client.BuildTrackGroups();
  // Reset first, so a reused snapshot does not keep an old name or colour when no group holds an
  // own entry.
  snapshot.ownName.clear();
  snapshot.ownGroupColour = 0;
  for (const TrackGroup& group : snapshot.groups)
    for (const TrackEntry& member : group.members)
      if (member.isOwn) {
        snapshot.ownName = member.name;
        snapshot.ownGroupColour = group.order;
      }
}

}  // namespace zendrel
