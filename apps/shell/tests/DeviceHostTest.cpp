/*
 * Runs the device host against fake audio and MIDI drivers and checks what it opens, stores and
 * reports. A test usually sets the devices and ports, writes a settings file, starts the host and
 * then compares the recorded open calls, the settings, the rewritten file and the message boxes.
 * The fakes act only when told to: Pump runs one audio buffer, and a direct call to the MIDI
 * callback stands for incoming data. The devices and the file have to be in place before Start,
 * which reads them.
 */
#include <gtest/gtest.h>

#include "HostFixture.h"
#include "SettingsDialogModel.h"

namespace iplug::test {
namespace {

// Card A is the default device with two inputs and two outputs; Card B has eight inputs, so the
// two can be told apart by channel count.
std::vector<AudioDeviceInfo> TwoCards()
{
  return {Device(0, "hw:Card A", 2, 2, true), Device(1, "hw:Card B", 8, 2)};
}

TEST_F(HostTest, DeviceNamesDropEverythingUpToTheFirstColon)
{
  // Only the part up to the first colon goes; the second colon belongs to the name and stays.
  EXPECT_EQ(IPlugAPPHost::DeviceName("hw:Card A: Analog"), "Card A: Analog");
  EXPECT_EQ(IPlugAPPHost::DeviceName("system"), "system");
  UseDevices(TwoCards());
  IPlugAPPHost& host = Make(AppVariant::Analyser);
  host.Init();
  EXPECT_EQ(host.GetInputDeviceNames(), (std::vector<std::string>{"Card A", "Card B"}));
  EXPECT_EQ(host.GetInputChannelCount("Card B"), 8);
  // An unknown name counts as a device with no inputs, not as an error.
  EXPECT_EQ(host.GetInputChannelCount("nothing"), 0);
}

TEST_F(HostTest, MissingDevicesFallBackToTheDefaultsAndRewriteTheFile)
{
  UseDevices(TwoCards());
  // MIDI is set to off so that the rewritten file differs only because of the audio names.
  WriteIni("[audio]\nindev=Unplugged\noutdev=Unplugged\n[midi]\nindev=off\noutdev=off\n");
  IPlugAPPHost& host = Start();
  EXPECT_TRUE(prompts.shown.empty());
  EXPECT_EQ(host.mSettings.audioInput, "Card A");
  EXPECT_EQ(host.mSettings.audioOutput, "Card A");
  // Both lines are looked for as one string, which also fixes their order in the file.
  EXPECT_NE(ReadIni().find("indev=Card A\noutdev=Card A\n"), std::string::npos);
  EXPECT_TRUE(host.StreamRunning());
}

TEST_F(HostTest, NoDeviceAndNoDefaultAsksToCheckTheSettings)
{
  std::vector<AudioDeviceInfo> devices = TwoCards();
  // Without a default there is nothing to replace "Unplugged" with. The output names a card that
  // is there, so the message should complain about the input alone.
  devices[0].isDefaultInput = devices[0].isDefaultOutput = false;
  UseDevices(devices);
  WriteIni("[audio]\nindev=Unplugged\noutdev=Card A\n");
  IPlugAPPHost& host = Start();
  // The box names what is missing on which driver, and the way to start without audio.
  const std::string noIO = "\n\nTo run without audio, start the program with --no-io.";
  ASSERT_EQ(prompts.shown.size(), 1u);
  EXPECT_EQ(prompts.shown[0],
            std::make_pair(std::string("Error"), "Please check the audio settings\n\nThe input device \"Unplugged\" "
                                                 "is not there on ALSA." + noIO));
  EXPECT_FALSE(host.StreamRunning());

  // No devices at all, or an unknown driver type (no driver; looking devices up still works and asks the same).
  prompts.shown.clear();
  // The empty list reaches the host only through a newly made driver and a fresh probe, hence the
  // two calls before the stream is tried.
  UseDevices({});
  EXPECT_TRUE(host.TryToChangeAudioDriverType());
  host.ProbeAudioDevices();
  EXPECT_FALSE(host.TryToChangeAudio());
  host.mSettings.driverType = 7;
  EXPECT_FALSE(host.TryToChangeAudioDriverType());
  host.ProbeAudioDevices();
  EXPECT_FALSE(host.TryToChangeAudio());
  // Two failed attempts to open the stream give two boxes; the refused driver type adds none of
  // its own.
  ASSERT_EQ(prompts.shown.size(), 2u);
  EXPECT_EQ(prompts.shown[0].second, "Please check the audio settings\n\nALSA offers no input device.\n"
                                     "ALSA offers no output device." + noIO);
  EXPECT_EQ(prompts.shown[1].second, "Please check the audio settings\n\ndriver 7 cannot be used." + noIO);
}

TEST_F(HostTest, MixComparisonStreamFitsItsChannelsToTheDevices)
{
  // The last fields are what the host should settle on: how many times it opens a stream, the
  // channels of the final one and its rate.
  struct Case {
    const char* name;
    std::vector<AudioDeviceInfo> devices;
    bool refuseInput;
    unsigned opens;  // stream openings tried
    unsigned inputs, outputs;
    unsigned rate;
  };
  // The refused input costs a second opening, first with input and then with output only. The
  // output-only device borrows its input from the other default device. In the last case the
  // stored 48000 is offered by neither side, so the output's 96000 wins and the input, which has
  // only 44100, is dropped before the first opening.
  const Case cases[] = {
    {"stereo duplex", {Device(0, "a", 2, 2, true)}, false, 1, 2, 2, 48000},
    {"mono device", {Device(0, "a", 1, 1, true)}, false, 1, 1, 1, 48000},
    {"input refused: output only", {Device(0, "a", 2, 2, true)}, true, 2, 0, 2, 48000},
    {"output-only device", {Device(0, "a", 0, 2, true), Device(1, "b", 2, 0, true)}, false, 1, 2, 2, 48000},
    // A server running at one rate decides; an input at another rate is left out.
    {"input at another rate",
     {Device(0, "out", 0, 2, true, {96000}), Device(1, "in", 2, 0, true, {44100})}, false, 1, 0, 2, 96000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UseDevices(c.devices);
    // Runs on the driver the host makes, so the refusal is in place before the first stream is
    // opened.
    factory.prepareAudio = [&c](FakeAudioDriver& d, unsigned) {
      d.devices = c.devices;
      d.refuseInput = c.refuseInput;
    };
    WriteIni("[audio]\nsr=48000\n");
    IPlugAPPHost& host = Start();
    ASSERT_EQ(factory.audio->opens.size(), c.opens);
    EXPECT_TRUE(host.StreamRunning());
    EXPECT_EQ(host.StreamInputs(), int(c.inputs));
    EXPECT_EQ(host.StreamOutputs(), int(c.outputs));
    EXPECT_EQ(host.mSettings.sampleRate, c.rate);
    // The wanted and the active settings must both carry the rate really used; otherwise OK in the
    // settings dialog would see a difference and restart audio.
    EXPECT_EQ(host.mActiveSettings.sampleRate, c.rate);
    EXPECT_EQ(probe->GetSampleRate(), double(c.rate));
    // The plug-in's block stays at 64 in each case, whatever channels and rate the stream ends up
    // with.
    EXPECT_EQ(probe->GetBlockSize(), 64);
    // Ends this case's host before the next case sets up its own devices and file.
    IPlugAPPHost::Destroy();
  }
}

TEST_F(HostTest, AnalyserStreamListensFromTheChosenInputChannels)
{
  // in1 counts from 1 and firstChannel from 0. The stream takes what is left from there, up to the
  // plug-in's 4: in1 of 3 starts at 2 and gets 4, in1 of 8 starts at 7 and gets 1. A 0 is treated
  // as 1, and 20 is pulled back to the last channel.
  struct Case {
    unsigned in1;
    unsigned firstChannel, channels;
  };
  // An 8-channel card and a plug-in of up to 4 inputs.
  for (const Case& c : {Case{3, 2, 4}, Case{0, 0, 4}, Case{1, 0, 4}, Case{8, 7, 1}, Case{20, 7, 1}}) {
    SCOPED_TRACE(c.in1);
    UseDevices({Device(0, "hw:Card B", 8, 2, true)});
    WriteIni("[audio]\nindev=Card B\noutdev=Card B\nin1=" + std::to_string(c.in1) + "\n");
    Start(AppVariant::Analyser, {}, "4-4");
    ASSERT_EQ(factory.audio->opens.size(), 1u);
    // Taken by reference, so it is valid only until Destroy ends this round.
    const OpenCall& open = factory.audio->opens[0];
    EXPECT_TRUE(open.hasInput);
    EXPECT_FALSE(open.hasOutput) << "input only while there is an input";
    EXPECT_EQ(open.input.firstChannel, c.firstChannel);
    EXPECT_EQ(open.input.channels, c.channels);
    IPlugAPPHost::Destroy();
  }
  // Without inputs the analyser's stream is output only.
  UseDevices({Device(0, "out", 0, 2, true)});
  WriteIni("[audio]\nindev=out\noutdev=out\n");
  IPlugAPPHost& host = Start(AppVariant::Analyser);
  EXPECT_EQ(host.StreamInputs(), 0);
  EXPECT_EQ(host.StreamOutputs(), 2);
}

TEST_F(HostTest, AnalyserRetriesAWideInputWithTwoChannels)
{
  // The device has no outputs, so once two channels are refused as well there is no output-only
  // stream to fall back on.
  UseDevices({Device(0, "wide", 8, 0, true)});
  int refused = 0;
  factory.prepareAudio = [&](FakeAudioDriver& d, unsigned) {
    d.devices = {Device(0, "wide", 8, 0, true)};
    d.refuseInput = true;
    refused = 1;
  };
  WriteIni("[audio]\nindev=wide\noutdev=wide\n");
  IPlugAPPHost& host = Start(AppVariant::Analyser, {}, "8-8");
  // Shows that the hook ran, so the refusals counted next come from this driver.
  ASSERT_EQ(refused, 1);
  ASSERT_EQ(factory.audio->opens.size(), 2u);
  // The first opening asked for the wide input; the second asks for two channels. Both are
  // refused, and the driver's own reason is what LastError keeps.
  EXPECT_EQ(factory.audio->opens[1].input.channels, 2u);
  EXPECT_FALSE(host.StreamRunning());
  EXPECT_EQ(host.LastError(), "input refused");
}

TEST_F(HostTest, JackInputFollowsTheOutputDevice)
{
  UseDevices({Device(0, "system", 2, 2, true), Device(1, "player", 2, 2)});
  // Driver 1 is JACK. The file names different devices for the two directions, so an input opened
  // on device 0 would show that the output was not followed.
  WriteIni("[audio]\ndriver=1\nindev=system\noutdev=player\n");
  IPlugAPPHost& host = Start();
  ASSERT_EQ(factory.audio->opens.size(), 1u);
  EXPECT_EQ(factory.audio->opens[0].input.device, 1u);
  EXPECT_EQ(factory.audio->opens[0].output.device, 1u);
  EXPECT_EQ(host.mSettings.audioInput, "player") << "the settings name the device the stream measures";
  EXPECT_NE(ReadIni().find("indev=player\n"), std::string::npos);
  EXPECT_EQ(host.DriverNames(), (std::vector<std::string>{"ALSA", "JACK"}));
}

TEST_F(HostTest, StreamRateAndBufferAsTheDeviceSettlesThem)
{
  // The fake answers with its own rate and 96 frames, and the host has to report these figures
  // rather than the ones it asked for.
  factory.prepareAudio = [](FakeAudioDriver& d, unsigned) {
    d.devices = TwoCards();
    d.actualRate = 48000;
    d.chosenFrames = 96;
  };
  IPlugAPPHost& host = Start();
  EXPECT_EQ(host.mSettings.sampleRate, 48000u);
  EXPECT_EQ(host.SampleRate(), 48000.0);
  EXPECT_EQ(host.BufferSize(), 96u);
  EXPECT_EQ(probe->GetSampleRate(), 48000.0);
  EXPECT_GE(probe->resets, 2) << "reset before opening and again at the device's rate";
  // The stream drives the plug-in: 96-frame buffers through the carry, known gain and polarity.
  factory.audio->Pump();  // first buffer fades in
  // Samples lie channel after channel: 96 frames of the first, then 96 of the second. Both get an
  // impulse at frame 10.
  std::vector<double> in(2 * 96, 0.0);
  in[10] = 1.0;
  in[96 + 10] = 1.0;
  // 64 frames later, frame 74 of the same buffer.
  const std::vector<double> out = factory.audio->Pump(in);
  // The impulse from frame 10 comes out at 10 + 64 = 74, at full gain on the first channel and at
  // half gain, inverted, on the second.
  EXPECT_EQ(out[74], 1.0);
  EXPECT_EQ(out[96 + 74], -0.5);
}

TEST_F(HostTest, ClosingWaitsForTheFadedBufferButNotForAStalledDevice)
{
  UseDevices(TwoCards());
  IPlugAPPHost& host = Start();
  ASSERT_TRUE(host.StreamRunning());
  host.CloseAudio();
  // Waiting goes through recorded sleeps, so the test can count the polls: one is enough while the
  // device still calls back.
  EXPECT_EQ(sleeps.size(), 1u) << "the callback that faded out ended the stream";
  EXPECT_EQ(factory.audio->aborts, 1);
  EXPECT_FALSE(factory.audio->IsStreamOpen());

  ASSERT_TRUE(host.TryToChangeAudio());
  // Cleared so that the count below covers the second closing only; the abort count is not cleared
  // and goes from 1 to 2.
  sleeps.clear();
  factory.audio->stalled = true;
  host.CloseAudio();
  // A stalled device never delivers the faded buffer, so the host uses up its full number of polls
  // and then aborts the stream anyway.
  EXPECT_EQ(int(sleeps.size()), IPlugAPPHost::kCloseWaitMs / IPlugAPPHost::kClosePollMs);
  EXPECT_EQ(factory.audio->aborts, 2);
  EXPECT_FALSE(factory.audio->IsStreamOpen());
}

TEST_F(HostTest, MidiDevicesByNameWithUnknownNamesResetToOff)
{
  UseDevices(TwoCards());
  factory.midiInPorts = {"Keys:0", "Pads:0"};
  factory.midiOutPorts = {"Synth:0"};
  WriteIni("[midi]\nindev=Pads:0\noutdev=Gone:0\n");
  IPlugAPPHost& host = Start();
  EXPECT_EQ(host.MidiInputNames(), (std::vector<std::string>{"off", "Keys:0", "Pads:0"}));
  // The port index leaves out "off": Pads:0 is the third name offered but port 1 of the driver.
  EXPECT_EQ(factory.midiIn->openIndex, 1);
  EXPECT_EQ(factory.midiOut, nullptr) << "no client for a port that is off";
  EXPECT_EQ(host.mSettings.midiOutput, "off");
  EXPECT_NE(ReadIni().find("indev=Pads:0\noutdev=off\n"), std::string::npos);

  // MIDI thru: in through the plug-in, out on the next idle tick.
  ASSERT_TRUE(host.SelectMidiDevice(IPlugAPPHost::MidiDirection::Output, "Synth:0"));
  EXPECT_EQ(factory.midiOut->openIndex, 0);
  // A note-on for channel 1, key 60, velocity 100.
  const unsigned char note[] = {0x90, 60, 100};
  // The message takes three steps, and the order matters: the callback hands it to the host, the
  // next audio buffer passes it through the plug-in, and Idle sends out what the plug-in returned.
  factory.midiIn->callback(note, 3);
  factory.audio->Pump();
  EXPECT_EQ(probe->midiCount, 1);
  host.Idle();
  ASSERT_EQ(factory.midiOut->sent.size(), 1u);
  EXPECT_EQ(factory.midiOut->sent[0], (std::vector<unsigned char>{0x90, 60, 100}));
}

TEST_F(HostTest, MidiMovesBetweenTheSequencerAndJackWithTheDriver)
{
  UseDevices(TwoCards());
  factory.midiInPorts = {"Keys:0"};
  WriteIni("[midi]\nindev=Keys:0\n");
  IPlugAPPHost& host = Start(AppVariant::Analyser);
  // Holds one entry for each MIDI client made, with 0 for the sequencer and 1 for JACK. Only the
  // input is on, so there is one.
  EXPECT_EQ(factory.midiTypes, (std::vector<unsigned>{0}));
  EXPECT_TRUE(host.SetAudioDriverType(2));
  EXPECT_EQ(factory.midiTypes.size(), 1u) << "PulseAudio keeps MIDI on the sequencer";
  // Changed before the switch, because the host looks up the ports while it changes driver.
  factory.midiInPorts = {"jack:midi"};
  EXPECT_TRUE(host.SetAudioDriverType(1));
  EXPECT_EQ(factory.midiTypes, (std::vector<unsigned>{0, 1}));
  EXPECT_EQ(host.MidiInputNames(), (std::vector<std::string>{"off", "jack:midi"}));
  EXPECT_EQ(host.mSettings.midiInput, "off") << "the sequencer's port is not on JACK";
  EXPECT_EQ(factory.midiIn, nullptr);
  ASSERT_TRUE(host.SelectMidiDevice(IPlugAPPHost::MidiDirection::Input, "jack:midi"));
  EXPECT_EQ(factory.midiTypes.back(), 1u);
  ASSERT_TRUE(factory.midiIn && factory.midiIn->callback) << "the new input feeds the plug-in";
}

// With MIDI off the program is no MIDI client at all (with JACK each would sit in the server's graph); the settings
// dialog makes both for its lists and keeps only the one whose port was chosen.
TEST_F(HostTest, MidiClientsExistOnlyForOpenPortsAndTheDialogsLists)
{
  UseDevices(TwoCards());
  factory.midiInPorts = {"Keys:0"};
  factory.midiOutPorts = {"Synth:0"};
  // No ports are named in a file here, so MIDI starts as off in both directions.
  IPlugAPPHost& host = Start();
  EXPECT_TRUE(factory.midiTypes.empty()) << "not even for a moment";
  {
    SettingsDialogModel dialog(host);
    EXPECT_EQ(dialog.GetView().midiInput.items, (std::vector<std::string>{"off", "Keys:0"}));
    EXPECT_EQ(dialog.GetView().midiOutput.items, (std::vector<std::string>{"off", "Synth:0"}));
    // Nothing was chosen, so this takes the short way out of Cancel, which still has to drop both
    // clients the dialog opened.
    dialog.Cancel();
  }
  EXPECT_EQ(factory.midiIn, nullptr);
  EXPECT_EQ(factory.midiOut, nullptr);
  {
    SettingsDialogModel dialog(host);
    // Item 0 is "off", so item 1 is Keys:0, which the driver knows as port 0.
    dialog.ChooseMidiInput(1);
    dialog.Ok();
  }
  ASSERT_NE(factory.midiIn, nullptr);
  EXPECT_EQ(factory.midiIn->openIndex, 0);
  EXPECT_EQ(factory.midiOut, nullptr);
}

TEST_F(HostTest, WithoutMidiObjectsSelectionFailsAndNamesStay)
{
  UseDevices(TwoCards());
  factory.midiFails = true;
  WriteIni("[midi]\nindev=Keys:0\n");
  IPlugAPPHost& host = Start();
  EXPECT_FALSE(host.SelectMidiDevice(IPlugAPPHost::MidiDirection::Input, "Keys:0"));
  // The name survives because no port list could be read. That differs from a working client whose
  // list lacks the port, where the setting is reset to "off".
  EXPECT_EQ(host.mSettings.midiInput, "Keys:0");
  EXPECT_FALSE(host.HasMidi());
}

TEST_F(HostTest, ScreenshotModeTouchesNoDevice)
{
  UseDevices(TwoCards());
  IPlugAPPHost& host = Start(AppVariant::Analyser, ParseCommandLine({"--screenshot", "x.png"}));
  EXPECT_TRUE(host.NoIO());
  // No audio driver was even made, which is stronger than no stream having been opened.
  EXPECT_TRUE(factory.madeTypes.empty());
  EXPECT_EQ(factory.midiIn, nullptr);
  EXPECT_TRUE(prompts.shown.empty());
}

TEST_F(HostTest, AnalyserDriverTypeAndInputDeviceChoices)
{
  UseDevices(TwoCards());
  IPlugAPPHost& host = Start(AppVariant::Analyser);
  EXPECT_FALSE(host.SetAudioDriverType(3));
  // A refused type must leave the stored one as it was.
  EXPECT_EQ(host.mSettings.driverType, 0u);
  EXPECT_TRUE(host.SetAudioDriverType(0)) << "the current type with a driver";
  // Asking for the current type succeeds without making a second driver.
  EXPECT_EQ(factory.madeTypes.size(), 1u);
  EXPECT_TRUE(host.SetAudioDriverType(2));
  EXPECT_EQ(factory.madeTypes.back(), 2u);
  EXPECT_EQ(host.mSettings.audioInput, "Card A");
  EXPECT_NE(ReadIni().find("driver=2\n"), std::string::npos);

  // The first channel counts from 1, and 0 is raised to 1. The second channel is the one after it,
  // so 5 gives 5 and 6.
  struct Case {
    int first;
    unsigned in1, in2;
  };
  for (const Case& c : {Case{0, 1, 2}, Case{1, 1, 2}, Case{5, 5, 6}}) {
    EXPECT_TRUE(host.SelectInputDevice("Card B", c.first));
    EXPECT_EQ(host.mSettings.input1, c.in1);
    EXPECT_EQ(host.mSettings.input2, c.in2);
  }
  EXPECT_EQ(host.mSettings.audioInput, "Card B");
  // The last round chose channel 5, which the driver counts from 0 as 4.
  EXPECT_EQ(factory.audio->opens.back().input.firstChannel, 4u);
}

TEST_F(HostTest, ASecondHostReplacesTheFirst)
{
  IPlugAPPHost& first = Make();
  EXPECT_EQ(IPlugAPPHost::Get(), &first);
  IPlugAPPHost& second = Make();
  EXPECT_EQ(IPlugAPPHost::Get(), &second);
  IPlugAPPHost::Destroy();
  // One Destroy leaves no host at all; the first does not come back.
  EXPECT_EQ(IPlugAPPHost::Get(), nullptr);
}

}  // namespace
}  // namespace iplug::test
