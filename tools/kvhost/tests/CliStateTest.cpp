// The kvhost command's state files and values: a product's bare chunk (kvshot's state file) restores as well as
// kvhost's own layout, and a value outside a parameter's range is set to its end with a line that says so.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "kvhost/Cli.h"
#include "kvhost/FileBytes.h"
#include "kvhost/KitChunk.h"

namespace {

using namespace kvhost;
namespace fs = std::filesystem;

// Runs commands inside the test process and captures both streams, so tests can compare exact
// messages. Each test gets a fresh directory, removed afterwards even when an assertion fails.
class CliState : public ::testing::Test {
protected:
  void SetUp() override { fs::create_directories(dir); }
  void TearDown() override { fs::remove_all(dir); }

  struct Run {
    int code;
    std::string out, err;
  };
  static Run Cli(const std::vector<std::string>& args)
  {
    std::ostringstream out, err;
    const int code = RunCli(args, out, err);
    return {code, out.str(), err.str()};
  }
  std::string Path(const char* name) const { return (dir / name).string(); }

  // The process id keeps test processes running at the same time from deleting each other's files.
  const fs::path dir = fs::path(KV_BINARY_DIR) / ("kvhost-cli-state." + std::to_string(getpid()));
};

TEST_F(CliState, ABareChunkRestoresInEitherFormatAndAForeignOneIsRefused)
{
  ASSERT_EQ(Cli({"state", "save", KV_KVHOST_FIXTURE_VST3, Path("gain.kvstate"), "--set", "Gain=-6"}).code, 0);
  // Takes the product's chunk out of the saved file. The check that it is not empty keeps the
  // restore below from being tried on nothing.
  const std::vector<uint8_t> chunk = KitChunkOf(ReadFileBytes(Path("gain.kvstate")));
  ASSERT_FALSE(chunk.empty());
  WriteFileBytes(Path("gain.chunk"), chunk);
  // These bytes lack the "KVHS" start, so they can only be taken for a bare chunk, which the
  // plug-in itself then has to refuse.
  WriteFileBytes(Path("junk.chunk"), {'n', 'o', 't', ' ', 'o', 'u', 'r', 's'});
  // The chunk was saved from the VST3 build, so restoring it in CLAP as well shows that it does
  // not depend on the format.
  for (const char* plugin : {KV_KVHOST_FIXTURE_VST3, KV_KVHOST_FIXTURE_CLAP}) {
    SCOPED_TRACE(plugin);
    const Run restored = Cli({"state", "restore", plugin, Path("gain.chunk")});
    ASSERT_EQ(restored.code, 0) << restored.err;
    EXPECT_NE(restored.out.find("-6 dB"), std::string::npos) << restored.out;
    const Run junk = Cli({"params", plugin, "--state", Path("junk.chunk")});
    EXPECT_EQ(junk.code, 1);
    EXPECT_EQ(junk.err, "kvhost: " + Path("junk.chunk") + ": not a kvhost state file, nor a state KvHostFixture "
                                                            "takes\n");
  }
}

TEST_F(CliState, AValueOutsideItsRangeIsSetToTheEndAndSaidSo)
{
  // Latency=12 lies within its range. Since the error text is compared whole, it also proves that
  // such a value prints no line, and that "gain" finds the parameter reported as "Gain".
  const Run high = Cli({"params", KV_KVHOST_FIXTURE_CLAP, "--set", "gain=90", "--set", "Latency=12"});
  ASSERT_EQ(high.code, 0) << high.err;
  EXPECT_EQ(high.err, "kvhost: Gain=90 lies outside -24 .. 24: set to 24\n");
  EXPECT_NE(high.out.find(" 24 dB "), std::string::npos) << high.out;
  const Run low = Cli({"params", KV_KVHOST_FIXTURE_VST3, "--set", "Latency=-5"});
  EXPECT_EQ(low.err, "kvhost: Latency=-5 lies outside 0 .. 4096: set to 0\n");
}

}  // namespace
