// The editor's numbers under a host process that runs in a locale with a decimal comma: typed values and shown
// texts follow the C rules all the same. (Linked with EditorTest.cpp, which names the test's link block.)
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Controls.h"
#include "EditorText.h"
#include "KVFerrowin.h"
#include "StatusTexts.h"
#include "kit/window/OffscreenEditor.h"

namespace ferrowin::test {
namespace {

// Switches the process to a German locale, made from the system's locale sources into a folder of the test's own
// when the machine has none installed.
class DecimalCommaLocale : public ::testing::Test {
protected:
  static void SetUpTestSuite()
  {
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8"})
      if (std::setlocale(LC_ALL, name)) {
        std::setlocale(LC_ALL, "C");
        sName = name;
        return;
      }
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("kv-locales-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string command = "localedef -i de_DE -f UTF-8 '" + (dir / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) == 0) {
      setenv("LOCPATH", dir.c_str(), 1);
      if (std::setlocale(LC_ALL, "de_DE.UTF-8")) sName = "de_DE.UTF-8";
      std::setlocale(LC_ALL, "C");
    }
    sDir = dir;
  }
  static void TearDownTestSuite()
  {
    if (!sDir.empty()) std::filesystem::remove_all(sDir);
  }

  void SetUp() override
  {
    if (sName.empty()) GTEST_SKIP() << "no locale with a decimal comma can be made here (localedef, locales)";
    ASSERT_TRUE(std::setlocale(LC_ALL, sName.c_str()));
    ASSERT_STREQ(std::localeconv()->decimal_point, ",") << "the locale must really use a decimal comma";
  }
  void TearDown() override { std::setlocale(LC_ALL, "C"); }

  static inline std::string sName;
  static inline std::filesystem::path sDir;
};

TEST_F(DecimalCommaLocale, TextsPrintWithADecimalPoint)
{
  EXPECT_EQ(FormatSigned(3.25, 1), "+3.3");
  EXPECT_EQ(LoudnessText(-14.04), "-14.0");
  EXPECT_EQ(ResponseText(2.5), "2.5 s");
  DisplayState d;
  d.responseSeconds = 0.75;
  EXPECT_EQ(SettingsSummary(d), "MOM | 750 ms | \u00B124 dB");
  d.receive = true;
  d.chainOff = true;
  d.audioLinked = true;
  d.latencyMs = 12.3;
  EXPECT_EQ(ReceiverStatus(d).text, "CHAIN OFF - SENDER INPUT, 12.3 ms");
}

TEST_F(DecimalCommaLocale, TypedValuesAndPrefilledEntriesKeepTheirDecimals)
{
  setenv("KV_FONTS_DIR", KV_FONTS_DIR, 0);
  KVFerrowin plug{iplug::InstanceInfo{}};
  std::string error;
  auto editor = iplug::window::OffscreenEditor::Open(plug, error);
  if (!editor) GTEST_SKIP() << "no offscreen GL: " << error;
  iplug::igraphics::IGraphics& g = editor->Graphics();
  plug.GetParam(KVFerrowin::kMode)->Set(1.0);
  plug.ToggleSettings();
  StepperControl* response = nullptr;
  StepperControl* range = nullptr;
  for (int i = 0; i < g.NControls(); ++i)
    if (auto* s = dynamic_cast<StepperControl*>(g.GetControl(i))) {
      if (s->GetParamIdx() == KVFerrowin::kResponse) response = s;
      if (s->GetParamIdx() == KVFerrowin::kRange) range = s;
    }
  ASSERT_TRUE(response && range);

  struct Case {
    StepperControl* stepper;
    int param;
    const char* typed;
    double value;
  };
  const Case cases[] = {
      {response, KVFerrowin::kResponse, "0,5", 0.5},  {response, KVFerrowin::kResponse, "0.5", 0.5},
      {response, KVFerrowin::kResponse, "1.5", 1.5},  {range, KVFerrowin::kRange, "12,7", 13.0},
      {range, KVFerrowin::kRange, "6.2", 6.0},
  };
  for (const Case& c : cases) {
    plug.GetParam(c.param)->SetToDefault();
    c.stepper->OnTextEntryCompletion(c.typed, 0);
    EXPECT_DOUBLE_EQ(plug.GetParam(c.param)->Value(), c.value) << c.typed;
  }

  // Enter in the entry as it opens (prefilled with the value) changes nothing.
  plug.GetParam(KVFerrowin::kResponse)->Set(0.05);
  const iplug::igraphics::IMouseMod left(true);
  g.OnMouseDown(166.f, 338.f, left);
  g.OnMouseUp(166.f, 338.f, left);
  ASSERT_TRUE(g.IsInTextEntry());
  g.OnKeyDown(0.f, 0.f, iplug::igraphics::IKeyPress("", iplug::igraphics::kVK_RETURN));
  EXPECT_FALSE(g.IsInTextEntry());
  EXPECT_DOUBLE_EQ(plug.GetParam(KVFerrowin::kResponse)->Value(), 0.05);
}

}  // namespace
}  // namespace ferrowin::test
