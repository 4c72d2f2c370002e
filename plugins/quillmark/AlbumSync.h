#pragma once
// Keeps each album's sidecar and table up to date with the notes of its member songs: notices changes through the
// registry, lets them settle, dates the song's record and rewrites both files on one worker thread.
#include <juce_events/juce_events.h>

#include <memory>

#include "album/AlbumRecords.h"

namespace kelvara::album {

struct AlbumMembership {
  juce::String albumPath;  // the album's .xlsx; empty: in no album
  juce::String albumSong;
  int64_t time = 0;
};

inline constexpr int kPollMs = 250, kSettleMs = 2500, kRestoreSettleMs = 1500, kRetryMs = 30000;
inline constexpr int kShutdownWaitMs = 20000;

// Status texts of a save.
inline const char* const kStatusSidecarFailed = "Konnte nicht speichern";
inline const char* const kStatusTableBusy = "Tabelle gerade geöffnet? Neuer Versuch gleich";
inline const char* const kStatusNoFolder = "Album-Ordner nicht gefunden";
// A table file that exists without our sidecar belongs to someone else; it is never overwritten.
inline const char* const kStatusForeignTable =
    "Diese Tabelle ist keine KV-Quillmark-Album-Tabelle und wird nicht überschrieben.";
// A table a project's state names but that is not there: only the album panel's dialog makes new ones.
inline const char* const kStatusTableMissing = "Album-Tabelle nicht gefunden";

// A restored album path counts only when it can name a table: absolute and ending in .xlsx.
bool isUsableAlbumPath(const juce::String& path);
// The table exists but no readable sidecar of ours lies beside it.
bool isForeignTable(const juce::File& table);
// The table is a file with a readable sidecar of ours beside it: the only kind a restored membership writes over.
bool isOwnTable(const juce::File& table);

class Sync : public juce::ChangeListener, public juce::Timer {
public:
  Sync();
  ~Sync() override;

  AlbumMembership membershipOf(const juce::String& projectId) const;
  void setMembership(const juce::String& projectId, const juce::String& albumPath, const juce::String& songTitle);
  void leaveAlbum(const juce::String& projectId);
  void restoreMembership(const juce::String& projectId, const juce::String& albumPath, const juce::String& songTitle,
                         int64_t time);
  void mergeAlbumCopy(const juce::String& albumPath, const juce::String& albumCopy);
  juce::String albumCopyFor(const juce::String& projectId) const;
  juce::String statusOf(const juce::String& albumPath) const;
  AlbumSongList songsOf(const juce::String& albumPath) const;
  bool writeNow(const juce::String& projectId);
  void markDirty(const juce::String& projectId, int delayMs);
  AlbumSong buildSongSnapshot(const juce::String& projectId) const;

  void changeListenerCallback(juce::ChangeBroadcaster*) override;
  void timerCallback() override;

  // Tests: blocks until the worker has run every queued write.
  void waitForQueuedWrites();
  bool hasDueSongs() const;

  struct Core;
  class Worker;

private:
  std::shared_ptr<Core> core;
  std::unique_ptr<Worker> worker;
};

}  // namespace kelvara::album
