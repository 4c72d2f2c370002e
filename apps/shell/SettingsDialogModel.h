#pragma once
// The rules of the audio settings dialog, apart from its widgets: what each list holds and selects, and what a
// choice changes. The GTK dialog shows View() and passes the user's choices on; tests drive it directly.
#include <string>
#include <vector>

#include "DeviceHost.h"

namespace iplug {

class SettingsDialogModel {
public:
  struct List {
    std::vector<std::string> items;
    int selected = -1;
    bool enabled = true;
  };
  struct View {
    List driver, input, output, bufferSize, sampleRate, input1, input2, output1, output2;
    List midiInput, midiOutput, midiInChannel, midiOutChannel;
    bool configEnabled = false;  // no driver here has a control panel of its own
  };
  static const std::vector<unsigned> kBufferSizes;

  // Takes the dialog copy of the settings (for Cancel) and fills the lists.
  explicit SettingsDialogModel(IPlugAPPHost& host);
  const View& GetView() const { return mView; }

  void ChooseDriver(int index);
  void ChooseInput(int index);
  void ChooseOutput(int index);
  void ChooseBufferSize(int index);
  void ChooseSampleRate(int index);
  void ChooseInput1(int index);
  void ChooseInput2(int index);  // snaps back: the second channel follows the first
  void ChooseOutput1(int index);
  void ChooseOutput2(int index);
  void ChooseMidiInput(int index);
  void ChooseMidiOutput(int index);
  void ChooseMidiInChannel(int index);
  void ChooseMidiOutChannel(int index);
  void Apply();
  // OK: restarts audio when the settings differ from the running stream's; the caller then writes settings.ini.
  void Ok();
  // Cancel: puts back the settings of the dialog's opening and restarts audio, when anything changed.
  void Cancel();

private:
  void Refill();
  void FillAudio();
  void TakeOfferedRate();
  void FillMidi();
  std::vector<unsigned> SampleRates() const;

  IPlugAPPHost& mHost;
  View mView;
  std::vector<unsigned> mRates;  // the rate of each sample-rate item
};

}  // namespace iplug
