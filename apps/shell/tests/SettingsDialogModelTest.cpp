/*
 * Drives a SettingsDialogModel against a started host with fake devices and checks both ends of a
 * choice: the lists and selections in the view, and host.mSettings behind them. Devices and the
 * ini come first, then Start(), then the model, which fills its lists from what the host finds.
 * The view is held by reference, so the tests read it again after a Choose call without asking for
 * it anew.
 */
#include <gtest/gtest.h>

#include "HostFixture.h"
#include "SettingsDialogModel.h"

namespace iplug::test {
namespace {

TEST_F(HostTest, DialogListsFollowTheDevices)
{
  // The two cards share only the rate 48000 and differ in channels, so the expectations below show
  // which device a list was built from.
  UseDevices({Device(0, "hw:Card A", 2, 2, true, {44100, 48000}), Device(1, "hw:Card B", 8, 4, false, {48000, 96000})});
  factory.midiInPorts = {"Keys:0"};
  WriteIni("[audio]\nindev=Card B\noutdev=Card A\nsr=48000\nbuffer=96\n[midi]\nindev=Gone\noutdev=off\n");
  IPlugAPPHost& host = Start();
  SettingsDialogModel dialog(host);
  const SettingsDialogModel::View& v = dialog.GetView();
  EXPECT_EQ(v.driver.items, (std::vector<std::string>{"ALSA", "JACK"}));
  EXPECT_EQ(v.driver.selected, 0);
  // The list shows the names without their "hw:" prefix, the same form as the ini uses.
  EXPECT_EQ(v.input.items, (std::vector<std::string>{"Card A", "Card B"}));
  EXPECT_EQ(v.input.selected, 1);
  EXPECT_TRUE(v.input.enabled);
  EXPECT_FALSE(v.configEnabled);
  EXPECT_EQ(v.output.selected, 0);
  // An 8-channel input offers 1..7 as the first and 1..8 as the second channel.
  EXPECT_EQ(v.input1.items.size(), 7u);
  // The second channel is the first plus one, so the first list stops at 7, leaving room for the
  // pair 7 and 8.
  EXPECT_EQ(v.input2.items.size(), 8u);
  EXPECT_EQ(v.input1.selected, 0);
  EXPECT_EQ(v.input2.selected, 1);
  EXPECT_EQ(v.sampleRate.items, (std::vector<std::string>{"48000"})) << "rates both devices support";
  EXPECT_EQ(v.sampleRate.selected, 0);
  EXPECT_EQ(v.bufferSize.items.size(), 11u);
  EXPECT_EQ(v.bufferSize.items[size_t(v.bufferSize.selected)], "96");
  EXPECT_EQ(v.midiInput.selected, 0) << "a MIDI device no port has becomes off";
  EXPECT_EQ(host.mSettings.midiInput, "off");
  // "all" comes first, then the 16 MIDI channels.
  EXPECT_EQ(v.midiInChannel.items.size(), 17u);
  EXPECT_EQ(v.midiInChannel.items[0], "all");

  // List positions count from 0 and settings from 1: position 2 is channel 3, and the second
  // channel moves along to 4.
  dialog.ChooseInput1(2);
  EXPECT_EQ(host.mSettings.input1, 3u);
  EXPECT_EQ(host.mSettings.input2, 4u);
  EXPECT_EQ(v.input2.selected, 3);
  dialog.ChooseInput2(6);
  EXPECT_EQ(v.input2.selected, 3) << "the second channel snaps back";
  EXPECT_EQ(host.mSettings.input2, 4u);

  // Card A now serves both directions, so both of its rates come back. Its two input channels
  // allow only the pair 1 and 2.
  dialog.ChooseInput(0);
  EXPECT_EQ(host.mSettings.audioInput, "Card A");
  EXPECT_EQ(host.mSettings.input1, 1u);
  EXPECT_EQ(v.input1.items.size(), 1u);
  EXPECT_EQ(v.sampleRate.items, (std::vector<std::string>{"44100", "48000"}));
}

TEST_F(HostTest, DialogJackInputFollowsOutputAndDriverChangesRefill)
{
  factory.prepareAudio = [](FakeAudioDriver& d, unsigned type) {
    if (type == kDriverJack)
      d.devices = {Device(0, "system", 2, 2, true, {48000}), Device(1, "player", 2, 2, false, {48000})};
    else
      d.devices = {Device(0, "hw:Card A", 2, 2, true)};
  };
  IPlugAPPHost& host = Start();
  SettingsDialogModel dialog(host);
  const SettingsDialogModel::View& v = dialog.GetView();
  dialog.ChooseDriver(1);
  EXPECT_FALSE(host.StreamRunning()) << "closed until Apply or OK";
  EXPECT_EQ(host.mSettings.audioOutput, "system");
  EXPECT_FALSE(v.input.enabled);
  EXPECT_EQ(v.bufferSize.items.size(), 11u);
  dialog.ChooseOutput(1);
  EXPECT_EQ(v.input.selected, 1) << "the input follows the output";
  EXPECT_EQ(host.mSettings.audioInput, "player");
  dialog.ChooseInput(0);
  EXPECT_EQ(host.mSettings.audioInput, "player") << "the input list is disabled";
  dialog.Ok();
  EXPECT_TRUE(host.StreamRunning());
  // The last open carries the id of "player", the output chosen above.
  EXPECT_EQ(factory.audio->opens.back().output.device, 1u);
}

// A driver change offers at once what reopening the dialog would: the new driver's rates and MIDI ports.
TEST_F(HostTest, DialogDriverChangeFillsEveryListOfTheNewDriver)
{
  // The drivers have no rate in common, so the 44100 from the ini cannot survive the change to
  // JACK.
  factory.prepareAudio = [](FakeAudioDriver& d, unsigned type) {
    if (type == kDriverJack)
      d.devices = {Device(0, "system", 2, 2, true, {48000})};
    else
      d.devices = {Device(0, "hw:Card A", 2, 2, true, {44100})};
  };
  struct Case {
    const char* name;
    bool alsaMidi;  // false: no ALSA sequencer, so the dialog opens without MIDI lists
  } cases[] = {{"ALSA ports listed first", true}, {"no ALSA sequencer", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    factory.midiByType = {{0u, {{"Seq In"}, {"Seq Out"}, !c.alsaMidi}}, {kDriverJack, {{"jack:in"}, {"jack:out"}}}};
    WriteIni("[audio]\ndriver=0\nindev=Card A\noutdev=Card A\nsr=44100\n[midi]\nindev=off\noutdev=off\n");
    IPlugAPPHost& host = Start();
    {
      SettingsDialogModel dialog(host);
      const SettingsDialogModel::View& v = dialog.GetView();
      // "off" plus "Seq In" makes 2; without a sequencer even "off" is absent.
      EXPECT_EQ(v.midiInput.items.size(), c.alsaMidi ? 2u : 0u);
      dialog.ChooseDriver(int(kDriverJack));
      EXPECT_EQ(v.sampleRate.items, (std::vector<std::string>{"48000"}));
      EXPECT_EQ(v.sampleRate.selected, 0);
      EXPECT_EQ(host.mSettings.sampleRate, 48000u);
      EXPECT_EQ(v.midiInput.items, (std::vector<std::string>{"off", "jack:in"}));
      EXPECT_EQ(v.midiOutput.items, (std::vector<std::string>{"off", "jack:out"}));
      EXPECT_EQ(v.midiInput.selected, 0);
      EXPECT_EQ(v.midiInChannel.items.size(), 17u);
      EXPECT_EQ(v.midiOutChannel.selected, 0);
      // Position 0 is "off", so position 1 opens port 0.
      dialog.ChooseMidiInput(1);
      ASSERT_NE(factory.midiIn, nullptr);
      EXPECT_EQ(factory.midiIn->openIndex, 0) << "the JACK port is opened";
      dialog.Ok();
    }
    // Ends this host so that the next case starts from its own ini. The model holds a reference to
    // it and has already left its scope.
    IPlugAPPHost::Destroy();
  }
}

TEST_F(HostTest, DialogCancelRestoresOnlyWhenSomethingChanged)
{
  UseDevices({Device(0, "hw:Card A", 2, 2, true)});
  IPlugAPPHost& host = Start();
  {
    SettingsDialogModel dialog(host);
    dialog.Cancel();
    EXPECT_EQ(factory.madeTypes.size(), 1u) << "nothing changed: nothing restarts";
  }
  SettingsDialogModel dialog(host);
  dialog.ChooseBufferSize(2);
  EXPECT_EQ(host.mSettings.bufferSize, 96u);
  // Apply reopens the stream with 96 frames but does not move the point Cancel returns to: that
  // stays the 512 from when the dialog opened.
  dialog.Apply();
  EXPECT_EQ(factory.audio->opens.back().bufferFrames, 96u);
  dialog.Cancel();
  EXPECT_EQ(host.mSettings.bufferSize, 512u);
  EXPECT_EQ(factory.audio->opens.back().bufferFrames, 512u);
  EXPECT_TRUE(host.StreamRunning());
}

}  // namespace
}  // namespace iplug::test
