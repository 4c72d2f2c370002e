/*
 * Turns changes of notes and memberships into writes of an album's sidecar and table. A change
 * gives its project a due time; the timer collects the projects that are due, dates a snapshot of
 * each song and queues it for one worker thread, which merges it with the sidecar on disk and
 * replaces both files. A write that fails in a folder that was found makes its project due again.
 * The maps in between sit behind one mutex that is not recursive, so it is released before file
 * work, calls to the registry and calls to methods that lock it themselves.
 */
#include "AlbumSync.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <set>
#include <string>
#include <thread>

#include "Clock.h"
#include "NotesRegistry.h"
#include "album/AlbumXlsx.h"
#include "import/Utf8Text.h"
#include "platform/OpenedFolder.h"
#include "platform/ThreadName.h"

namespace kelvara::album {

namespace {

// A sidecar above this limit is not read, and its table then counts as foreign.
constexpr juce::int64 kMaxSidecarBytes = 64 * 1024 * 1024;

// Lets a posted message find the synchroniser when it runs instead of carrying a pointer that may
// have died in the meantime.
std::atomic<Sync*> currentSync{nullptr};

// Leaves out id and time: a fresh snapshot has no date yet and must still match a dated record.
// Channels are compared by position, so a new order counts as a change.
bool SameContent(const AlbumSong& a, const AlbumSong& b)
{
  if (a.title != b.title || a.projectNote != b.projectNote || a.channels.size() != b.channels.size()) return false;
  for (size_t i = 0; i < a.channels.size(); ++i) {
    const AlbumChannel &x = a.channels[i], &y = b.channels[i];
    if (x.name != y.name || x.colour != y.colour || x.note != y.note) return false;
  }
  return true;
}

// An album's files as its path leads to them now: the table's folder opened once (a link at the table's name
// followed to its target), so that the check of the table and every read and write after it land in that folder,
// wherever a link on the path points by then.
struct AlbumFiles {
  kv::platform::ResolveOutcome outcome = kv::platform::ResolveOutcome::NoFolder;
  kv::platform::ResolvedFile table;
  std::string sidecar;  // its name in the table's folder
  struct stat tableStat {};
  bool tableExists = false;
  std::optional<AlbumSongList> stored;  // the sidecar's songs; nothing when missing, too large, unreadable or not ours

  explicit AlbumFiles(const juce::String& path)
  {
    outcome = kv::platform::ResolveFile(path.toStdString(), table);
    // Leaves tableExists false and stored empty, so an unresolved path is neither an own nor a
    // foreign table.
    if (!resolved()) return;
    sidecar = albumSidecarNameFor(juce::String::fromUTF8(table.name.c_str())).toStdString();
    tableExists = table.folder.Stat(table.name, tableStat);
    std::string bytes;
    if (table.folder.ReadRegularFile(sidecar, bytes, size_t(kMaxSidecarBytes)) == kv::platform::ReadOutcome::Read)
      stored = readOwnAlbumSidecar(textFromUtf8(bytes.data(), bytes.size()));
  }
  bool resolved() const { return outcome == kv::platform::ResolveOutcome::Resolved; }
  // tableStat holds something only after a successful Stat, hence the order of the tests. A folder
  // with the table's name is not an own table.
  bool ownTable() const { return tableExists && S_ISREG(tableStat.st_mode) && stored.has_value(); }
};

}  // namespace

bool isUsableAlbumPath(const juce::String& path)
{
  return juce::File::isAbsolutePath(path) && path.endsWithIgnoreCase(".xlsx");
}

bool isForeignTable(const juce::File& table)
{
  const AlbumFiles files(table.getFullPathName());
  return files.tableExists && !files.stored.has_value();
}

bool isOwnTable(const juce::File& table) { return AlbumFiles(table.getFullPathName()).ownTable(); }

// The maps, shared by the synchroniser and its queued writes: a write that outlives the synchroniser still owns
// everything it touches.
struct Sync::Core {
  // Guards all the maps below. memberships, lastWritten, due and restored go by project id, albums
  // and statusTexts by album path.
  mutable std::mutex syncMutex;
  std::map<juce::String, AlbumMembership> memberships;
  std::map<juce::String, AlbumSongList> albums;
  // The record last handed over for writing, stored before the write runs; an entry does not prove
  // that the files were replaced.
  std::map<juce::String, AlbumSong> lastWritten;
  std::map<juce::String, juce::String> statusTexts;
  std::map<juce::String, int64_t> due;
  std::set<juce::String> restored;  // memberships that came from a state, not from the user

  // The last call wins, so further changes push the write back: with a delay of 2500, calls at 0
  // and 1000 make the song due at 3500. The worker calls this too, after a failed write.
  void markDirty(const juce::String& projectId, int delayMs)
  {
    {
      std::lock_guard lock(syncMutex);
      due[projectId] = nowMillis() + delayMs;
    }
    // A JUCE timer needs the message thread, so the start is posted there. Without a message
    // manager the due time is only noted.
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr) {
      juce::MessageManager::callAsync([] {
        Sync* sync = currentSync.load();
        // startTimer on a running timer would begin its interval again, and frequent changes could
        // then hold off the callback.
        if (sync && !sync->isTimerRunning()) sync->startTimer(kPollMs);
      });
    }
  }

  // Works on a copy of the cached songs so that slow file access does not block the other users of
  // the maps. Runs on the worker, or on the caller's thread through writeNow, and returns true
  // only when both files were replaced.
  bool writeAlbum(const juce::String& path, const AlbumSong& song, bool fromState)
  {
    AlbumSongList working;
    {
      std::lock_guard lock(syncMutex);
      if (const auto it = albums.find(path); it != albums.end()) working = it->second;
    }
    const AlbumFiles files(path);
    const kv::platform::OpenedFolder& folder = files.table.folder;
    bool result = false, refused = false;
    juce::String status;
    // A path from a project's state neither makes a file nor replaces one that is not our own table.
    if (fromState && !files.ownTable()) {
      refused = true;
      status = juce::String::fromUTF8(files.tableExists ? kStatusForeignTable
                                      : files.outcome == kv::platform::ResolveOutcome::NoFolder ||
                                              files.outcome == kv::platform::ResolveOutcome::BadPath
                                          ? kStatusNoFolder
                                          : kStatusTableMissing);
    } else {
      // Both files are rewritten whole from this list, so what the sidecar holds now has to go in
      // first; this song follows last.
      if (files.stored) mergeAlbumSongs(working, *files.stored);
      upsertAlbumSong(working, song);
      if (files.resolved()) {
        const std::string json = writeAlbumSidecar(working).toStdString();
        // The sidecar goes first: if a new album's save stops between the two, a sidecar without a
        // table remains, not a table that would count as foreign. The table is tried even when the
        // sidecar failed.
        const bool sidecarOk = folder.ReplaceFile(files.sidecar, json);
        const juce::MemoryBlock xlsx =
            writeAlbumXlsx(juce::File(path).getFileNameWithoutExtension(), working, juce::Time(nowMillis()));
        const bool tableOk =
            folder.ReplaceFile(files.table.name, std::string(static_cast<const char*>(xlsx.getData()), xlsx.getSize()));
        result = sidecarOk && tableOk;
        status = result ? "Gespeichert " + juce::Time(nowMillis()).formatted("%H:%M")
                        : juce::String::fromUTF8(sidecarOk ? kStatusTableBusy : kStatusSidecarFailed);
      } else {
        status = juce::String::fromUTF8(kStatusNoFolder);
      }
    }
    {
      std::lock_guard lock(syncMutex);
      // Merged, not assigned, because mergeAlbumCopy may have added songs while the files were
      // written. After a refusal working is still the plain copy, without this song.
      mergeAlbumSongs(albums[path], working);
      statusTexts[path] = status;
    }
    // Only a failed write into a folder that was found is tried again by itself; a refusal or a
    // missing folder waits for the next change. The lock above is released by now, as markDirty
    // takes it again.
    if (!result && !refused && files.resolved()) markDirty(song.id, kRetryMs);
    // This also reaches changeListenerCallback. The song written matches lastWritten there, so a
    // save does not set off the next one.
    NotesRegistry::instance().broadcast();
    return result;
  }
};

// One worker thread "Pool" that runs the writes in order. At shutdown waiting writes are dropped; a running one
// is waited for up to a limit and then left to finish on its own with the data it owns.
class Sync::Worker {
public:
  // The thread holds its own share of the state, so mutex, queue and flags outlive the Worker when
  // the destructor has to detach it.
  Worker() : state(std::make_shared<State>())
  {
    thread = std::thread([s = state] {
      kv::platform::NameThisThread(kv::platform::ThreadName("KV Quillmark", "Pool"));
      std::unique_lock lock(s->mutex);
      for (;;) {
        s->wake.wait(lock, [&] { return s->stop || !s->jobs.empty(); });
        // Stop alone does not end the loop while jobs wait; the destructor empties the queue under
        // the same lock that sets stop.
        if (s->jobs.empty()) break;
        std::function<void()> job = std::move(s->jobs.front());
        s->jobs.pop_front();
        // Set before the lock is released, or waitUntilIdle could see an empty queue while the
        // last job is still running.
        s->busy = true;
        lock.unlock();
        job();
        // Drops what the job captured, perhaps the last share of the Core, while the mutex is
        // free.
        job = nullptr;
        lock.lock();
        s->busy = false;
        s->idle.notify_all();
      }
      s->finished = true;
      s->idle.notify_all();
    });
  }

  ~Worker()
  {
    std::unique_lock lock(state->mutex);
    state->stop = true;
    state->jobs.clear();
    state->wake.notify_all();
    // Waits for finished, which the thread sets as its last step, so the join after it is short.
    const bool done = state->idle.wait_for(lock, std::chrono::milliseconds(kShutdownWaitMs),
                                           [&] { return state->finished; });
    lock.unlock();
    if (done)
      thread.join();
    else
      thread.detach();
  }

  void add(std::function<void()> job)
  {
    std::lock_guard lock(state->mutex);
    state->jobs.push_back(std::move(job));
    state->wake.notify_all();
  }

  // Must not be called from within a job: busy stays true until that job returns.
  void waitUntilIdle()
  {
    std::unique_lock lock(state->mutex);
    state->idle.wait(lock, [&] { return state->jobs.empty() && !state->busy; });
  }

private:
  struct State {
    std::mutex mutex;
    std::condition_variable wake, idle;
    std::deque<std::function<void()>> jobs;
    bool stop = false, busy = false, finished = false;
  };
  std::shared_ptr<State> state;
  std::thread thread;
};

Sync::Sync() : core(std::make_shared<Core>()), worker(std::make_unique<Worker>())
{
  currentSync.store(this);
  NotesRegistry::instance().addChangeListener(this);
}

Sync::~Sync()
{
  NotesRegistry::instance().removeChangeListener(this);
  stopTimer();
  // Listener and timer are gone by now, so neither can queue new work. A write still running may
  // call Core::markDirty, which works because the job shares the Core.
  worker.reset();
  Sync* self = this;
  // Clears the pointer only while it still names this object, so a synchroniser made later stays
  // registered.
  currentSync.compare_exchange_strong(self, nullptr);
}

AlbumMembership Sync::membershipOf(const juce::String& projectId) const
{
  std::lock_guard lock(core->syncMutex);
  const auto it = core->memberships.find(projectId);
  return it == core->memberships.end() ? AlbumMembership{} : it->second;
}

void Sync::setMembership(const juce::String& projectId, const juce::String& albumPath, const juce::String& songTitle)
{
  {
    std::lock_guard lock(core->syncMutex);
    AlbumMembership& m = core->memberships[projectId];
    // The time always rises, even if the clock went back: after 5000, a clock at 4000 gives 5001.
    m = {albumPath, songTitle, std::max(nowMillis(), m.time + 1)};
    // Without its last record the song counts as changed, so it is written to the new album even
    // when no note differs.
    core->lastWritten.erase(projectId);
    // The user's own choice lifts the limit on restored memberships: writeAlbum may now make a new
    // table.
    core->restored.erase(projectId);
  }
  NotesRegistry::instance().broadcast();
  markDirty(projectId, kSettleMs);
}

// The entry stays, with an empty path and a newer time, so an older saved state cannot bring the
// membership back.
void Sync::leaveAlbum(const juce::String& projectId) { setMembership(projectId, {}, {}); }

void Sync::restoreMembership(const juce::String& projectId, const juce::String& albumPath,
                             const juce::String& songTitle, int64_t time)
{
  if (projectId.isEmpty() || time <= 0) return;
  // An empty path passes on purpose: it restores the fact that the project left its album.
  if (albumPath.isNotEmpty() && !isUsableAlbumPath(albumPath)) return;
  {
    std::lock_guard lock(core->syncMutex);
    AlbumMembership& m = core->memberships[projectId];
    // Of two memberships the later one holds, and a tie keeps the present one. A new entry has
    // time 0 and always gives way, since time is above 0 here.
    if (m.time >= time) return;
    m = {albumPath, songTitle, time};
    core->restored.insert(projectId);
  }
  if (albumPath.isNotEmpty()) markDirty(projectId, kRestoreSettleMs);
}

void Sync::mergeAlbumCopy(const juce::String& albumPath, const juce::String& albumCopy)
{
  if (albumPath.isEmpty() || albumCopy.isEmpty()) return;
  // Parsed before the lock is taken; only the merge needs the map.
  const AlbumSongList songs = readAlbumSidecar(albumCopy);
  std::lock_guard lock(core->syncMutex);
  mergeAlbumSongs(core->albums[albumPath], songs);
}

juce::String Sync::albumCopyFor(const juce::String& projectId) const
{
  std::lock_guard lock(core->syncMutex);
  const auto m = core->memberships.find(projectId);
  if (m == core->memberships.end() || m->second.albumPath.isEmpty()) return {};
  const auto songs = core->albums.find(m->second.albumPath);
  if (songs == core->albums.end() || songs->second.empty()) return {};
  return writeAlbumSidecar(songs->second);
}

juce::String Sync::statusOf(const juce::String& albumPath) const
{
  std::lock_guard lock(core->syncMutex);
  const auto it = core->statusTexts.find(albumPath);
  return it == core->statusTexts.end() ? juce::String() : it->second;
}

AlbumSongList Sync::songsOf(const juce::String& albumPath) const
{
  std::lock_guard lock(core->syncMutex);
  const auto it = core->albums.find(albumPath);
  return it == core->albums.end() ? AlbumSongList{} : it->second;
}

void Sync::markDirty(const juce::String& projectId, int delayMs) { core->markDirty(projectId, delayMs); }

// Takes syncMutex through membershipOf, so the caller must not hold it. The time stays unset for
// the caller to fill in.
AlbumSong Sync::buildSongSnapshot(const juce::String& projectId) const
{
  NotesRegistry& registry = NotesRegistry::instance();
  AlbumSong song;
  song.id = projectId;
  song.title = membershipOf(projectId).albumSong.trim();
  if (song.title.isEmpty()) song.title = "Ohne Titel";
  song.projectNote = registry.projectNote(projectId);
  for (const InstanceInfo& info : registry.snapshot()) {
    // Tracks whose note is blank get no row in the album.
    if (info.projectId != projectId || info.note.trim().isEmpty()) continue;
    song.channels.push_back({info.displayName.isEmpty() ? juce::String("Kanal") : info.displayName, info.colour,
                             info.note});
  }
  return song;
}

void Sync::changeListenerCallback(juce::ChangeBroadcaster*)
{
  // Copied out first because buildSongSnapshot and markDirty lock the mutex themselves.
  std::vector<std::pair<juce::String, AlbumMembership>> members;
  {
    std::lock_guard lock(core->syncMutex);
    for (const auto& [id, m] : core->memberships)
      if (m.albumPath.isNotEmpty()) members.emplace_back(id, m);
  }
  for (const auto& [id, m] : members) {
    const AlbumSong snapshot = buildSongSnapshot(id);
    bool changed = false;
    {
      std::lock_guard lock(core->syncMutex);
      const auto it = core->lastWritten.find(id);
      changed = it == core->lastWritten.end() || !SameContent(it->second, snapshot);
    }
    // Each broadcast that finds the song still different starts the settling time again.
    if (changed) markDirty(id, kSettleMs);
  }
}

void Sync::timerCallback()
{
  std::vector<juce::String> ready;
  {
    std::lock_guard lock(core->syncMutex);
    const int64_t now = nowMillis();
    for (auto it = core->due.begin(); it != core->due.end();) {
      if (it->second <= now) {
        ready.push_back(it->first);
        it = core->due.erase(it);
      } else {
        ++it;
      }
    }
    // Decided under the lock: a project marked after this posts its own start of the timer.
    if (core->due.empty()) stopTimer();
  }
  NotesRegistry& registry = NotesRegistry::instance();
  for (const juce::String& id : ready) {
    const AlbumMembership m = membershipOf(id);
    // When a project's last instance goes, the registry forgets its note, so a snapshot now would
    // write an emptied song.
    if (m.albumPath.isEmpty() || !registry.isProjectLive(id)) continue;
    AlbumSong song = buildSongSnapshot(id);
    bool fromState = false;
    {
      std::lock_guard lock(core->syncMutex);
      const auto last = core->lastWritten.find(id);
      const auto cached = findAlbumSong(core->albums[m.albumPath], id);
      // The date moves only with the content. A song dated 1000 and tried again at 31000 keeps
      // 1000, so a mere repeat does not look newer than it is.
      if (last != core->lastWritten.end() && SameContent(last->second, song))
        song.time = last->second.time;
      else if (cached && SameContent(*cached, song))
        song.time = cached->time;
      else
        song.time = nowMillis();
      core->lastWritten[id] = song;
      fromState = core->restored.count(id) > 0;
    }
    // Captures copies and the Core, never this, because the job may outlive the synchroniser.
    worker->add([c = core, path = m.albumPath, song, fromState] { c->writeAlbum(path, song, fromState); });
  }
}

// Writes on the calling thread, past the queue, and returns after the attempt. The song is dated
// now even if unchanged, and a due time already set stays.
bool Sync::writeNow(const juce::String& projectId)
{
  const AlbumMembership m = membershipOf(projectId);
  if (m.albumPath.isEmpty()) return false;
  AlbumSong song = buildSongSnapshot(projectId);
  song.time = nowMillis();
  bool fromState = false;
  {
    std::lock_guard lock(core->syncMutex);
    core->lastWritten[projectId] = song;
    fromState = core->restored.count(projectId) > 0;
  }
  return core->writeAlbum(m.albumPath, song, fromState);
}

void Sync::waitForQueuedWrites() { worker->waitUntilIdle(); }

// Songs already handed to the worker no longer count here; waitForQueuedWrites covers those.
bool Sync::hasDueSongs() const
{
  std::lock_guard lock(core->syncMutex);
  return !core->due.empty();
}

}  // namespace kelvara::album
