// The engine worker and the compare engine's rows: results applied only while current, statuses, alignment and
// the gains of the selected row. Preparation is replaced by a function the test holds, so time is driven here.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

#include "AnalysisSignals.h"
#include "AnalysisWorker.h"
#include "CompareEngine.h"

namespace {

namespace fs = std::filesystem;
using namespace kelvara;

// Holds every preparation until the test lets it through, and counts what started.
class Gate {
public:
  std::shared_ptr<const PreparedFile> Prepare(const fs::path& path, double rate)
  {
    std::unique_lock lock(mutex);
    ++started;
    changed.notify_all();
    changed.wait(lock, [&] { return released > 0; });
    --released;
    if (path.filename() == "broken.wav") throw std::runtime_error("Truncated WAV");
    const auto it = material.find(path.filename().string());
    const DecodedAudio audio = it != material.end() ? it->second : DecodedAudio{};
    lock.unlock();
    return PrepareDecoded(path, audio, rate);
  }
  void Release(int n = 1)
  {
    std::lock_guard lock(mutex);
    released += n;
    changed.notify_all();
  }
  void WaitStarted(int n)
  {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return started >= n; });
  }
  std::map<std::string, DecodedAudio> material;

private:
  std::mutex mutex;
  std::condition_variable changed;
  int started = 0;
  int released = 0;
};

// Waits until the worker posted n results (or more), polling the engine's queue through the worker's own count.
void WaitIdle(const EngineWorker& worker)
{
  while (worker.PendingJobCount() > 0) std::this_thread::yield();
}

TEST(EngineWorkerTest, ResultsCarryGenerationAndRateAndReferenceJobsGoFirst)
{
  Gate gate;
  EngineWorker worker(48000.0, [&](const fs::path& p, double r, const CancelCheck&) { return gate.Prepare(p, r); });
  worker.Post({1, "v1.wav", 0, 5});
  gate.WaitStarted(1);  // v1 is being prepared
  EXPECT_EQ(worker.PendingJobCount(), 1u);
  worker.Post({1, "v2.wav", 1, 5});
  worker.Post({0, "ref.wav", 0, 9});
  worker.SetRate(44100.0);  // v1 keeps the rate it started with
  EXPECT_EQ(worker.PendingJobCount(), 3u);
  gate.Release(3);
  WaitIdle(worker);
  const auto results = worker.TakeResults();
  ASSERT_EQ(results.size(), 3u);
  EXPECT_EQ(results[0].path, "v1.wav");
  EXPECT_EQ(results[0].rate, 48000.0);
  EXPECT_EQ(results[1].path, "ref.wav");
  EXPECT_EQ(results[1].rate, 44100.0);
  EXPECT_EQ(results[2].path, "v2.wav");
  EXPECT_FALSE(IsCurrentResult(results[0], 9, 5, 44100.0));  // old rate
  EXPECT_TRUE(IsCurrentResult(results[1], 9, 5, 44100.0));
  EXPECT_FALSE(IsCurrentResult(results[1], 10, 5, 44100.0));  // newer reference asked for
  EXPECT_TRUE(IsCurrentResult(results[2], 0, 5, 44100.0));
  EXPECT_TRUE(worker.TakeResults().empty());
}

// The worker's thread says whose it is and what it does, as a debugger or top shows it.
TEST(EngineWorkerTest, TheThreadIsNamedForProductAndJob)
{
  Gate gate;
  std::string name;
  EngineWorker worker(48000.0, [&](const fs::path& p, double r, const CancelCheck&) {
    char buffer[16] = {};
    pthread_getname_np(pthread_self(), buffer, sizeof buffer);
    name = buffer;
    return gate.Prepare(p, r);
  });
  worker.Post({0, "named.wav", 0, 1});
  gate.WaitStarted(1);
  gate.Release();
  while (worker.PendingJobCount() > 0) std::this_thread::yield();
  EXPECT_EQ(name, "KVDuovexWorker");
}

TEST(EngineWorkerTest, ReplacingVersionJobsKeepsReferenceJobsAndFailuresBecomeTexts)
{
  Gate gate;
  EngineWorker worker(48000.0, [&](const fs::path& p, double r, const CancelCheck&) { return gate.Prepare(p, r); });
  worker.Post({1, "first.wav", 0, 1});
  gate.WaitStarted(1);
  worker.Post({1, "stale.wav", 1, 1});
  worker.Post({0, "ref.wav", 0, 1});
  worker.ReplaceVersionJobs({{1, "broken.wav", 0, 2}});
  EXPECT_EQ(worker.PendingJobCount(), 3u);
  gate.Release(3);
  WaitIdle(worker);
  const auto results = worker.TakeResults();
  ASSERT_EQ(results.size(), 3u);
  EXPECT_EQ(results[1].path, "ref.wav");
  EXPECT_EQ(results[2].path, "broken.wav");
  EXPECT_EQ(results[2].error, "Truncated WAV");
  EXPECT_FALSE(results[2].prepared);
}

// The compare engine with a folder of touched files whose content the gate supplies.
class EngineRowsTest : public ::testing::Test {
protected:
  static constexpr uint32_t kRate = 48000;

  void SetUp() override
  {
    dir = fs::temp_directory_path() /
          ("duovex-rows-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir / "versions");
    const auto l = duovex_test::Transients(12 * kRate, kRate, 3);
    const auto r = duovex_test::Transients(12 * kRate, kRate, 4);
    gate.material["ref.wav"] = duovex_test::Stereo(l, r, kRate);
    std::vector<float> dl(kRate / 2, 0.0f), dr(kRate / 2, 0.0f);
    for (size_t i = 0; i < l.size(); ++i) {
      dl.push_back(l[i] * 0.5f);
      dr.push_back(r[i] * 0.5f);
    }
    gate.material["later.wav"] = duovex_test::Stereo(dl, dr, kRate);
    gate.material["silent.wav"] = duovex_test::Stereo(std::vector<float>(kRate * 8), std::vector<float>(kRate * 8), kRate);
    for (const char* name : {"ref.wav", "later.wav", "silent.wav", "broken.wav", "notes.txt"})
      std::ofstream(dir / "versions" / name) << "x";
  }
  void TearDown() override { fs::remove_all(dir); }

  // Lets n preparations through and applies their results.
  void Finish(int n)
  {
    gate.Release(n);
    WaitIdle(engine.worker);
    engine.PollReplies();
  }

  fs::path dir;
  Gate gate;
  Player player;
  CompareEngine engine{player, [this](const fs::path& p, double r, const CancelCheck&) { return gate.Prepare(p, r); }};
};

TEST_F(EngineRowsTest, FolderRowsGetStatusesOffsetsAndLoudness)
{
  engine.SetSampleRate(kRate, false);
  engine.SetReference(dir / "versions" / "ref.wav");
  ASSERT_TRUE(engine.SetVersionFolder(dir / "versions"));
  ASSERT_EQ(engine.rows.size(), 4u);  // the text file is not listed
  EXPECT_EQ(engine.rows[0].path.filename(), "broken.wav");
  EXPECT_EQ(engine.PendingJobCount(), 4u);  // the reference's own row gets no job
  Finish(4);

  ASSERT_TRUE(engine.reference);
  const SourceRow& broken = engine.rows[0];
  EXPECT_EQ(broken.status, 4);
  EXPECT_EQ(engine.rowErrors[0], "Truncated WAV");
  const SourceRow& later = engine.rows[1];
  EXPECT_EQ(later.status, 2);
  EXPECT_EQ(later.alignStatus, 2);
  EXPECT_EQ(later.autoOffset, 0.5);
  ASSERT_TRUE(later.loudness.has_value());
  EXPECT_NEAR(*later.loudness, engine.reference->integratedLufs - 6.02, 0.1);
  EXPECT_EQ(engine.rows[2].status, 0);  // the reference itself
  EXPECT_FALSE(engine.SelectSource(2, true));
  EXPECT_EQ(engine.rows[3].status, 4);  // silence has no loudness

  ASSERT_TRUE(engine.SelectSource(1, false));
  // Raised by 6 dB, the version's transients would pass -1 dBTP: both sides come down together.
  const double lowering = engine.CommonLoweringDb();
  EXPECT_LT(lowering, 0.0);
  EXPECT_NEAR(engine.SourceGainDb() - lowering, 6.02, 0.1);
  EXPECT_EQ(engine.ReferenceGainDb(), lowering);
  engine.offsetMap[later.path.string()] = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(engine.SourceOffset(1), 0.5);  // a non-finite manual offset is ignored
}

TEST_F(EngineRowsTest, StaleResultsAreDroppedByGenerationAndRate)
{
  engine.SetSampleRate(kRate, false);
  engine.SetReference(dir / "versions" / "later.wav");
  gate.WaitStarted(1);
  engine.SetReference(dir / "versions" / "ref.wav");  // the first job's result is stale on arrival
  Finish(2);
  ASSERT_TRUE(engine.reference);
  EXPECT_EQ(engine.reference->path.filename(), "ref.wav");

  ASSERT_TRUE(engine.AddFile(dir / "versions" / "later.wav"));
  gate.WaitStarted(3);
  engine.SetSampleRate(44100.0, false);  // prepared at 48 kHz: dropped; both files queued again
  gate.Release(1);
  gate.WaitStarted(4);  // the old-rate result is posted, the reference is being prepared again
  EXPECT_FALSE(engine.PollReplies());
  EXPECT_FALSE(engine.reference);
  EXPECT_EQ(engine.rows[0].status, 0);
  Finish(2);
  ASSERT_TRUE(engine.reference);
  EXPECT_EQ(engine.reference->sampleRate, 44100.0);
  EXPECT_EQ(engine.rows[0].status, 2);
  EXPECT_NEAR(engine.rows[0].autoOffset, 0.5, 1.0 / 44100.0);
}

// A version prepared while the reference is still on its way waits for it; when the reference then fails, the
// row is evaluated without it instead of waiting for ever: unusable for revisions, playable as another song.
TEST_F(EngineRowsTest, RowsWaitingForAReferenceThatFailsAreEvaluated)
{
  engine.SetSampleRate(kRate, false);
  ASSERT_TRUE(engine.AddFile(dir / "versions" / "later.wav"));
  gate.WaitStarted(1);
  engine.SetReference(dir / "versions" / "broken.wav");
  gate.Release(1);
  gate.WaitStarted(2);  // the version's result is posted, the reference is being prepared
  engine.PollReplies();
  EXPECT_EQ(engine.rows[0].status, 0);
  Finish(1);
  EXPECT_EQ(engine.referenceError, "Truncated WAV");
  EXPECT_EQ(engine.rows[0].status, 4);
  EXPECT_FALSE(engine.SelectSource(0, true));
  engine.mode = 1;
  engine.RecheckAll();
  EXPECT_EQ(engine.rows[0].status, 2);

  engine.mode = 0;  // a version arriving after the failure is evaluated on arrival
  ASSERT_TRUE(engine.AddFile(dir / "versions" / "ref.wav"));
  Finish(1);
  EXPECT_EQ(engine.rows[1].status, 4);
}

// A pipe, a device or a folder named as the reference is refused without being opened (opening a pipe would block
// the worker until a writer came, a device may act on being opened), also behind a link, and the rows do not wait
// for it.
TEST_F(EngineRowsTest, AReferenceThatIsNoRegularFileFailsAtOnce)
{
  const fs::path pipe = dir / "pipe.wav";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  fs::create_symlink(pipe, dir / "link to pipe.flac");
  fs::create_symlink("/dev/zero", dir / "zero.wav");
  fs::create_symlink("/dev/urandom", dir / "random.mp3");
  fs::create_directories(dir / "folder.aiff");
  for (const fs::path& reference :
       {pipe, dir / "link to pipe.flac", dir / "zero.wav", dir / "random.mp3", dir / "folder.aiff"}) {
    Player realPlayer;
    CompareEngine real{realPlayer, [&](const fs::path& path, double rate, const CancelCheck&) {
                         if (path == reference) return PrepareFile(path, rate);
                         return PrepareDecoded(path, gate.material.at(path.filename().string()), rate);
                       }};
    real.SetSampleRate(kRate, false);
    ASSERT_TRUE(real.AddFile(dir / "versions" / "later.wav"));
    real.SetReference(reference);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (real.PendingJobCount() > 0 && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (real.PendingJobCount() > 0) {
      const int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);  // lets a blocked reader go, so the test ends
      if (fd >= 0) ::close(fd);
      FAIL() << reference << " blocked the worker";
    }
    real.PollReplies();
    EXPECT_FALSE(real.referenceError.empty()) << reference;
    EXPECT_EQ(real.rows[0].status, 4) << reference;
  }
}

TEST_F(EngineRowsTest, AddingFilesRefusesWhatCannotBeAVersion)
{
  EXPECT_FALSE(engine.AddFile(dir / "versions" / "notes.txt"));
  EXPECT_FALSE(engine.AddFile(dir / "missing.wav"));
  EXPECT_FALSE(engine.AddFile(dir / "versions"));
  ASSERT_TRUE(engine.AddFile(dir / "versions" / "broken.wav"));
  EXPECT_TRUE(engine.AddFile(dir / "versions" / "broken.wav"));
  EXPECT_EQ(engine.rows.size(), 1u);
  EXPECT_EQ(engine.slots.size(), 1u);
  Finish(1);
}

}  // namespace
