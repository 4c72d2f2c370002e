/*
 * Keeps the dialog's lists in step with the host's settings. The constructor fills the lists and
 * then copies the settings for Cancel; a choice writes straight into the host's settings and
 * updates the view. Audio choices leave the stream to Apply, Ok or Cancel, while a MIDI port is
 * selected in the host at once. Changing a driver or device refills the dependent lists, and only
 * then is a sample rate picked from what they offer.
 */
#include "SettingsDialogModel.h"

#include <algorithm>

namespace iplug {

const std::vector<unsigned> SettingsDialogModel::kBufferSizes = {32, 64, 96, 128, 192, 256, 512, 1024, 2048, 4096, 8192};

namespace {

// Gives the first match, or -1, which the lists use for no selection.
int IndexOf(const std::vector<std::string>& items, const std::string& text)
{
  const auto it = std::find(items.begin(), items.end(), text);
  return it == items.end() ? -1 : int(it - items.begin());
}

// "1" .. "count".
std::vector<std::string> Numbers(int count)
{
  std::vector<std::string> items;
  for (int i = 1; i <= count; ++i) items.push_back(std::to_string(i));
  return items;
}

// Also turns down -1, the index GTK gives for a box with no active item.
bool Valid(int index, const SettingsDialogModel::List& list) { return index >= 0 && index < int(list.items.size()); }

}  // namespace

SettingsDialogModel::SettingsDialogModel(IPlugAPPHost& host) : mHost(host)
{
  mView.driver.items = mHost.DriverNames();
  // The driver type doubles as the index into the names. With two names, type 1 selects the second
  // and type 7 selects nothing.
  mView.driver.selected = int(mHost.mSettings.driverType) < int(mView.driver.items.size())
                            ? int(mHost.mSettings.driverType) : -1;
  Refill();
  mHost.OpenMidiClients();
  FillMidi();
  // Copied after FillMidi, which may have reset a missing port to "off". Copied earlier, the
  // settings would differ from the copy without any choice by the user, and Cancel would restart
  // audio.
  mHost.mDialogCopy = mHost.mSettings;
}

void SettingsDialogModel::Refill()
{
  mView.bufferSize.items.clear();
  for (unsigned size : kBufferSizes) mView.bufferSize.items.push_back(std::to_string(size));
  // A size outside the table, such as 300, selects nothing and stays in the settings.
  mView.bufferSize.selected = IndexOf(mView.bufferSize.items, std::to_string(mHost.mSettings.bufferSize));
  FillAudio();
}

// Relies on the input and output selections being set already, and on list positions matching the
// host's device positions. With both devices it gives the rates they share, in the input's order:
// 44100 and 48000 against 48000 and 96000 leave 48000. With one device it gives that device's
// rates, with none an empty list.
std::vector<unsigned> SettingsDialogModel::SampleRates() const
{
  const AudioDeviceInfo* in = nullptr;
  const AudioDeviceInfo* out = nullptr;
  const View& v = mView;
  if (Valid(v.input.selected, v.input)) in = &mHost.InputDevices()[size_t(v.input.selected)];
  if (Valid(v.output.selected, v.output)) out = &mHost.OutputDevices()[size_t(v.output.selected)];
  std::vector<unsigned> rates;
  if (in && out) {
    for (unsigned r : in->sampleRates)
      if (std::find(out->sampleRates.begin(), out->sampleRates.end(), r) != out->sampleRates.end()) rates.push_back(r);
  } else if (in || out) {
    rates = (in ? in : out)->sampleRates;
  }
  return rates;
}

// Works in order of dependence: output before input, because under JACK the input takes the
// output's name; both devices before channels and rates, which are read from the selected ones.
void SettingsDialogModel::FillAudio()
{
  AudioMidiSettings& s = mHost.mSettings;
  const bool followOutput = s.driverType == kDriverJack;
  View& v = mView;
  v.configEnabled = false;

  v.output.items.clear();
  for (const AudioDeviceInfo& d : mHost.OutputDevices()) v.output.items.push_back(IPlugAPPHost::DeviceName(d.name));
  // A name that is not in the list gives -1, which max turns into 0, the first device. An empty
  // list keeps -1.
  v.output.selected = v.output.items.empty() ? -1 : std::max(0, IndexOf(v.output.items, s.audioOutput));

  v.input.items.clear();
  for (const AudioDeviceInfo& d : mHost.InputDevices()) v.input.items.push_back(IPlugAPPHost::DeviceName(d.name));
  v.input.enabled = !followOutput;
  const std::string& inputName = followOutput && Valid(v.output.selected, v.output)
                                   ? v.output.items[size_t(v.output.selected)] : s.audioInput;
  v.input.selected = v.input.items.empty() ? -1 : std::max(0, IndexOf(v.input.items, inputName));

  const int nIn = Valid(v.input.selected, v.input) ? int(mHost.InputDevices()[size_t(v.input.selected)].inputs) : 0;
  const int nOut =
    Valid(v.output.selected, v.output) ? int(mHost.OutputDevices()[size_t(v.output.selected)].outputs) : 0;
  // The first channel's list stops one short so that a second channel is left after it: 8 inputs
  // give 1 to 7 here and 1 to 8 below. With no inputs the count is -1 and the list is empty.
  v.input1.items = Numbers(nIn - 1);
  v.input2.items = Numbers(nIn);
  // Settings count channels from 1 and items from 0. A stored 0 becomes -1 and, like a channel
  // beyond the list, selects nothing.
  v.input1.selected = Valid(int(s.input1) - 1, v.input1) ? int(s.input1) - 1 : -1;
  v.input2.selected = Valid(int(s.input2) - 1, v.input2) ? int(s.input2) - 1 : -1;
  v.output1.items = Numbers(nOut - 1);
  v.output2.items = Numbers(nOut);
  v.output1.selected = Valid(int(s.output1) - 1, v.output1) ? int(s.output1) - 1 : -1;
  v.output2.selected = Valid(int(s.output2) - 1, v.output2) ? int(s.output2) - 1 : -1;

  // Kept beside the text items in the same order, so that a chosen index finds its number without
  // parsing.
  mRates = SampleRates();
  v.sampleRate.items.clear();
  for (unsigned r : mRates) v.sampleRate.items.push_back(std::to_string(r));
  v.sampleRate.selected = IndexOf(v.sampleRate.items, std::to_string(s.sampleRate));
}

// After a change of driver or device the settings' rate may be one the new devices lack (a JACK server runs at its
// own rate): the nearest rate they offer is taken, as the stream would take it when it opens.
void SettingsDialogModel::TakeOfferedRate()
{
  if (mView.sampleRate.selected >= 0 || mRates.empty()) return;
  const unsigned wanted = mHost.mSettings.sampleRate;
  // Subtracts the smaller from the larger, because an unsigned difference would wrap. For 48000
  // with 44100 and 96000 on offer the distances are 3900 and 48000, so 44100 is taken; on a tie
  // the earlier rate wins.
  const auto distance = [wanted](unsigned r) { return r > wanted ? r - wanted : wanted - r; };
  const auto nearest =
    std::min_element(mRates.begin(), mRates.end(), [&](unsigned a, unsigned b) { return distance(a) < distance(b); });
  ChooseSampleRate(int(nearest - mRates.begin()));
}

void SettingsDialogModel::FillMidi()
{
  View& v = mView;
  if (!mHost.HasMidi()) {  // no MIDI on this driver: no ports to offer
    for (List* list : {&v.midiInput, &v.midiOutput, &v.midiInChannel, &v.midiOutChannel}) *list = List{};
    return;
  }
  AudioMidiSettings& s = mHost.mSettings;
  // A stored port that is no longer listed becomes "off" in the settings, and the change is
  // written out straight away.
  auto fill = [&](List& list, const std::vector<std::string>& names, std::string& setting) {
    list.items = names;
    list.selected = IndexOf(list.items, setting);
    if (list.selected < 0) {
      setting = "off";
      mHost.WriteSettings();
      list.selected = list.items.empty() ? -1 : 0;
    }
  };
  fill(v.midiInput, mHost.MidiInputNames(), s.midiInput);
  fill(v.midiOutput, mHost.MidiOutputNames(), s.midiOutput);
  for (List* list : {&v.midiInChannel, &v.midiOutChannel}) {
    // With "all" in front, the item index is the channel value itself: 0 for all, 1 to 16 for one
    // channel.
    list->items = {"all"};
    for (const std::string& n : Numbers(16)) list->items.push_back(n);
  }
  v.midiInChannel.selected = s.midiInChannel <= 16 ? int(s.midiInChannel) : -1;
  v.midiOutChannel.selected = s.midiOutChannel <= 16 ? int(s.midiOutChannel) : -1;
}

void SettingsDialogModel::ChooseDriver(int index)
{
  // Picking the current driver again stops here, so the devices already chosen are not reset to
  // the first ones.
  if (!Valid(index, mView.driver) || unsigned(index) == mHost.mSettings.driverType) return;
  AudioMidiSettings& s = mHost.mSettings;
  s.driverType = unsigned(index);
  mView.driver.selected = index;
  mHost.TryToChangeAudioDriverType();  // the stream stays closed until Apply or OK
  // Must follow the driver change and precede the lines below, which take their first device names
  // from the probed lists.
  mHost.ProbeAudioDevices();
  if (!mHost.InputDevices().empty()) s.audioInput = IPlugAPPHost::DeviceName(mHost.InputDevices().front().name);
  if (!mHost.OutputDevices().empty()) s.audioOutput = IPlugAPPHost::DeviceName(mHost.OutputDevices().front().name);
  s.output1 = 1;
  s.output2 = 2;
  Refill();
  // Needs the rates that Refill has just gathered for the new devices.
  TakeOfferedRate();
  // The MIDI ports are the new driver's too (JACK's graph or the ALSA sequencer).
  mHost.OpenMidiClients();
  FillMidi();
}

void SettingsDialogModel::ChooseInput(int index)
{
  // The input list is disabled under JACK, where the input follows the output, so a choice is
  // refused there.
  if (!Valid(index, mView.input) || !mView.input.enabled) return;
  mHost.mSettings.audioInput = mView.input.items[size_t(index)];
  mHost.mSettings.input1 = 1;
  mHost.mSettings.input2 = 2;
  FillAudio();
  TakeOfferedRate();
}

void SettingsDialogModel::ChooseOutput(int index)
{
  if (!Valid(index, mView.output)) return;
  mHost.mSettings.audioOutput = mView.output.items[size_t(index)];
  // Keeps the stored input name the same as the output's, as FillAudio shows it under JACK.
  if (mHost.mSettings.driverType == kDriverJack) mHost.mSettings.audioInput = mHost.mSettings.audioOutput;
  mHost.mSettings.output1 = 1;
  mHost.mSettings.output2 = 2;
  FillAudio();
  TakeOfferedRate();
}

void SettingsDialogModel::ChooseBufferSize(int index)
{
  if (!Valid(index, mView.bufferSize)) return;
  mHost.mSettings.bufferSize = kBufferSizes[size_t(index)];
  mView.bufferSize.selected = index;
}

void SettingsDialogModel::ChooseSampleRate(int index)
{
  if (!Valid(index, mView.sampleRate)) return;
  mHost.mSettings.sampleRate = mRates[size_t(index)];
  mView.sampleRate.selected = index;
}

void SettingsDialogModel::ChooseInput1(int index)
{
  if (!Valid(index, mView.input1)) return;
  mHost.mSettings.input1 = unsigned(index + 1);
  // The pair is always adjacent: index 2 means channels 3 and 4. The second list is one item
  // longer, so index + 1 is still inside it.
  mHost.mSettings.input2 = unsigned(index + 2);
  mView.input1.selected = index;
  mView.input2.selected = index + 1;
}

// Ignores the index and derives the selection from the unchanged setting, so the dialog's next
// Show puts the old item back.
void SettingsDialogModel::ChooseInput2(int) { mView.input2.selected = int(mHost.mSettings.input2) - 1; }

void SettingsDialogModel::ChooseOutput1(int index)
{
  if (!Valid(index, mView.output1)) return;
  mHost.mSettings.output1 = unsigned(index + 1);
  mHost.mSettings.output2 = unsigned(index + 2);
  mView.output1.selected = index;
  mView.output2.selected = index + 1;
}

void SettingsDialogModel::ChooseOutput2(int) { mView.output2.selected = int(mHost.mSettings.output2) - 1; }

void SettingsDialogModel::ChooseMidiInput(int index)
{
  if (!Valid(index, mView.midiInput)) return;
  mHost.mSettings.midiInput = mView.midiInput.items[size_t(index)];
  mView.midiInput.selected = index;
  // Takes effect without waiting for Apply, which is why Cancel has to select the old port again.
  mHost.SelectMidiDevice(IPlugAPPHost::MidiDirection::Input, mHost.mSettings.midiInput);
}

void SettingsDialogModel::ChooseMidiOutput(int index)
{
  if (!Valid(index, mView.midiOutput)) return;
  mHost.mSettings.midiOutput = mView.midiOutput.items[size_t(index)];
  mView.midiOutput.selected = index;
  mHost.SelectMidiDevice(IPlugAPPHost::MidiDirection::Output, mHost.mSettings.midiOutput);
}

void SettingsDialogModel::ChooseMidiInChannel(int index)
{
  if (!Valid(index, mView.midiInChannel)) return;
  mHost.mSettings.midiInChannel = unsigned(index);
  mView.midiInChannel.selected = index;
}

void SettingsDialogModel::ChooseMidiOutChannel(int index)
{
  if (!Valid(index, mView.midiOutChannel)) return;
  mHost.mSettings.midiOutChannel = unsigned(index);
  mView.midiOutChannel.selected = index;
}

void SettingsDialogModel::Apply() { mHost.TryToChangeAudio(); }

void SettingsDialogModel::Ok()
{
  // An unchanged, running stream is left playing. A stream that is not running is tried again even
  // when the settings are the same.
  if (!mHost.mSettings.AudioEquals(mHost.mActiveSettings) || !mHost.StreamRunning()) mHost.TryToChangeAudio();
  mHost.CloseUnusedMidiClients();
}

void SettingsDialogModel::Cancel()
{
  AudioMidiSettings& s = mHost.mSettings;
  // With nothing changed the stream is not interrupted; only the MIDI clients opened for the lists
  // are dropped.
  if (s.AudioEquals(mHost.mDialogCopy) && s.MidiEquals(mHost.mDialogCopy)) {
    mHost.CloseUnusedMidiClients();
    return;
  }
  // Restored first, since s refers to the host's settings and the calls below read the old ports,
  // driver and devices from there.
  s = mHost.mDialogCopy;
  // MIDI ports changed at once when chosen; they go back too.
  mHost.SelectMidiDevice(IPlugAPPHost::MidiDirection::Input, s.midiInput);
  mHost.SelectMidiDevice(IPlugAPPHost::MidiDirection::Output, s.midiOutput);
  mHost.TryToChangeAudioDriverType();
  mHost.ProbeAudioDevices();
  mHost.TryToChangeAudio();
  mHost.CloseUnusedMidiClients();
}

}  // namespace iplug
