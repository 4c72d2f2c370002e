// The ten modules of a saved state after a test signal, with a colours.cfg of each look: kvshot's pictures of the
// product, and the editor of the built plug-in in both formats in a window of a private X server while a session
// plays the signal. Every module shows the look colours.cfg asks for; in the sessions every module shows something
// of the signal and both formats agree module by module. The pictures stay in the build folder for a look.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "ColourSettings.h"
#include "GlimraParams.h"
#include "ModuleLayout.h"
#include "SpectrumAnalyzer.h"
#include "StereoSpectrumScales.h"
#include "ViewLayout.h"
#include "X11TestDisplay.h"
#include "kit/hosting/EditorWindow.h"
#include "kit/hosting/Session.h"
#include "kit/hosting/StateFile.h"
#include "kvhost/TestSignal.h"
#include "plugins/glimra/view/tests/TenModuleLayout.h"
#include "tests/support/ChildProgram.h"
#include "tests/support/Picture.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kLayout = kTenModuleLayout;
constexpr const char* kSignal = "sine:1000:-12";
constexpr int kSpectrogramKind = 6;
constexpr int kStereoSpectrumKind = 7;
constexpr int kSeconds = 1;
// Smaller than the test display's 1024 x 768 screen, so the whole window can be read back.
constexpr int kWidth = 1000, kHeight = 600;

// A kvshot or window picture read in editor units.
struct Picture {
  kelvara::test::Picture png;

  bool Loaded() const { return png.Loaded(); }
  float Scale() const { return float(png.width) / float(kWidth); }
  std::array<int, 3> At(float x, float y) const
  {
    const unsigned char* p = png.At(int(x * Scale()), int(y * Scale()));
    return {p[0], p[1], p[2]};
  }
  // Mean of the channels' absolute differences over a rectangle in editor units.
  double MeanDifference(const Picture& o, const ViewRect& r) const
  {
    double sum = 0;
    size_t n = 0;
    for (int y = int(r.y * Scale()); y < int((r.y + r.h) * Scale()); ++y)
      for (int x = int(r.x * Scale()); x < int((r.x + r.w) * Scale()); ++x, ++n)
        for (int c = 0; c < 3; ++c) sum += std::abs(int(png.At(x, y)[c]) - int(o.png.At(x, y)[c])) / 3.0;
    return n ? sum / double(n) : 0;
  }
};

Picture Load(const std::string& png)
{
  Picture p{kelvara::test::LoadPicture(png)};
  if (!p.Loaded()) ADD_FAILURE() << "no picture " << png;
  return p;
}

// Runs work in a child process and gives its exit code: every picture is taken by a fresh process, since a
// plug-in reads colours.cfg once per process.
int InChild(const std::function<int()>& work)
{
  const pid_t pid = fork();
  if (pid == 0) _exit(work());
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The product's state chunk with the ten modules placed, as the plug-in saves it.
std::vector<uint8_t> TenModuleChunk()
{
  SpectrumAnalyzer plug{iplug::InstanceInfo{}};
  ModuleLayout layout = ModuleLayout::Empty();
  EXPECT_TRUE(ModuleLayout::Parse(kLayout, layout));
  plug.SetLayout(layout);
  plug.SetEditorSize(kWidth, kHeight, 1.0f);
  iplug::IByteChunk chunk;
  EXPECT_TRUE(plug.GetStateChunk(chunk));
  return std::vector<uint8_t>(chunk.GetData(), chunk.GetData() + chunk.Size());
}

// The format's own state with the chunk put into each framed part ("KVvs" or "KVcs", format, 64-bit size, chunk).
std::vector<uint8_t> WithChunk(const std::vector<uint8_t>& saved, const std::vector<uint8_t>& chunk)
{
  auto decoded = kvhost::TryDecodeStateFile(saved);
  if (!decoded.ok()) return {};
  kvhost::StateFile file = decoded.value;
  for (std::vector<uint8_t>& part : file.parts) {
    if (part.size() < 16 || (std::memcmp(part.data(), "KVvs", 4) != 0 && std::memcmp(part.data(), "KVcs", 4) != 0))
      continue;
    part.resize(8);
    const uint64_t size = chunk.size();
    for (int i = 0; i < 8; ++i) part.push_back(uint8_t(size >> (8 * i)));
    part.insert(part.end(), chunk.begin(), chunk.end());
  }
  return kvhost::EncodeStateFile(file);
}

ViewLayout TenModuleLayout();

// Mean of the channels' absolute differences of two window captures (RGB, editor units) over a rectangle.
double MeanDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, const ViewRect& r)
{
  double sum = 0;
  size_t n = 0;
  for (int y = int(r.y); y < int(r.y + r.h); ++y)
    for (int x = int(r.x); x < int(r.x + r.w); ++x, ++n) {
      const size_t i = (size_t(y) * size_t(kWidth) + size_t(x)) * 3;
      for (size_t c = 0; c < 3 && i + 2 < a.size() && i + 2 < b.size(); ++c)
        sum += std::abs(int(a[i + c]) - int(b[i + c])) / 3.0;
    }
  return n ? sum / double(n) : 0;
}

// In a child: the built plug-in with the state, fed the signal in a session while its editor draws in a window.
// The loudness module shows what the analysis thread has measured, which a loaded machine runs late: the signal
// plays on (at least its second) until the module shows it.
int ShootInFormat(const std::string& plugin, const std::vector<uint8_t>& chunk, const std::string& png)
{
  constexpr int kLoudnessKind = 1;
  constexpr int64_t kPlayAtMost = 30 * 48000;
  kvhost::SessionSpec spec;
  spec.frames = kPlayAtMost;
  // Played as a host plays it: the spectrogram scrolls by the wall clock, so only then does it hold the second.
  spec.realTime = true;
  spec.tracks.push_back({.name = "Mix",
                         .plugin = plugin,
                         .input = kvhost::MakeSignal(kvhost::ParseSignalSpec(kSignal), 2, spec.frames, 48000.0)});
  kvhost::Session session(spec);
  if (!session.TrackError(0).empty()) return 2;
  auto saved = session.Plugin(0)->SaveState();
  if (!saved.ok() || !session.Plugin(0)->LoadState(WithChunk(saved.value, chunk)).empty()) return 3;
  std::string error;
  auto window = kvhost::EditorWindow::Open(*session.Plugin(0), error);
  if (!window) return 4;
  const std::vector<uint8_t> unplayed = window->Capture();
  const ViewRect& F = TenModuleLayout().moduleFrame[kLoudnessKind];
  const ViewRect loudness{F.x + 4, F.y + 4, F.w - 8, F.h - 8};
  while (session.Render(2400)) {
    window->Serve(false);
    if (session.RenderedFrames() >= kSeconds * 48000 && MeanDifference(unplayed, window->Capture(), loudness) > 0.3)
      break;
  }
  window->Serve(false);
  return window->WritePng(png).empty() ? 0 : 5;
}

ViewLayout TenModuleLayout()
{
  ViewState s;
  s.width = float(kWidth);
  s.height = float(kHeight);
  ModuleLayout layout = ModuleLayout::Empty();
  ModuleLayout::Parse(kLayout, layout);
  s.layout = layout;
  const auto& table = GlimraParamTable();
  for (int i = 0; i < kGlimraNumParams; ++i) s.params[i] = table[size_t(i)].defaultValue;
  return BuildLayout(s);
}

struct Look {
  const char* name;
  int skin;
};
// googletest prints the look's name instead of the record's bytes.
void PrintTo(const Look& look, std::ostream* os) { *os << look.name; }

class ModulesShot : public ::testing::TestWithParam<Look> {
protected:
  void SetUp() override
  {
    char pattern[] = "/tmp/glimra-shot-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = pattern;
    setenv("XDG_CONFIG_HOME", root.c_str(), 1);
    setenv("KV_FONTS_DIR", KV_FONTS_DIR, 0);
    out = fs::path(KV_BINARY_DIR) / "glimra-module-shots";
    fs::create_directories(out);
  }
  void TearDown() override { fs::remove_all(root); }

  std::string Png(const char* what) const { return (out / (std::string(GetParam().name) + "-" + what + ".png")).string(); }

  std::string root;
  fs::path out;
};

TEST_P(ModulesShot, TenModulesAlikeInKvshotAndBothFormats)
{
  ColourSettings colours;
  colours.skin = GetParam().skin;
  fs::create_directories(fs::path(ColoursCfgPath()).parent_path());
  ASSERT_TRUE(WriteColoursFile(ColoursCfgPath(), colours));
  const std::vector<uint8_t> chunk = TenModuleChunk();
  const std::string chunkFile = root + "/ten-modules.state";
  {
    FILE* f = std::fopen(chunkFile.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(chunk.data(), 1, chunk.size(), f);
    std::fclose(f);
  }

  const std::string size = std::to_string(kWidth) + "x" + std::to_string(kHeight);
  ASSERT_EQ(kelvara::test::RunProgram({KV_KVSHOT_GLIMRA, "-o", Png("kvshot-silent"), "--size", size, "--state", chunkFile}), 0);
  ASSERT_EQ(kelvara::test::RunProgram({KV_KVSHOT_GLIMRA, "-o", Png("kvshot"), "--size", size, "--state", chunkFile, "--signal",
                        kSignal, "--seconds", std::to_string(kSeconds)}),
            0);
  const Picture silent = Load(Png("kvshot-silent")), shot = Load(Png("kvshot"));
  ASSERT_TRUE(silent.Loaded() && shot.Loaded());
  ASSERT_EQ(shot.png.width, silent.png.width);

  const ViewLayout l = TenModuleLayout();
  ASSERT_EQ(l.modules.size(), 10u);
  // The panel beside the content: the modern face is a lighter grey-blue, the vintage face almost black.
  auto expectLook = [&](const Picture& p, const char* name) {
    for (const ModuleRect& m : l.modules) {
      const ViewRect& F = l.moduleFrame[m.kind];
      const std::array<int, 3> face = p.At(F.x + 3, F.y + 0.6f * F.h);
      if (GetParam().skin == 1) EXPECT_LT(face[2], 18) << name << " kind " << m.kind;
      else EXPECT_GT(face[2], 18) << name << " kind " << m.kind;
    }
  };
  expectLook(silent, "kvshot");
  expectLook(shot, "kvshot");

  KV_NEED_X_SERVER(server);
  const struct {
    const char* name;
    const char* path;
  } formats[] = {{"vst3", KV_GLIMRA_VST3}, {"clap", KV_GLIMRA_CLAP}};
  std::vector<Picture> pictures;
  for (const auto& f : formats) {
    ASSERT_EQ(InChild([&] { return ShootInFormat(f.path, chunk, Png(f.name)); }), 0) << f.name;
    pictures.push_back(Load(Png(f.name)));
    const Picture& p = pictures.back();
    ASSERT_TRUE(p.Loaded());
    ASSERT_EQ(p.png.width, silent.png.width) << f.name;
    ASSERT_EQ(p.png.height, silent.png.height) << f.name;
    expectLook(p, f.name);
    for (const ModuleRect& m : l.modules) {
      const ViewRect& F = l.moduleFrame[m.kind];
      // The stereo spectrum shows a mono sine as one spot, in the centre column at its frequency's row, and silence
      // as nothing: it is looked for there. The spectrogram holds the played second as a short line at the top of
      // its five: it is looked for in the plot's top third, around the middle of its frequencies.
      const ViewRect& S = l.stereoSpectrumPlot;
      const ViewRect& G = l.spectrogramPlot;
      const float row = S.y + S.h * float(1.0 - glimra_modules::StereoFrequencyAxis().PositionOf(1000.0));
      ViewRect where{F.x + 4, F.y + 4, F.w - 8, F.h - 8};
      if (m.kind == kStereoSpectrumKind) where = {S.x + 0.4f * S.w, row - 0.05f * S.h, 0.2f * S.w, 0.1f * S.h};
      if (m.kind == kSpectrogramKind) where = {G.x + 0.3f * G.w, G.y, 0.4f * G.w, G.h / 3};
      EXPECT_GT(p.MeanDifference(silent, where), 0.3) << f.name << " kind " << m.kind << " shows nothing of the signal";
    }
  }
  // Meter ballistics, afterglow and scrolling follow each run's own frame times: alike, not equal.
  for (const ModuleRect& m : l.modules) {
    const ViewRect& F = l.moduleFrame[m.kind];
    EXPECT_LT(pictures[0].MeanDifference(pictures[1], {F.x + 4, F.y + 4, F.w - 8, F.h - 8}), 12.0)
        << "kind " << m.kind;
  }
}

INSTANTIATE_TEST_SUITE_P(Looks, ModulesShot, ::testing::Values(Look{"modern", 0}, Look{"vintage", 1}),
                         [](const ::testing::TestParamInfo<Look>& info) { return std::string(info.param.name); });

}  // namespace
