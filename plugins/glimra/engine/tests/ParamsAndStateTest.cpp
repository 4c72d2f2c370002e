// The plug-in class without a host: identity, parameters and their mirrors, and the state chunk of every version.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "SpectrumAnalyzer.h"
#include "kit/graphics/IGraphics.h"

namespace {

using iplug::IByteChunk;

// Tests the plug-in object directly, mostly by handing it state chunks put together byte by byte
// with this builder. Each call appends one value in the machine's byte order and returns the
// builder, so a chunk reads as a chain of its fields. UnserializeState returns the position after
// the last byte read, or -1 on refusal, so comparing it with the chunk's size proves that nothing
// was left over. SetStateChunk is the outer entry, which must leave the old state in place when it
// refuses.
class Bytes {
public:
  Bytes& I32(int32_t v) { return Put(&v, 4); }
  Bytes& F32(float v) { return Put(&v, 4); }
  Bytes& F64(double v) { return Put(&v, 8); }
  // A 32-bit length followed by the characters, without a terminating zero.
  Bytes& Text(const std::string& s) { return I32(int32_t(s.size())).Put(s.data(), s.size()); }
  // Rising numbers make a shift visible: starting from 0, parameter i is given the value i before
  // its range is applied.
  Bytes& Values(int count, double first = 1.0)
  {
    for (int i = 0; i < count; ++i) F64(first + i);
    return *this;
  }
  Bytes& Put(const void* p, size_t n)
  {
    chunk.PutBytes(p, int(n));
    return *this;
  }
  IByteChunk chunk;
};

// The head of the newer versions: version, editor width, height and scale, then the layout text.
// The caller appends the parameter values, whose number depends on the version.
Bytes Modern(int version, const std::string& layout = "T:0;max=-1")
{
  Bytes b;
  b.I32(version).I32(1200).I32(700).F32(1.5f).Text(layout);
  return b;
}

// A new plug-in for each test, so every test starts from the defaults.
struct GlimraPlugin : ::testing::Test {
  std::unique_ptr<SpectrumAnalyzer> plug{static_cast<SpectrumAnalyzer*>(iplug::MakePlug({}))};
  double Value(int i) const { return plug->GetParam(i)->Value(); }
  double Default(int i) const { return GlimraParamTable()[size_t(i)].defaultValue; }
  std::string LayoutText() const { return ModuleLayout::ToText(plug->CopyLayout()); }
};

TEST_F(GlimraPlugin, IdentityAndParameters)
{
  const iplug::Config& c = plug->GetConfig();
  EXPECT_EQ(c.pluginName, "KV Glimra");
  EXPECT_EQ(c.mfrName, "Kelvara Audio");
  EXPECT_EQ(c.vendorVersion, 65547);
  EXPECT_EQ(c.channelIO, "2-2 6-6 8-8 12-12");
  EXPECT_EQ(c.uniqueID, iplug::FourCC("Glim"));
  EXPECT_EQ(c.mfrID, iplug::FourCC("Kelv"));
  EXPECT_EQ(plug->GetLatency(), 0);
  ASSERT_EQ(plug->NParams(), 62);
  EXPECT_STREQ(plug->GetParam(0)->GetName(), "Spectrum Tilt");
  EXPECT_STREQ(plug->GetParam(47)->GetName(), "Spectrum Fill");
  EXPECT_STREQ(plug->GetParam(61)->GetName(), "Phase Correlation History");
  EXPECT_EQ(plug->GetParam(5)->GetDisplay(4.0), "1/24 Octave");
  EXPECT_EQ(plug->GetParam(32)->GetDisplay(0.0), "Mid");
  for (int i = 0; i < 62; ++i) EXPECT_DOUBLE_EQ(Value(i), Default(i)) << i;
  EXPECT_EQ(plug->Analysis().RequestedFftSize(), 16384u);
}

TEST_F(GlimraPlugin, ParameterMirrors)
{
  // The choice is truncated and clamped to 0 to 3, and each step doubles the size from 4096: 1.9
  // becomes 1 and gives 8192, 7 becomes 3 and gives 32768. NaN counts as 0.
  for (const auto& [value, size] : {std::pair{7.0, 32768u}, std::pair{-1.0, 4096u}, std::pair{1.9, 8192u},
                                    std::pair{std::nan(""), 4096u}})
    EXPECT_EQ(FftSizeFromParam(value), size) << value;
  plug->GetParam(kFftSize)->Set(3);
  // Set alone changes only the parameter; the analysis learns of the new size through this call.
  plug->OnParamChange(kFftSize);
  EXPECT_EQ(plug->Analysis().RequestedFftSize(), 32768u);
  plug->GetParam(kStereoModulesShow)->Set(2);
  plug->OnParamChange(kStereoModulesShow);
  EXPECT_EQ(plug->Analysis().StereoSource(), 2);
  plug->GetParam(kChannelFormat)->Set(4);
  plug->OnParamChange(kChannelFormat);
  EXPECT_EQ(plug->ChannelFormat(), 4);
}

TEST(GlimraParams, IsParamOfModule)
{
  EXPECT_TRUE(IsParamOfModule(0, 0));
  EXPECT_TRUE(IsParamOfModule(0, 6));
  // A parameter may belong to several modules: 0 is shared by the kinds 0, 6 and 7.
  EXPECT_TRUE(IsParamOfModule(0, 7));
  EXPECT_FALSE(IsParamOfModule(0, 1));
  // Goes one past the valid kinds at both ends; parameters 46 and 56 belong to no module at all.
  for (int kind = -1; kind <= 10; ++kind) {
    EXPECT_FALSE(IsParamOfModule(46, kind));
    EXPECT_FALSE(IsParamOfModule(56, kind));
  }
  EXPECT_TRUE(IsParamOfModule(35, 8));
  EXPECT_TRUE(IsParamOfModule(57, 9));
  EXPECT_FALSE(IsParamOfModule(62, 0));
  EXPECT_FALSE(IsParamOfModule(-1, 0));
}

TEST_F(GlimraPlugin, FreshChunkBytes)
{
  IByteChunk chunk;
  ASSERT_TRUE(plug->GetStateChunk(chunk));
  // Four fields of 4 bytes, the text length of 4, 10 characters of layout and 62 doubles: 16 + 4 +
  // 10 + 496 = 526.
  ASSERT_EQ(chunk.Size(), 526);
  // Little-endian: version 17, width 0x044C = 1100, height 0x0280 = 640, the float 1.0 and the
  // text length 10.
  const uint8_t head[] = {0x11, 0, 0, 0, 0x4C, 0x04, 0, 0, 0x80, 0x02, 0, 0, 0, 0, 0x80, 0x3F, 0x0A, 0, 0, 0};
  EXPECT_EQ(std::memcmp(chunk.GetData(), head, sizeof head), 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(chunk.GetData()) + 20, 10), "T:0;max=-1");
  double tilt = 0.0;
  // The values start at byte 30, which is not aligned for a double, so the bytes are copied
  // instead of read through a cast pointer.
  std::memcpy(&tilt, chunk.GetData() + 30, 8);
  EXPECT_EQ(tilt, 1.5);
}

TEST_F(GlimraPlugin, RoundTrip)
{
  ModuleLayout layout;
  LayoutNode::AddModule(layout.root, 1);
  LayoutNode::AddModule(layout.root, 6);
  plug->SetLayout(layout);
  // The minimum is a valid value for every parameter, so nothing is clamped on the way back.
  for (int i = 0; i < 62; ++i) plug->GetParam(i)->Set(GlimraParamTable()[size_t(i)].minimum);
  IByteChunk saved;
  ASSERT_TRUE(plug->GetStateChunk(saved));

  auto other = std::unique_ptr<SpectrumAnalyzer>(static_cast<SpectrumAnalyzer*>(iplug::MakePlug({})));
  ASSERT_TRUE(other->SetStateChunk(saved));
  EXPECT_EQ(ModuleLayout::ToText(other->CopyLayout()), ModuleLayout::ToText(layout));
  for (int i = 0; i < 62; ++i) EXPECT_EQ(other->GetParam(i)->Value(), Value(i)) << i;
  EXPECT_EQ(other->Analysis().RequestedFftSize(), 4096u);  // the replay moved the mirror
  IByteChunk again;
  ASSERT_TRUE(other->GetStateChunk(again));
  // Byte for byte, so this also covers fields that the checks above leave out, such as the editor
  // size.
  EXPECT_EQ(again, saved);
}

TEST_F(GlimraPlugin, Version17Variants)
{
  // 61 values: the first 61 are set, the last keeps its value, and the chunk is refused.
  Bytes short17 = Modern(17);
  short17.Values(61, 0.0);
  EXPECT_EQ(plug->UnserializeState(short17.chunk, 0), -1);
  EXPECT_EQ(Value(61), Default(61));

  // A layout text that does not parse gives SPECTRUM alone; the parameters are still read.
  Bytes badLayout = Modern(17, "T:H()");
  badLayout.Values(62, 0.0);
  // Removes the default layout first; otherwise the fallback to SPECTRUM alone could not be told
  // from a layout left as it was.
  plug->SetLayout(ModuleLayout::Empty());
  EXPECT_EQ(plug->UnserializeState(badLayout.chunk, 0), badLayout.chunk.Size());
  EXPECT_EQ(LayoutText(), "T:0;max=-1");
  EXPECT_EQ(Value(kVuReference), -6.0);  // 1.0 clamped into -30..-6

  // Values that are not finite take the default.
  Bytes nonFinite = Modern(17);
  // These two fill parameters 0 and 1, and the 60 values below make up the rest of the 62.
  nonFinite.F64(std::numeric_limits<double>::quiet_NaN()).F64(std::numeric_limits<double>::infinity());
  nonFinite.Values(60, 0.0);
  ASSERT_GE(plug->UnserializeState(nonFinite.chunk, 0), 0);
  EXPECT_EQ(Value(0), Default(0));
  EXPECT_EQ(Value(1), Default(1));
  // Editor size kept for the next editor while none is open.
  EXPECT_EQ(plug->GetEditorWidth(), 1200);
  EXPECT_EQ(plug->GetEditorScale(), 1.5f);
}

TEST_F(GlimraPlugin, OlderVersions)
{
  // Version 16: 56 values accepted, parameter 56 and later stay at their defaults.
  Bytes v16 = Modern(16);
  v16.Values(56, 0.0);
  EXPECT_EQ(plug->UnserializeState(v16.chunk, 0), v16.chunk.Size());
  EXPECT_EQ(Value(56), Default(56));
  Bytes v16short = Modern(16);
  // One value fewer than the 56 that this version requires.
  v16short.Values(55, 0.0);
  EXPECT_EQ(plug->UnserializeState(v16short.chunk, 0), -1);

  // Version 13 stores 48 values, 12 only 47: "Spectrum Fill" (47) follows.
  Bytes v13 = Modern(13);
  v13.Values(48, 0.0);
  ASSERT_GT(plug->UnserializeState(v13.chunk, 0), 0);
  EXPECT_EQ(Value(kSpectrumFill), 47.0);
  Bytes v12 = Modern(12);
  v12.Values(47, 0.0);
  ASSERT_GT(plug->UnserializeState(v12.chunk, 0), 0);
  // The chunk before left 47 here, so this shows that a version without the parameter gives it a
  // value of its own instead of keeping the old one.
  EXPECT_EQ(Value(kSpectrumFill), 40.0);

  // Version 3: the layout choice.
  for (const auto& [choice, text] : {std::pair{2.0, "T:H(0@0.7000,1@0.3000);max=-1"}, std::pair{1.0, "T:1;max=-1"},
                                     std::pair{0.0, "T:0;max=-1"}, std::pair{3.0, "T:0;max=-1"},
                                     std::pair{-5.0, "T:0;max=-1"}}) {
    Bytes v3;
    // The choice is the thirteenth of 20 doubles. Only 1 and 2 select another layout; the rest,
    // out of range or not, give SPECTRUM alone. The same plug-in takes all five chunks, so each
    // must replace the layout of the one before.
    v3.I32(3).I32(1100).I32(640).F32(1.0f).Values(12, 0.0).F64(choice).Values(7, 0.0);
    EXPECT_EQ(plug->UnserializeState(v3.chunk, 0), v3.chunk.Size()) << choice;
    EXPECT_EQ(LayoutText(), text) << choice;
  }

  // Version 1: the count of legacy entries.
  Bytes v1;
  // With no legacy entries the three doubles follow the count directly and go to parameters 0 to
  // 2.
  v1.I32(1).I32(0).F64(-3.0).F64(-20.0).F64(2.0);
  EXPECT_EQ(plug->UnserializeState(v1.chunk, 0), v1.chunk.Size());
  EXPECT_EQ(Value(0), -3.0);
  EXPECT_EQ(Value(1), -20.0);
  EXPECT_EQ(Value(2), 2.0);
  Bytes v1bad;
  v1bad.I32(1).I32(25).Values(3);
  EXPECT_EQ(plug->UnserializeState(v1bad.chunk, 0), -1);
  Bytes v2;
  v2.I32(2).I32(1);
  // With a count of 1, 27 fields of 4 bytes, 108 in all, lie between the count and the first
  // double. Skipping any other amount would give parameter 0 something else than 2.0.
  for (int i = 0; i < 11 + 16; ++i) v2.I32(7);
  v2.F64(2.0).F64(-10.0).F64(1.0);
  EXPECT_EQ(plug->UnserializeState(v2.chunk, 0), v2.chunk.Size());
  EXPECT_EQ(Value(0), 2.0);
}

TEST_F(GlimraPlugin, RefusedChunksLeaveTheStateAlone)
{
  plug->GetParam(0)->Set(3.0);
  IByteChunk good;
  ASSERT_TRUE(plug->GetStateChunk(good));
  // Now the live value differs from the one in the good chunk, so even a partly applied cut would
  // show as 3.0.
  plug->GetParam(0)->Set(-2.0);

  std::vector<IByteChunk> bad;
  bad.emplace_back(Modern(99).Values(62).chunk);
  bad.emplace_back(Modern(0).Values(62).chunk);
  bad.emplace_back(Modern(-1).Values(62).chunk);
  Bytes negative;
  // A negative text length, and below one far beyond the end of the chunk, must be refused before
  // it is used to read.
  negative.I32(17).I32(1100).I32(640).F32(1.0f).I32(-5).Values(62);
  bad.push_back(negative.chunk);
  Bytes huge;
  huge.I32(17).I32(1100).I32(640).F32(1.0f).I32(0x7fffffff).Values(62);
  bad.push_back(huge.chunk);
  // Every cut of a good chunk.
  for (int cut = 0; cut < good.Size(); cut += 7) {
    IByteChunk c;
    c.PutBytes(good.GetData(), cut);
    bad.push_back(c);
  }
  for (const IByteChunk& c : bad) {
    EXPECT_FALSE(plug->SetStateChunk(c)) << c.Size();
    EXPECT_EQ(Value(0), -2.0);
  }
  // Garbage of every length never crashes.
  uint32_t seed = 12345;
  for (int n = 0; n < 600; n += 3) {
    IByteChunk c;
    for (int i = 0; i < n; ++i) {
      // A fixed seed makes the bytes the same in every run, so a failure can be repeated.
      seed = seed * 1664525u + 1013904223u;
      const uint8_t b = uint8_t(seed >> 24);
      c.PutBytes(&b, 1);
    }
    // The result is left open, since random bytes need not be refused; what counts is that the
    // plug-in survives and takes the good chunk afterwards.
    plug->SetStateChunk(c);
  }
  EXPECT_TRUE(plug->SetStateChunk(good));
  EXPECT_EQ(Value(0), 3.0);
}

// A size restored while the editor is open reaches it at the next idle tick, in editor units: its window turns them
// into pixels at the editor's scales (here a screen at 2).
TEST_F(GlimraPlugin, PendingEditorSizeWhileAnEditorIsOpen)
{
  iplug::igraphics::IGraphics editor(plug.get(), 1100, 640);
  std::vector<std::pair<int, int>> asked;
  // Stands in for the editor's window: it records the size asked for in pixels and agrees to it.
  editor.SetWindowResizeHandler([&](int width, int height) {
    asked.emplace_back(width, height);
    return true;
  });
  editor.SetScreenScale(2.f);
  plug->AttachEditor(&editor);
  const float scaleBefore = plug->GetEditorScale();
  Bytes chunk = Modern(17);
  chunk.Values(62, 0.0);
  ASSERT_GE(plug->UnserializeState(chunk.chunk, 0), 0);
  // With an editor open the chunk's scale of 1.5 is not taken over, and the new size waits.
  EXPECT_EQ(plug->GetEditorScale(), scaleBefore);
  EXPECT_TRUE(asked.empty());
  plug->OnIdle();
  // The second tick must not ask again: the pending size is used up by the first.
  plug->OnIdle();
  ASSERT_EQ(asked.size(), 1u);
  // 1200 x 700 in editor units, times the screen scale of 2.
  EXPECT_EQ(asked[0], (std::pair{2400, 1400}));
  EXPECT_EQ(std::make_pair(editor.Width(), editor.Height()), (std::pair{1200, 700}));
  // The editor is a local and goes before the plug-in does, so the plug-in has to let go of it
  // here.
  plug->DetachEditor();
}

}  // namespace
