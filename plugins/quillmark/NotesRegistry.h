#pragma once
// The process-wide list of live instances and the project notes: what lets every editor see every track's note,
// the project note be shared by all instances of a project, and the album synchroniser collect a song's notes.
#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

#include <map>
#include <mutex>
#include <vector>

namespace kelvara {

class QuillmarkProcessor;

struct ProjectNote {
  juce::String note;
  int64_t time = 0;
};

struct InstanceInfo {
  QuillmarkProcessor* processor = nullptr;  // valid only while the instance lives; use on the message thread
  juce::String instanceId, projectId, displayName;
  juce::Colour colour;
  juce::String note;
};

class NotesRegistry : public juce::ChangeBroadcaster {
public:
  static NotesRegistry& instance();

  void add(QuillmarkProcessor& processor);
  void remove(QuillmarkProcessor& processor);
  bool isProjectLive(const juce::String& projectId);
  juce::String currentProjectId();
  void setLastProjectId(const juce::String& projectId);

  juce::String projectNote(const juce::String& projectId);
  int64_t projectNoteTime(const juce::String& projectId);
  void setProjectNote(const juce::String& projectId, const juce::String& note);
  void mergeProjectNote(const juce::String& projectId, const juce::String& note, int64_t time);
  bool setInstanceNote(const juce::String& instanceId, const juce::String& note);

  std::vector<InstanceInfo> snapshot();
  void broadcast();

  // The constructor's two steps under one lock: choose the project id, then join the live list.
  juce::String addChoosingProject(QuillmarkProcessor& processor);

private:
  NotesRegistry() = default;
  juce::String currentProjectIdLocked();

  std::mutex registryMutex;
  // Held while another instance is told of a change outside registryMutex; remove() takes it after the instance left
  // the list, so an instance is never destroyed while told. Recursive: the host may answer on the same thread.
  std::recursive_mutex tellingMutex;
  std::vector<QuillmarkProcessor*> live;
  juce::String lastProjectId;
  std::map<juce::String, ProjectNote> projectNotes;
};

}  // namespace kelvara
