// The track list: every hub track arranged in learned groups and name groups, as the editor and a new session
// see it.
#include <algorithm>
#include <climits>
#include <cmath>
#include <set>

#include "TrackClassifier.h"
#include "TrackClient.h"

namespace zendrel {

// The result runs parallel to slots: names[i] belongs to slots[i], and BuildTrackGroups relies on
// that when it indexes both. For this client's own slot a non-empty local name wins over the one
// the hub holds.
std::vector<std::string> TrackClient::SlotNames(const std::vector<int32_t>& slots)
{
  std::vector<std::string> names;
  for (int32_t s : slots) names.push_back(s == slot && !name.empty() ? name : hub->TrackName(s));
  return names;
}

std::vector<TrackGroup> TrackClient::BuildTrackGroups()
{
  const std::vector<int32_t> slots = hub->ActiveSlots();
  const std::vector<std::string> names = SlotNames(slots);
  const TrackGrouping grouping = ClassifyTrackNames(names);
  const std::string focus = hub->FocusGroup();
  std::vector<LiveLink> links;
  if (hub->SessionOwnerActive()) links = hub->LiveLinks();

  std::vector<TrackEntry> entries;
  for (size_t i = 0; i < slots.size(); ++i) {
    TrackEntry e;
    e.slot = slots[i];
    e.name = names[i];
    e.isOwn = slots[i] == slot;
    e.status = e.isOwn ? status : hub->ReadStatus(slots[i]);
    const TrackClassification c = ClassifyTrackName(e.name);
    if (c.category != None) {
      e.label = c.label;
      e.order = c.order;
    }
    const TrackSlot& ts = hub->slots[size_t(slots[i])];
    e.spectralState = ts.spectralState.load();
    e.alignState = ts.alignState.load();
    // Live links carry the slot number as decimal text, so slot 12 matches the key "12". Without
    // an active session owner the list is empty and liveQuality keeps its default.
    const std::string key = std::to_string(slots[i]);
    for (const LiveLink& l : links)
      if (l.key == key) e.liveQuality = l.quality;
    entries.push_back(std::move(e));
  }

  std::vector<TrackGroup> groups;
  std::vector<bool> used(entries.size(), false);
  // The first unused entry with state 1 opens a learned group and collects every later entry with
  // the same solution and group number. Since j starts at i, the head is its own first member.
  for (size_t i = 0; i < entries.size(); ++i) {
    if (used[i] || entries[i].status.state != 1) continue;
    const TrackStatus& head = entries[i].status;
    TrackGroup g;
    g.key = "align " + std::to_string(head.solutionId) + " " + std::to_string(head.group);
    g.learnedGroup = true;
    std::set<int32_t> categories;
    for (size_t j = i; j < entries.size(); ++j) {
      const TrackStatus& st = entries[j].status;
      if (used[j] || st.state != 1 || st.solutionId != head.solutionId || st.group != head.group) continue;
      used[j] = true;
      g.members.push_back(entries[j]);
      categories.insert(ClassifyTrackName(entries[j].name).category);
    }
    const int drumKinds = int(std::count_if(categories.begin(), categories.end(), IsDrumCategory));
    // The reference comes first, then the others by distance from it, early or late alike. Equal
    // distances keep slot order.
    std::stable_sort(g.members.begin(), g.members.end(), [](const TrackEntry& a, const TrackEntry& b) {
      if (a.status.isReference != b.status.isReference) return a.status.isReference;
      return std::fabs(a.status.relativeDelay) < std::fabs(b.status.relativeDelay);
    });
    // The set counts categories, not tracks. Two drum categories alone give 2 of 2 and a drum kit;
    // with one other category it is 2 of 3, a band in one room.
    if (drumKinds >= 2) {
      g.label = drumKinds == int(categories.size()) ? "DRUM KIT" : "BAND \xC2\xB7 ONE ROOM";
    } else if (categories.size() == 1 && !g.members.front().label.empty()) {
      g.label = ClassifyTrackName(g.members.front().name).label;
    } else {
      g.label = "GROUP " + std::to_string(head.group + 1);
    }
    g.order = g.members.front().order;
    groups.push_back(std::move(g));
  }

  for (const NameGroup& ng : grouping.groups) {
    TrackGroup g;
    g.key = ng.key;
    g.label = ng.label;
    g.order = ng.order;
    g.selectable = ng.selectable;
    g.notOther = ng.notOther;
    // Name group members are indices into names, hence also into entries. Tracks already placed in
    // a learned group are skipped, and a name group left empty is dropped.
    for (int32_t m : ng.members)
      if (!used[size_t(m)]) g.members.push_back(entries[size_t(m)]);
    if (!g.members.empty()) groups.push_back(std::move(g));
  }

  const float seconds = hub->secondsAnalysed.load();
  for (TrackGroup& g : groups) {
    g.focused = !focus.empty() && focus == g.key;
    if (g.members.size() < 2) continue;
    // The lowest known quality in the group counts; negative values mean unknown. If none is
    // known, q stays at INT32_MAX and fails the test below.
    int q = INT32_MAX;
    for (const TrackEntry& e : g.members)
      if (e.liveQuality >= 0) q = std::min(q, e.liveQuality);
    if (q <= 2) {
      g.quality = q;
      g.seconds = seconds;
    }
  }
  return groups;
}

// Empty when nothing is focused, and also when the focused key matches none of the groups just
// rebuilt.
std::string TrackClient::FocusedGroupLabel()
{
  const std::string focus = hub->FocusGroup();
  if (focus.empty()) return {};
  for (const TrackGroup& g : BuildTrackGroups())
    if (g.key == focus) return g.label;
  return {};
}

}  // namespace zendrel
