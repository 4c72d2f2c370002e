/*
 * Drives the page's commands from name and JSON arguments to the answer, and the worker pool
 * beneath them. The fixture points the settings folder at a temporary directory and turns the
 * callback style of invoke into a plain call that waits for its answer. Settings tests check the
 * answer, the state in memory and the file on disk together, so a refusal is shown to leave no
 * trace. The pool tests order their steps with locks, stop tokens and futures instead of sleeping.
 */
#include "commands.h"

#include "test_files.h"

#include <gtest/gtest.h>

#include "analyze_file.h"
#include "page_path.h"

#include <pthread.h>

#include <condition_variable>
#include <future>
#include <mutex>

namespace pondrel {
namespace {

using test::TempDir;

class PondrelCommands : public ::testing::Test {
protected:
  // The variable holds for the whole process, so fixtures that set it must not run side by side in
  // threads.
  void SetUp() override { ::setenv("XDG_CONFIG_HOME", config_.path().c_str(), 1); }
  void TearDown() override { ::unsetenv("XDG_CONFIG_HOME"); }

  // Waits until the callback has run, on whichever thread that is, so capturing the local promise
  // by reference is fine. It relies on exactly one answer per command: without one get() would
  // block for ever, and a second set_value would throw.
  CommandResult call(const std::string& name, const nlohmann::json& args) {
    std::promise<CommandResult> answer;
    auto future = answer.get_future();
    commands_.invoke(name, args, [&answer](CommandResult result) { answer.set_value(std::move(result)); });
    return future.get();
  }

  // The order matters: commands_ is built from state_ and pool_ and must come after them.
  // Destruction runs backwards, so the pool joins its threads while the state and the folder still
  // exist.
  TempDir config_;
  settings::State state_;
  WorkerPool pool_{2};
  Commands commands_{state_, pool_};
};

TEST_F(PondrelCommands, AnalyzeRunsOnThePoolAndAnswersWithTheReport) {
  const auto wav = config_ / "tone.wav";
  test::writeWav24(wav, 44100, 1, 44100, test::sine(997.0, -6.0, 44100));
  const auto result = call("analyze", {{"path", wav.string()}});
  ASSERT_TRUE(result.ok) << result.value;
  const auto report = nlohmann::json::parse(result.value);
  EXPECT_EQ(report["file_name"], "tone.wav");
  EXPECT_EQ(report["channels"], 1);
  EXPECT_NEAR(report["sample_peak"].get<double>(), -6.0, 0.01);
}

TEST_F(PondrelCommands, AnalyzeFailuresArriveAsTheirTexts) {
  const auto result = call("analyze", {{"path", (config_ / "gone.wav").string()}});
  EXPECT_FALSE(result.ok);
  // rfind with position 0 is a starts-with test. Only the prefix is compared, because the rest is
  // the system's own wording.
  EXPECT_EQ(result.value.rfind("Datei kann nicht geöffnet werden: ", 0), 0u) << result.value;
}

TEST_F(PondrelCommands, RefusesUnknownNamesAndMissingArguments) {
  // Covers a misspelt name, a wrong capital, and arguments that are empty, of the wrong type or
  // null. Each of them must still be answered, or call() would not return.
  const std::pair<std::string, nlohmann::json> refused[] = {
      {"analyse", {{"path", "/x.wav"}}},
      {"Analyze", {{"path", "/x.wav"}}},
      {"analyze", nlohmann::json::object()},
      {"analyze", {{"path", 5}}},
      {"analyze", nullptr},
      {"save_settings", nlohmann::json::object()},
  };
  for (const auto& [name, args] : refused) {
    EXPECT_FALSE(call(name, args).ok) << name << " " << args.dump();
  }
  EXPECT_TRUE(state_.stored.ui.is_null());
  // A refused save must not even create the folder.
  EXPECT_FALSE(std::filesystem::exists(config_ / "Kelvara Audio"));
}

TEST_F(PondrelCommands, SettingsRoundTripThroughTheFile) {
  EXPECT_EQ(call("load_settings", nullptr).value, "null");

  const nlohmann::json ui = {{"showTarget", true}, {"target", "-23"}, {"showCurve", false}, {"showDetails", true}};
  const auto saved = call("save_settings", {{"ui", ui}});
  ASSERT_TRUE(saved.ok);
  EXPECT_EQ(saved.value, "null");
  EXPECT_EQ(nlohmann::json::parse(call("load_settings", nullptr).value), ui);

  const auto text = test::readText(config_ / "Kelvara Audio" / "KV Pondrel" / "settings.json");
  // The keys went in with showTarget first. nlohmann::json keeps object keys sorted, so the file
  // lists them alphabetically.
  EXPECT_LT(text.find("showCurve"), text.find("showDetails"));
  EXPECT_LT(text.find("showDetails"), text.find("showTarget"));
  EXPECT_LT(text.find("showTarget"), text.find("\"target\""));
  // Reads the file afresh, independent of the state in memory that load_settings answers from.
  EXPECT_EQ(load_settings_file().ui, ui);
}

TEST_F(PondrelCommands, NamesThatAreNotUtf8AreMeasured) {
  // The name as the page hands it back: each stray byte in the shell's escaped form.
  const std::string name = "Caf\xe9 \xff.wav";
  const auto wav = config_ / name;
  test::writeWav24(wav, 44100, 1, 44100, test::sine(997.0, -6.0, 44100));
  const auto result = call("analyze", {{"path", path_to_page(wav.string())}});
  ASSERT_TRUE(result.ok) << result.value;
  // JSON text has to be valid UTF-8, so the report shows U+FFFD for each stray byte, while the
  // path that was opened kept the real bytes.
  EXPECT_EQ(nlohmann::json::parse(result.value)["file_name"], "Caf\uFFFD \uFFFD.wav");

  // A NUL of any other kind is no path.
  EXPECT_FALSE(call("analyze", {{"path", wav.string() + std::string(1, '\0')}}).ok);
}

TEST_F(PondrelCommands, SettingsTheFileCouldNotHoldAreRefused) {
  nlohmann::json deep = true;
  // Wraps the value once per round, giving kMaxSettingsDepth nested arrays. json::array is spelt
  // out because plain braces around a single json value may be taken as a copy instead of a new
  // level.
  for (int i = 0; i < kMaxSettingsDepth; ++i) deep = nlohmann::json::array({std::move(deep)});
  EXPECT_FALSE(call("save_settings", {{"ui", deep}}).ok);
  EXPECT_TRUE(state_.stored.ui.is_null());
  EXPECT_FALSE(std::filesystem::exists(config_ / "Kelvara Audio"));
}

TEST_F(PondrelCommands, SavingFromThePanelReplacesAFileKeptForItsLimits) {
  // The flag is set by hand, with no file on disk. The save has to write the file and clear the
  // flag.
  state_.keepFile = true;
  ASSERT_TRUE(call("save_settings", {{"ui", {{"target", "-16"}}}}).ok);
  EXPECT_FALSE(state_.keepFile);
  EXPECT_EQ(load_settings_file().ui, nlohmann::json({{"target", "-16"}}));
}

TEST(PondrelWorkerPool, EndingAbandonsQueuedAndRunningJobs) {
  std::mutex mutex;
  std::condition_variable_any changed;
  bool started = false;
  bool stopSeen = false;
  bool queuedRan = false;
  {
    // With a single thread the second job has to stay queued for as long as the first one blocks.
    WorkerPool pool(1);
    // A measurement that would run for ever unless told to stop.
    pool.submit([&](std::stop_token stop) {
      std::unique_lock lock(mutex);
      started = true;
      changed.notify_all();
      // The predicate is never true, so only the stop request ends this wait. Waiting with a stop
      // token is what requires condition_variable_any.
      changed.wait(lock, stop, [] { return false; });
      stopSeen = stop.stop_requested();
    });
    pool.submit([&](std::stop_token) { queuedRan = true; });
    // Declared after the pool, so it is released before the pool's destructor runs. If it were
    // still held, the job could not take the mutex again on waking, and the join would never end.
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return started; });
  }  // the destructor abandons and joins: it returns only because the running job saw the stop
  EXPECT_TRUE(stopSeen);
  EXPECT_FALSE(queuedRan);
}

TEST(PondrelWorkerPool, ItsThreadsSayWhatTheyDo) {
  WorkerPool pool(2);
  std::promise<std::string> name;
  pool.submit([&name](std::stop_token) {
    // Linux limits a thread name to 15 characters and a terminating NUL, and "Pondrel analyse"
    // uses exactly 15.
    char text[16] = {};
    pthread_getname_np(pthread_self(), text, sizeof text);
    name.set_value(text);
  });
  EXPECT_EQ(name.get_future().get(), "Pondrel analyse");
}

TEST(PondrelWorkerPool, AnAbandonedMeasurementStopsAndNeverAnswers) {
  test::TempDir dir;
  const auto wav = dir / "long.wav";
  test::writeWav24(wav, 48000, 2, 48000 * 5, test::sine(1000.0, -10.0, 48000));
  std::stop_source stop;
  // Stopping before the call makes the result certain; a stop during the measurement would race
  // with its end.
  stop.request_stop();
  EXPECT_EQ(analyze_file(wav.string(), stop.get_token()).error, "Messung abgebrochen");

  settings::State state;
  WorkerPool pool(1);
  Commands commands(state, pool);
  // The pool is abandoned before the command arrives, so the job is dropped and its callback stays
  // silent instead of passing on an error.
  pool.abandon();
  bool answered = false;
  commands.analyze({{"path", wav.string()}}, [&](CommandResult) { answered = true; });
  EXPECT_FALSE(answered);
}

// Four files meet a pool of two, so some have to queue. Their peaks run from -10 to -13 dBFS,
// which would expose answers that reached the wrong caller.
TEST_F(PondrelCommands, SeveralAnalysesRunAtTheSameTime) {
  std::vector<std::filesystem::path> files;
  for (int i = 0; i < 4; ++i) {
    files.push_back(config_ / ("f" + std::to_string(i) + ".wav"));
    test::writeWav24(files.back(), 48000, 2, 48000 / 2, test::sine(1000.0, -10.0 - i, 48000));
  }
  std::vector<std::future<CommandResult>> answers;
  // Sized once and not changed afterwards, because the callbacks index into it from the pool's
  // threads.
  std::vector<std::promise<CommandResult>> promises(files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    answers.push_back(promises[i].get_future());
    commands_.analyze({{"path", files[i].string()}}, [&promises, i](CommandResult r) { promises[i].set_value(r); });
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    const auto result = answers[i].get();
    ASSERT_TRUE(result.ok);
    EXPECT_NEAR(nlohmann::json::parse(result.value)["sample_peak"].get<double>(), -10.0 - static_cast<double>(i), 0.01);
  }
}

}  // namespace
}  // namespace pondrel
