/*
 * Holds the live instances and the project notes behind one lock and tells listeners when notes or
 * the list change. Instances join through add or addChoosingProject and leave through remove; the
 * last one of a project takes the project's note with it. Hosts and listeners are told after the
 * registry lock is released, while a second lock keeps an instance alive as it is being told.
 */
#include "NotesRegistry.h"

#include <algorithm>

#include "Clock.h"
#include "QuillmarkProcessor.h"

namespace kelvara {

namespace {
// Times of one project rise strictly, even within one millisecond or when the clock went back.
int64_t NextStamp(int64_t previous) { return std::max(nowMillis(), previous + 1); }
}  // namespace

NotesRegistry& NotesRegistry::instance()
{
  static NotesRegistry registry;
  return registry;
}

void NotesRegistry::add(QuillmarkProcessor& processor)
{
  {
    std::lock_guard lock(registryMutex);
    live.push_back(&processor);
  }
  broadcast();
}

juce::String NotesRegistry::addChoosingProject(QuillmarkProcessor& processor)
{
  juce::String projectId;
  {
    std::lock_guard lock(registryMutex);
    // Chosen before the instance joins the list, or live.back() could be the new instance itself.
    projectId = currentProjectIdLocked();
    live.push_back(&processor);
  }
  return projectId;
}

// The two locks are taken one after the other, never nested: setInstanceNote takes tellingMutex
// first and registryMutex inside it, so holding them here the other way round could deadlock.
void NotesRegistry::remove(QuillmarkProcessor& processor)
{
  {
    std::lock_guard lock(registryMutex);
    const juce::String projectId = processor.getProjectId();
    live.erase(std::remove(live.begin(), live.end(), &processor), live.end());
    const bool stillLive = std::any_of(live.begin(), live.end(),
                                       [&](QuillmarkProcessor* p) { return p->getProjectId() == projectId; });
    if (!stillLive) projectNotes.erase(projectId);
  }
  { std::lock_guard waitForTelling(tellingMutex); }
  broadcast();
}

bool NotesRegistry::isProjectLive(const juce::String& projectId)
{
  std::lock_guard lock(registryMutex);
  return std::any_of(live.begin(), live.end(), [&](QuillmarkProcessor* p) { return p->getProjectId() == projectId; });
}

// The caller holds registryMutex. The last project set wins while it has a live instance, then the
// project of the newest instance. With no instances each call makes a new id, which is not stored.
juce::String NotesRegistry::currentProjectIdLocked()
{
  if (lastProjectId.isNotEmpty() &&
      std::any_of(live.begin(), live.end(), [&](QuillmarkProcessor* p) { return p->getProjectId() == lastProjectId; }))
    return lastProjectId;
  if (!live.empty()) return live.back()->getProjectId();
  return juce::Uuid().toString();
}

juce::String NotesRegistry::currentProjectId()
{
  std::lock_guard lock(registryMutex);
  return currentProjectIdLocked();
}

void NotesRegistry::setLastProjectId(const juce::String& projectId)
{
  std::lock_guard lock(registryMutex);
  lastProjectId = projectId;
}

juce::String NotesRegistry::projectNote(const juce::String& projectId)
{
  std::lock_guard lock(registryMutex);
  const auto it = projectNotes.find(projectId);
  return it == projectNotes.end() ? juce::String() : it->second.note;
}

int64_t NotesRegistry::projectNoteTime(const juce::String& projectId)
{
  std::lock_guard lock(registryMutex);
  const auto it = projectNotes.find(projectId);
  return it == projectNotes.end() ? 0 : it->second.time;
}

void NotesRegistry::setProjectNote(const juce::String& projectId, const juce::String& note)
{
  {
    std::lock_guard lock(registryMutex);
    ProjectNote& entry = projectNotes[projectId];
    // The same text keeps its time, so it does not outrank a newer note in a later merge.
    if (entry.note == note) return;
    entry.note = note;
    entry.time = NextStamp(entry.time);
  }
  broadcast();
}

void NotesRegistry::mergeProjectNote(const juce::String& projectId, const juce::String& note, int64_t time)
{
  if (projectId.isEmpty() || time <= 0) return;
  {
    std::lock_guard lock(registryMutex);
    ProjectNote& entry = projectNotes[projectId];
    // A tie keeps the note already here, so merging the same state twice changes nothing.
    if (entry.time >= time) return;
    entry.note = note;
    entry.time = time;
  }
  broadcast();
}

// Returns whether the instance was found, even if its text was already the same. tellingMutex is
// taken before the search, so the instance found cannot finish remove until the host has been
// told.
bool NotesRegistry::setInstanceNote(const juce::String& instanceId, const juce::String& note)
{
  QuillmarkProcessor* changed = nullptr;
  std::unique_lock telling(tellingMutex);
  {
    std::lock_guard lock(registryMutex);
    const auto it = std::find_if(live.begin(), live.end(),
                                 [&](QuillmarkProcessor* p) { return p->instanceId == instanceId; });
    if (it == live.end()) return false;
    if ((*it)->replaceNote(note)) changed = *it;
  }
  if (changed) {
    // registryMutex is free here because the host may answer at once with calls that need it.
    changed->tellHostStateChanged();
    broadcast();
  }
  return true;
}

std::vector<InstanceInfo> NotesRegistry::snapshot()
{
  std::lock_guard lock(registryMutex);
  std::vector<InstanceInfo> out;
  out.reserve(live.size());
  for (QuillmarkProcessor* p : live)
    out.push_back({p, p->instanceId, p->getProjectId(), p->getDisplayName(), p->getTrackColour(), p->getNote()});
  return out;
}

void NotesRegistry::broadcast() { sendChangeMessage(); }

}  // namespace kelvara
