// Runs the kvshot driver on the fixture product and checks exit codes, messages and the pictures it writes.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "kit/core/Plugin.h"
#include "kvhost/StateFile.h"
#include "tests/support/ChildProgram.h"
#include "tests/support/Picture.h"

namespace {

namespace fs = std::filesystem;

// The outcome of one driver run. The code starts at -1, which no test expects, and err holds the
// first line of stderr without its line break.
struct Result {
  int code = -1;
  std::string err;
};

// Gives each test a scratch directory and the helpers to run the driver as a separate process and
// look at the picture it wrote. The fixture's bar makes pictures easy to check: at scale 1 the
// editor is 100 wide, so a Level of 0.5 paints red from x = 0 to 50.
class KvShotRunTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    // The process id keeps test processes that run at the same time out of each other's files.
    // Tests within one process reuse the path, since TearDown empties it in between.
    dir = fs::temp_directory_path() / ("kvshot-test-" + std::to_string(getpid()));
    fs::create_directories(dir);
    // Set in this process's environment, where started programs can inherit it; the last argument
    // replaces a value that is already there.
    setenv("KV_FONTS_DIR", KV_FONTS_DIR, 1);
  }
  void TearDown() override { fs::remove_all(dir); }

  Result Run(std::vector<std::string> args)
  {
    const std::string errFile = (dir / "stderr.txt").string();
    // The arguments were taken by value, so putting the driver's path in front leaves the caller's
    // list as it was.
    args.insert(args.begin(), KVSHOT_DRIVER);
    Result r;
    r.code = kelvara::test::RunProgram(args, errFile);
    std::ifstream in(errFile);
    // An empty file leaves err empty, which the checks for a silent run rely on.
    std::getline(in, r.err);
    return r;
  }

  // Pixel (x, y) of a PNG as r, g, b; width and height returned too.
  std::array<int, 3> Pixel(const std::string& png, int x, int y, int* w = nullptr, int* h = nullptr)
  {
    const kelvara::test::Picture picture = kelvara::test::LoadPicture(png);
    // No colour has negative parts, so a picture that fails to load fails the comparison too.
    // Width and height are then left untouched, which is why callers start them at 0.
    if (!picture.Loaded()) return {-1, -1, -1};
    if (w) *w = picture.width;
    if (h) *h = picture.height;
    // The coordinates count picture pixels, not editor units; the two differ once --scale is used.
    const unsigned char* p = picture.At(x, y);
    return {p[0], p[1], p[2]};
  }

  std::string Out(const char* name) const { return (dir / name).string(); }

  fs::path dir;
};

TEST_F(KvShotRunTest, DefaultStateAtScale)
{
  ASSERT_EQ(Run({"Shot Fixture", "-o", Out("a.png"), "--scale", "2"}).code, 0);
  int w = 0, h = 0;
  // Level defaults to 0, so the bar has no width and the background shows. The editor's 100x60 at
  // scale 2 gives 200x120 pixels.
  EXPECT_EQ(Pixel(Out("a.png"), 10, 10, &w, &h), (std::array<int, 3>{0, 0, 0}));
  EXPECT_EQ(w, 200);
  EXPECT_EQ(h, 120);
}

TEST_F(KvShotRunTest, ParametersByNameAndIndex)
{
  ASSERT_EQ(Run({"shot-fixture", "-o", Out("a.png"), "--param", "Level=0.5"}).code, 0);
  // The bar ends at 0.5 * 100 = 50, so 45 lies inside it and 55 outside.
  EXPECT_EQ(Pixel(Out("a.png"), 45, 30), (std::array<int, 3>{255, 0, 0}));
  EXPECT_EQ(Pixel(Out("a.png"), 55, 30), (std::array<int, 3>{0, 0, 0}));
  // The first line is a comment to be skipped; the second names the parameter by its index. 0.2
  // ends the bar at 20, short of the pixel checked at 25.
  std::ofstream(Out("params.txt")) << "# level\n0=0.2\n";
  ASSERT_EQ(Run({"shot-fixture", "-o", Out("b.png"), "--params", Out("params.txt")}).code, 0);
  EXPECT_EQ(Pixel(Out("b.png"), 25, 30), (std::array<int, 3>{0, 0, 0}));
}

TEST_F(KvShotRunTest, ScriptClicksTypesAndPressesKeys)
{
  // The double click opens the text entry, type fills it and return completes it, which sets Level
  // to 0.25. The order matters: without an open entry the text would have nowhere to go.
  std::ofstream(Out("script.txt")) << "dblclick 50 30\ntype 0.25\nkey return\n";
  ASSERT_EQ(Run({"shot-fixture", "-o", Out("a.png"), "--script-file", Out("script.txt")}).code, 0);
  // Row 50 lies below the entry's box, which spans y 10 to 30, so only the bar and the background
  // are looked at here.
  EXPECT_EQ(Pixel(Out("a.png"), 20, 50), (std::array<int, 3>{255, 0, 0}));
  EXPECT_EQ(Pixel(Out("a.png"), 30, 50), (std::array<int, 3>{0, 0, 0}));

  // The click sets 80 / 100 = 0.8. The move holds no button and leaves that value alone, and
  // escape turns the background blue. The bar is drawn after the blue, so 70 stays red and 90
  // shows blue.
  ASSERT_EQ(Run({"shot-fixture", "-o", Out("b.png"), "--script", "click 80 30; move 10 10; key escape"}).code, 0);
  EXPECT_EQ(Pixel(Out("b.png"), 70, 30), (std::array<int, 3>{255, 0, 0}));
  EXPECT_EQ(Pixel(Out("b.png"), 90, 30), (std::array<int, 3>{0, 0, 255}));
}

TEST_F(KvShotRunTest, SavedStateIsRestored)
{
  // The state comes from the same product, made in the test's own process, so the chunk has the
  // layout that the pictured instance reads back.
  std::unique_ptr<iplug::Plugin> plugin(iplug::MakePlug(iplug::InstanceInfo{}));
  plugin->GetParam(0)->Set(0.75);
  iplug::IByteChunk chunk;
  ASSERT_TRUE(plugin->GetStateChunk(chunk));
  // Written as the bare chunk, with no header in front; binary mode keeps the bytes unchanged.
  std::ofstream(Out("state.bin"), std::ios::binary).write(reinterpret_cast<const char*>(chunk.GetData()), chunk.Size());
  ASSERT_EQ(Run({"shot-fixture", "-o", Out("a.png"), "--state", Out("state.bin")}).code, 0);
  // 0.75 ends the bar at 75, between the two pixels checked.
  EXPECT_EQ(Pixel(Out("a.png"), 70, 30), (std::array<int, 3>{255, 0, 0}));
  EXPECT_EQ(Pixel(Out("a.png"), 80, 30), (std::array<int, 3>{0, 0, 0}));
  // Further instances of the process take their own states; the pictured one keeps its default.
  ASSERT_EQ(Run({"shot-fixture", "-o", Out("b.png"), "--track", "Drums", "--instance", "Keys=" + Out("state.bin"),
                 "--instance", "Bass"})
                .code,
            0);
  EXPECT_EQ(Pixel(Out("b.png"), 70, 30), (std::array<int, 3>{0, 0, 0}));
}

// kvhost's state files hold the chunk in the kit's frame, of either format; a file kvhost saved for a plug-in that is
// not ours, or a damaged one, is refused with its reason.
TEST_F(KvShotRunTest, AStateFileKvhostSavedIsRestored)
{
  std::unique_ptr<iplug::Plugin> plugin(iplug::MakePlug(iplug::InstanceInfo{}));
  plugin->GetParam(0)->Set(0.75);
  iplug::IByteChunk chunk;
  ASSERT_TRUE(plugin->GetStateChunk(chunk));
  // Builds the frame around the chunk: a four-character tag, a 4-byte format number, an 8-byte
  // size, then the chunk itself, so the chunk starts at byte 16. The numbers are copied in the
  // machine's own byte order.
  const auto frame = [&](const char* tag) {
    std::vector<uint8_t> blob(tag, tag + 4);
    const uint32_t format = 1;
    const uint64_t size = uint64_t(chunk.Size());
    blob.insert(blob.end(), reinterpret_cast<const uint8_t*>(&format), reinterpret_cast<const uint8_t*>(&format) + 4);
    blob.insert(blob.end(), reinterpret_cast<const uint8_t*>(&size), reinterpret_cast<const uint8_t*>(&size) + 8);
    blob.insert(blob.end(), chunk.GetData(), chunk.GetData() + chunk.Size());
    return blob;
  };
  const auto save = [&](const char* name, const kvhost::StateFile& file) {
    const std::vector<uint8_t> bytes = kvhost::EncodeStateFile(file);
    std::ofstream(Out(name), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
  };
  save("vst3.kvstate", {kvhost::PluginFormat::Vst3, "0123", {frame("KVvs"), frame("KVvs")}});
  save("clap.kvstate", {kvhost::PluginFormat::Clap, "com.example.shot", {frame("KVcs")}});
  // The file itself is well formed, but its three bytes are too few for a frame, so the refusal
  // has to concern the plug-in and not a damaged file.
  save("foreign.kvstate", {kvhost::PluginFormat::Clap, "com.other.plugin", {{1, 2, 3}}});
  // The length is given because the text contains zero bytes; without it the string would end at
  // the first of them.
  std::ofstream(Out("damaged.kvstate"), std::ios::binary) << std::string("KVHS\x01\0\0\0\x07\0\0\0", 12);
  for (const char* name : {"vst3.kvstate", "clap.kvstate"}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(Run({"shot-fixture", "-o", Out("a.png"), "--state", Out(name)}).code, 0);
    EXPECT_EQ(Pixel(Out("a.png"), 70, 30), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(Pixel(Out("a.png"), 80, 30), (std::array<int, 3>{0, 0, 0}));
  }
  const Result foreign = Run({"shot-fixture", "-o", Out("b.png"), "--state", Out("foreign.kvstate")});
  EXPECT_EQ(foreign.code, 2);
  EXPECT_EQ(foreign.err, "kvshot: the state file '" + Out("foreign.kvstate") +
                           "' holds the state of a plug-in that is not Shot Fixture");
  // The damaged file goes to a further instance, not the pictured one: its failure ends the whole
  // run as well.
  const Result damaged = Run({"shot-fixture", "-o", Out("b.png"), "--instance", "Keys=" + Out("damaged.kvstate")});
  EXPECT_EQ(damaged.code, 2);
  // A search that may match only at position 0 is a prefix test, so the detail after these words
  // is left open.
  EXPECT_EQ(damaged.err.rfind("kvshot: the state file '" + Out("damaged.kvstate") + "': damaged state file", 0), 0u)
    << damaged.err;
  EXPECT_FALSE(fs::exists(Out("b.png")));
}

// A number outside the parameter's range is set to its nearest end, with a line that says so.
TEST_F(KvShotRunTest, AValueOutsideItsRangeIsSaidOnStderr)
{
  // Setting the nearest end is a notice, not an error: the run still exits with 0 and writes the
  // picture, with the bar across the full width.
  const Result r = Run({"shot-fixture", "-o", Out("a.png"), "--param", "Level=3"});
  ASSERT_EQ(r.code, 0);
  EXPECT_EQ(r.err, "kvshot: Level=3 lies outside 0 .. 1: set to 1");
  EXPECT_EQ(Pixel(Out("a.png"), 95, 30), (std::array<int, 3>{255, 0, 0}));
  EXPECT_EQ(Run({"shot-fixture", "-o", Out("b.png"), "--param", "Level=1"}).err, "") << "inside: nothing to say";
}

// --help answers with the usage on stdout; the fixture is built in VST3 only, so a CLAP host is refused.
TEST_F(KvShotRunTest, HelpAndTheFormatsTheProductIsBuiltIn)
{
  // The usage has to be answered both with and without a product name.
  for (const std::string& args : {std::string("--help"), std::string("shot-fixture --help")}) {
    SCOPED_TRACE(args);
    const std::string out = Out("usage.txt");
    // A shell runs the driver here because the usage goes to stdout, which Run does not capture.
    EXPECT_EQ(kelvara::test::RunProgram({"/bin/sh", "-c", std::string(KVSHOT_DRIVER) + " " + args + " >" + out}), 0);
    std::ifstream in(out);
    std::string first;
    std::getline(in, first);
    EXPECT_EQ(first.rfind("usage: kvshot <product> -o FILE.png", 0), 0u) << first;
  }
  const Result none = Run({});
  EXPECT_EQ(none.code, 2);
  EXPECT_EQ(none.err, "kvshot: name the product first");
  // The arguments are well formed, so the code is 1, for something that cannot be rendered, and
  // not 2, for bad input.
  const Result clap = Run({"shot-fixture", "--format", "CLAP", "-o", Out("c.png")});
  EXPECT_EQ(clap.code, 1);
  EXPECT_EQ(clap.err, "kvshot: Shot Fixture has no CLAP build (it is built as VST3)");
  EXPECT_FALSE(fs::exists(Out("c.png")));
  EXPECT_EQ(Run({"shot-fixture", "--format", "VST3", "-o", Out("v.png")}).code, 0);
}

// The fixture's editor has one size: a --size is pictured at that size, and said; the product's name is taken as
// the README writes names (any case, blanks, the maker's KV).
TEST_F(KvShotRunTest, AFixedEditorKeepsItsSizeAndTheNameIsTakenAsWritten)
{
  // Under ProductKey's rule all three spellings come to "shotfixture": case, blanks and dashes are
  // dropped, then the leading kv.
  for (const char* name : {"shot-fixture", "Shot Fixture", "KV SHOT FIXTURE"}) {
    SCOPED_TRACE(name);
    const Result r = Run({name, "-o", Out("f.png"), "--size", "300x200"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.err, "kvshot: --size 300x200: Shot Fixture's editor has the one size 100x60, pictured so");
    int w = 0, h = 0;
    // Called for the width and height alone; the colour is ignored.
    Pixel(Out("f.png"), 0, 0, &w, &h);
    EXPECT_EQ(w, 100);
    EXPECT_EQ(h, 60);
  }
  EXPECT_EQ(Run({"shot-fixture", "-o", Out("g.png"), "--size", "100x60"}).err, "") << "its own size: nothing to say";
}

TEST_F(KvShotRunTest, TestSignalIsPlayedBeforeThePicture)
{
  // The fixture draws only its parameter, so the signal does not show in the picture; the exit
  // code and the written file are what is checked.
  ASSERT_EQ(Run({"shot-fixture", "-o", Out("s.png"), "--signal", "noise:-12", "--seconds", "0.2"}).code, 0);
  EXPECT_TRUE(fs::exists(Out("s.png")));
}

TEST_F(KvShotRunTest, BadInputEndsWithOneClearLine)
{
  std::ofstream(Out("garbage.bin"), std::ios::binary) << "\x01\x02";
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // Messages are compared as prefixes, since some go on with paths or a list of products. Commands
  // given by --script are counted as commands, where a script file's errors name lines.
  const std::vector<Case> cases = {
    {{"No Such Product", "-o", Out("x.png")}, "kvshot: no product 'No Such Product' (known: "},
    {{"shot-fixture", "-o", Out("x.png"), "--script", "click 1 2; clik 3 4"},
     "kvshot: --script command 2: unknown command 'clik'"},
    {{"shot-fixture", "-o", Out("x.png"), "--state", Out("garbage.bin")}, "kvshot: the state file '"},
    {{"shot-fixture", "-o", Out("x.png"), "--state", Out("missing.bin")}, "kvshot: cannot read the state file '"},
    {{"shot-fixture", "-o", Out("x.png"), "--param", "Volume=1"}, "kvshot: no parameter 'Volume'"},
    {{"shot-fixture", "-o", Out("x.png"), "--param", "0=loud"}, "kvshot: 'loud' means nothing to parameter '0'"},
    {{"shot-fixture", "--size", "5"}, "kvshot: --size wants WIDTHxHEIGHT"},
    {{"shot-fixture", "-o", Out("x.png"), "--signal", "chirp"}, "kvshot: --signal: "},
    {{"shot-fixture", "-o", Out("x.png"), "--instance", "Bass=" + Out("missing.bin")},
     "kvshot: cannot read the state file '"},
    {{"shot-fixture", "-o", Out("x.png"), "--instance", "Bass=" + Out("garbage.bin")}, "kvshot: the state file '"},
  };
  for (const Case& c : cases) {
    const Result r = Run(c.args);
    EXPECT_EQ(r.code, 2) << c.message;
    EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << r.err;
  }
  // The cases that name an output all use x.png, so one check after the loop covers them.
  EXPECT_FALSE(fs::exists(Out("x.png")));
  const std::string unwritable = (dir / "no-such-dir" / "x.png").string();
  // The options are good and only the writing fails, hence code 1 and the system's own reason in
  // the message.
  const Result r = Run({"shot-fixture", "-o", unwritable});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "kvshot: cannot write '" + unwritable + "': No such file or directory");
  // Inputs are read only as regular files: a FIFO would hold the tool for ever.
  ASSERT_EQ(::mkfifo(Out("fifo.bin").c_str(), 0600), 0);
  // Nothing ever opens the FIFO for writing, so a plain blocking open for reading would not return
  // and the test would hang here.
  const Result fifo = Run({"shot-fixture", "-o", Out("x.png"), "--state", Out("fifo.bin")});
  EXPECT_EQ(fifo.code, 2);
  EXPECT_EQ(fifo.err, "kvshot: cannot read the state file '" + Out("fifo.bin") + "': not a regular file");
}

}  // namespace
