// The program's audio input page with a stand-in for the shell's audio host: what the page and the header show,
// and what its clicks ask of the host.
#include <memory>

#include "AudioPage.h"
#include "AudioStatus.h"
#include "EditorFixture.h"
#include "HitTest.h"

using namespace glimra::test;

namespace {

// Answers from plain public fields and records each selection in them, so a test can both read
// what the page asked for and put the host into a failed state. The setters accept any value and
// report success.
class FakeAudioHost : public AudioHostAccess {
public:
  bool Running() const override { return running; }
  double StreamRate() const override { return 48000; }
  std::string InputDevice() const override { return device; }
  int FirstInput() const override { return first; }
  int DriverType() const override { return driver; }
  std::string LastError() const override { return error; }
  std::vector<std::string> InputDeviceNames() const override { return {"Built-in", "USB Interface"}; }
  // Six channels give the page three pair buttons; any other device name counts as stereo.
  int InputChannelCount(const std::string& name) const override { return name == "USB Interface" ? 6 : 2; }
  bool SelectInputDevice(const std::string& name, int firstChannel) override
  {
    device = name;
    first = firstChannel;
    return true;
  }
  bool SetDriverType(int type) override
  {
    driver = type;
    return true;
  }

  bool running = true;
  std::string device = "USB Interface";
  int first = 1;
  int driver = 2;
  std::string error;
};

FakeAudioHost* gHost = nullptr;
// The provider is handed over as the address of a plain function, which cannot capture the
// fixture, so the current host travels through the global pointer.
AudioHostAccess* Provide() { return gHost; }

class AudioPage : public EditorFixture {
protected:
  void SetUp() override
  {
    // The host and its provider are in place before the base fixture sets up, so whatever it
    // builds can already ask for them.
    host = std::make_unique<FakeAudioHost>();
    gHost = host.get();
    SetAudioHostProvider(&Provide);
    EditorFixture::SetUp();
  }
  void TearDown() override
  {
    // Reverse order of SetUp: the base fixture is torn down while the host still exists, and the
    // provider is removed before the pointer is cleared. The host itself is freed later, with the
    // fixture.
    EditorFixture::TearDown();
    SetAudioHostProvider(nullptr);
    gHost = nullptr;
  }
  std::unique_ptr<FakeAudioHost> host;
};

}  // namespace

TEST(AudioPageText, ChannelPairsAndErrors)
{
  // Pair i covers channels 2i+1 and 2i+2, and the second is left out when the device lacks it:
  // index 2 gives "5/6" with 6 channels but "5" with 5. Zero channels still give "1".
  struct Pair {
    int index, channels;
    const char* label;
  } pairs[] = {{0, 6, "1/2"}, {1, 6, "3/4"}, {2, 6, "5/6"}, {2, 5, "5"}, {0, 1, "1"}, {0, 0, "1"}};
  for (const Pair& p : pairs) EXPECT_EQ(ChannelPairLabel(p.index, p.channels), p.label) << p.index << " " << p.channels;
  EXPECT_EQ(ShortAudioError("RtApiAlsa::probeDeviceOpen: device busy: try later"), "device busy: try later");
  EXPECT_EQ(ShortAudioError("No device: none"), "No device: none");
  EXPECT_EQ(ShortAudioError("RtApiJack without colon"), "RtApiJack without colon");
}

TEST_F(AudioPage, SettingsButtonOpensTheAudioPageAndItsClicksReachTheHost)
{
  Render();
  EXPECT_TRUE(S().audio.hasHost);
  EXPECT_TRUE(Layout().audioPill.Present());
  Click(1100 - 26, 24);
  ASSERT_EQ(S().settingsTab, 7);
  EXPECT_EQ(S().audio.inputDeviceNames.size(), 2u);
  EXPECT_EQ(S().audio.inputChannelCount, 6);
  ViewLayout l = Layout();
  ASSERT_EQ(l.channelPairButtons.size(), 3u);
  Render();
  // The third pair starts at channel 2 * 2 + 1 = 5, as first channels count from 1.
  Click(l.channelPairButtons[2].x + 5, l.channelPairButtons[2].y + 5);
  EXPECT_EQ(host->first, 5);
  EXPECT_EQ(S().audio.firstInput, 5);
  Click(l.deviceRows[0].x + 40, l.deviceRows[0].y + 10);
  EXPECT_EQ(host->device, "Built-in");
  // Changing the device goes back to channel 1; the 5 chosen above does not carry over.
  EXPECT_EQ(host->first, 1);
  // The button's position is not the driver code: the button at index 2 sets type 0.
  Click(l.driverButtons[2].x + 5, l.driverButtons[2].y + 5);  // "ALSA"
  EXPECT_EQ(host->driver, 0);
  // A stream that failed shows the banner over the modules.
  host->running = false;
  host->error = "RtApiAlsa::probeDeviceOpen: device busy";
  Click(1100 - 26, 24);
  EXPECT_FALSE(S().settingsOpen);
  // The fake's fields were changed directly, with no call to tell the editor, so time has to pass
  // and a frame has to be drawn before the state is checked for the stopped stream.
  clock += 2;
  Render();
  EXPECT_FALSE(S().audio.running);
  EXPECT_TRUE(Layout().statusBox.Present());
}
