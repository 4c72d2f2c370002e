// The program's audio input: its status pulled from the shell's host, the page that chooses driver, device and
// channels, the input button of the header and the banner over the modules.
#include "AudioPage.h"

#include <algorithm>

#include "AnalyzerView.h"
#include "SpectrumAnalyzer.h"
#include "ViewDrawing.h"
#include "ViewText.h"
#include "kit/graphics/IGraphics.h"
#include "shared/ui/CNumbers.h"
#include "shared/ui/DrawingHelpers.h"

// The index counts pairs from 0 and the label counts channels from 1, so index 2 starts at channel
// 5: six channels give "5/6", five give "5". AudioAction and DrawAudioPage use the same 2 * index
// + 1 to select a pair and to light its button, so the three must change together.
std::string ChannelPairLabel(int index, int channelCount)
{
  const int first = 2 * index + 1;
  return channelCount < first + 1 ? kelvara::ui::FormatC("%d", first)
                                  : kelvara::ui::FormatC("%d/%d", first, first + 1);
}

std::string ShortAudioError(const std::string& error)
{
  // A double colon inside a function name does not match, because the search needs a space after
  // the colon: "RtApiX::open: device busy" becomes "device busy". Text that does not begin with
  // "RtApi" stays whole even if it has a colon.
  const size_t colon = error.find(": ");
  if (error.rfind("RtApi", 0) == 0 && colon != std::string::npos) return error.substr(colon + 2);
  return error;
}

// Advance calls this on each tick without force, and user actions come in through
// RefreshAudioStatusNow with it. Both pass times from the graphics' clock, since nowNs is compared
// with the stamp the previous refresh left.
void AnalyzerView::RefreshAudioStatus(int64_t nowNs, bool force)
{
  bool enumerate = force;
  if (force) {
    // A forced refresh also restarts the one-second interval, so the next tick does not collect
    // the status again.
    lastAudioRefresh = nowNs;
    plugin.LogAudioStatus();
  } else if (lastAudioRefresh && nowNs - *lastAudioRefresh < 1000000000) {
    // The silence count can change between two full refreshes, so the flag is worked out again
    // even when the rest of the status is left alone.
    state.noSignal = state.audio.hasHost && silenceSeconds > 3.0;
    return;
  } else {
    lastAudioRefresh = nowNs;
    plugin.LogAudioStatus();
    // A timed refresh asks for the device names only while this settings tab is open; elsewhere
    // the list already held is enough.
    enumerate = state.settingsOpen && state.settingsModule == -1 && state.settingsTab == 7;
  }
  // The names are taken out before the call and put back after one without enumeration, so the
  // last list survives whatever the call does to that field. Hits on device rows are positions in
  // this list.
  std::vector<std::string> names = std::move(state.audio.inputDeviceNames);
  plugin.CollectAudioStatus(state.audio, enumerate);
  if (!enumerate) state.audio.inputDeviceNames = std::move(names);
  state.noSignal = state.audio.hasHost && silenceSeconds > 3.0;
}

void AnalyzerView::RefreshAudioStatusNow()
{
  const double seconds = GetUI() ? GetUI()->Now() : 0.0;
  RefreshAudioStatus(int64_t(seconds * 1e9), true);
}

// The choice is read from the current status first, and the forced refresh at the end then
// rewrites that status, so the page shows what the host reports and not what was clicked. An index
// outside its range selects nothing but still refreshes.
void AnalyzerView::AudioAction(const HitResult& hit)
{
  const AudioHostStatus& a = state.audio;
  switch (hit.item) {
    case HitInputDeviceRow:
      // A newly chosen device starts at channel 1, which is the first pair button.
      if (hit.index >= 0 && size_t(hit.index) < a.inputDeviceNames.size())
        plugin.SelectAudioInput(a.inputDeviceNames[size_t(hit.index)], 1);
      break;
    case HitChannelPairRow:
      // The device stays the same and only its first channel moves: index 1 asks for channel 3.
      if (hit.index >= 0) plugin.SelectAudioInput(a.inputDevice, 2 * hit.index + 1);
      break;
    // The subtraction turns the button order round: button 0 gives type 2, button 1 gives 1 and
    // button 2 gives 0. Without a current host the click changes no driver.
    case HitDriverRow:
      // Buttons in the order "PULSEAUDIO", "JACK", "ALSA"; the shell's types are 0 ALSA, 1 JACK, 2 PulseAudio.
      if (AudioHostAccess* host = CurrentAudioHost(); host && hit.index >= 0 && hit.index <= 2)
        host->SetDriverType(2 - hit.index);
      break;
    default: break;
  }
  // Silence counted on the earlier input must not count against the new one, and the refresh below
  // reads this value for noSignal, so it is cleared first.
  silenceSeconds = 0;
  RefreshAudioStatusNow();
}

namespace glimra_draw {

namespace {
float DrawRadioRow(NVGcontext* vg, const ViewRect& r, const char* text, bool selected, bool hovered)
{
  if (selected || hovered) FillRoundRect(vg, r, 6, selected ? Rgb(16, 52, 57) : Rgb(38, 40, 44));
  kelvara::ui::DrawGlowDot(vg, r.x + 16, r.y + r.h / 2, 4, selected ? kAccent : Rgb(90, 93, 98), selected);
  return Text(vg, r.x + 32, r.y + r.h / 2 + 0.5f, "Saira", 16, 0.4f, 0,
              selected ? kAccent : hovered ? Rgb(214, 216, 220) : Rgb(176, 179, 185), text);
}

// Selection wins over hovering for the fill and the outline, so the chosen button looks the same
// under the pointer.
void DrawChoiceButton(NVGcontext* vg, const ViewRect& r, const char* text, float size, float spacing, bool selected,
                      bool hovered)
{
  FillRoundRect(vg, r, 6, selected ? Rgb(16, 52, 57) : hovered ? Rgb(52, 54, 59) : Rgb(30, 32, 36));
  StrokeRoundRect(vg, r, 6, selected ? kAccent : hovered ? Rgb(62, 232, 242, 170) : Rgb(52, 54, 59), 1);
  Text(vg, r.x + r.w / 2, r.y + r.h / 2 + 0.5f, "Saira", size, spacing, 1,
       selected || hovered ? kAccent : Rgb(214, 216, 220), text);
}

void Caption(NVGcontext* vg, float x, float y, const char* text) { Text(vg, x, y, "Saira", 15, 4, 0, kAccent, text); }
}  // namespace

// Rectangles come from the layout and names from the audio status. These are separate lists, so
// the driver and device loops stop at the shorter one.
void DrawAudioPage(NVGcontext* vg, const ViewState& s, const ViewLayout& l)
{
  const AudioHostStatus& a = s.audio;
  const float left = l.gridLeftX, right = l.gridRightColumnX, top = l.gridTitleY;
  const NVGcolor grey = Rgb(88, 91, 97);
  if (!l.driverButtons.empty()) {
    Caption(vg, left, top, "DRIVER");
    for (size_t i = 0; i < l.driverButtons.size() && i < a.driverNames.size(); ++i)
      DrawChoiceButton(vg, l.driverButtons[i], a.driverNames[i].c_str(), 13.5f, 1.5f, int(i) == a.driverIndex,
                       s.hoverItem == 74 && s.hoverIndex == int(i));
  }
  // Without driver buttons the device list moves up to the top of the page. With them it starts 38
  // below the first button's bottom edge: y 100 and height 30 give 168.
  const float devicesY = l.driverButtons.empty() ? top : l.driverButtons[0].y + l.driverButtons[0].h + 38;
  Caption(vg, left, devicesY, "INPUT DEVICE");
  Caption(vg, right, top, "CHANNELS");
  nvgBeginPath(vg);
  nvgMoveTo(vg, l.gridCentreX, top - 8);
  nvgLineTo(vg, l.gridCentreX, l.settingsDefaults.y - 18);
  nvgStrokeColor(vg, Rgb(42, 44, 48));
  nvgStroke(vg);
  for (size_t j = 0; j < l.deviceRows.size() && j < a.inputDeviceNames.size(); ++j)
    DrawRadioRow(vg, l.deviceRows[j], a.inputDeviceNames[j].c_str(), a.inputDeviceNames[j] == a.inputDevice,
                 s.hoverItem == 70 && s.hoverIndex == int(j));
  if (a.inputDeviceNames.empty())
    Text(vg, left, l.driverButtons.empty() ? top + 40 : l.driverButtons[0].y + l.driverButtons[0].h + 78, "Saira",
         16, 0.4f, 0, grey, a.isAsio ? "No ASIO driver found" : "No input devices found");
  for (size_t i = 0; i < l.channelPairButtons.size(); ++i)
    DrawChoiceButton(vg, l.channelPairButtons[i], ChannelPairLabel(int(i), a.inputChannelCount).c_str(), 14, 1,
                     a.firstInput == 2 * int(i) + 1, s.hoverItem == 71 && s.hoverIndex == int(i));
  // The rest of the right column is placed from J, so moving the channel buttons moves the rate,
  // the messages and the clock section together.
  const float J = l.channelPairButtons.empty() ? top + 40
                                               : l.channelPairButtons[0].y + l.channelPairButtons[0].h + 18;
  Text(vg, right, J + 32, "Saira", 16, 0.4f, 0, Rgb(176, 179, 185), "Sample rate");
  const bool rate = a.running && a.sampleRate > 0;
  Text(vg, l.gridRightX, J + 32, "Rajdhani", 20, 1, 2, !a.running ? kRed : kAmber,
       rate ? kelvara::ui::FormatC("%.1f kHz", a.sampleRate / 1000).c_str() : "NOT RUNNING");
  Text(vg, right, J + 56, "Saira", 13.5f, 0.3f, 0, Rgb(140, 143, 149), "Follows the device. Glimra never changes it.");
  const float W = J + 66;
  // Both messages use the same place under the rate, so at most one is drawn; the arrival rate
  // needs running audio and the error needs it stopped.
  if (a.running && a.arrivalRate > 0) {
    Text(vg, right, W + 8, "Saira", 13.5f, 0.3f, 0, kAmber,
         kelvara::ui::FormatC("Samples arrive at about %.1f kHz: the source runs at another rate.",
                              a.arrivalRate / 1000)
             .c_str());
  } else if (!a.running && !a.errorText.empty()) {
    nvgFontFace(vg, "Saira");
    nvgFontSize(vg, 12.5f);
    nvgTextLetterSpacing(vg, 0.2f);
    nvgTextAlign(vg, NVG_ALIGN_LEFT | NVG_ALIGN_TOP);
    nvgFillColor(vg, kRed);
    const std::string shown = ShortAudioError(a.errorText);
    nvgTextBox(vg, right, W, l.gridRightX - right, shown.c_str(), nullptr);
    // Letter spacing stays in the NanoVG state until it is set again, so it goes back to 0 for
    // later text.
    nvgTextLetterSpacing(vg, 0);
  }
  // This is a fixed 34 below W, so the section does not jump when a message appears or goes.
  const float y0 = J + 100;
  Caption(vg, right, y0, "CLOCK SOURCE");
  Text(vg, right, y0 + 28, "Saira", 14, 0.3f, 0, grey, "This device offers no clock choice here.");
  Text(vg, right, y0 + 50, "Saira", 14, 0.3f, 0, grey, "Set it in the interface's own control panel.");
  const ViewRect& F = l.settingsDefaults;
  // Stopped audio is tested first because noSignal is worked out without looking at running, and
  // both can be true at once.
  const char* status = !a.running ? "Audio is not running: pick an input device."
                       : s.noSignal ? "No signal on these inputs."
                                    : "Signal OK.";
  Text(vg, left, F.y + F.h / 2, "Saira", 15, 0.4f, 0, a.running && !s.noSignal ? Rgb(140, 143, 149) : kAmber, status);
}

void DrawInputDeviceButton(NVGcontext* vg, const ViewState& s, const ViewLayout& l)
{
  const ViewRect& R = l.audioPill;
  if (!R.Present()) return;
  const bool hovered = s.hoverItem == 68;
  FillRoundRect(vg, R, R.h / 2, hovered ? Rgb(52, 54, 59) : Rgb(38, 40, 44));
  StrokeRoundRect(vg, R, R.h / 2, hovered ? Rgb(62, 232, 242, 170) : Rgb(20, 21, 24), 1.2f);
  const bool good = s.audio.running && !s.noSignal;
  kelvara::ui::DrawGlowDot(vg, R.x + 15, R.y + R.h / 2, 3.5f, good ? kAccent : kAmber, good);
  std::string rate;
  float m = 0;
  if (s.audio.running && s.audio.sampleRate > 0) {
    rate = kelvara::ui::FormatC("%.1f kHz", s.audio.sampleRate / 1000);
    // Measured with the same font, size and spacing as the drawing below, plus a gap of 12;
    // without a rate, m stays 0 and the name gets that room.
    m = TextWidth(vg, "Saira", 11, 1, rate.c_str()) + 12;
  }
  const std::string name = s.audio.inputDevice.empty() ? "NO INPUT" : s.audio.inputDevice;
  // The name gets what the dot, the rate and the margins leave: a button 220 wide with m at 60
  // leaves 220 - 30 - 60 - 12 = 118.
  const std::string fitted = FitWithEllipsis(name, R.w - 30 - m - 12, [&](const std::string& t) {
    return TextWidth(vg, "Saira", 12, 0.6f, t.c_str());
  });
  Text(vg, R.x + 28, R.y + R.h / 2 + 0.5f, "Saira", 12, 0.6f, 0, hovered ? kAccent : Rgb(214, 216, 220),
       fitted.c_str());
  if (!rate.empty()) Text(vg, R.x + R.w - 14, R.y + R.h / 2 + 0.5f, "Saira", 11, 1, 2, kAmber, rate.c_str());
}

// The layout decides whether the banner exists; this only picks its text. The last branch
// therefore counts on the box being present for a rate mismatch: 44100 arriving on a 48000 device
// reads 44.1 and 48.0.
void DrawAudioStatusBanner(NVGcontext* vg, const ViewState& s, const ViewLayout& l)
{
  const ViewRect& R = l.statusBox;
  if (!R.Present()) return;
  FillRoundRect(vg, R, R.h / 2, Rgb(46, 34, 18, 235));
  StrokeRoundRect(vg, R, R.h / 2, Rgb(255, 183, 74, s.hoverItem == 69 ? 255 : 150), 1);
  std::string text;
  // The two escapes are the UTF-8 bytes of a middle dot. The space after them also ends the hex
  // escape, which would otherwise take the C of CHOOSE as another digit.
  if (!s.audio.running) text = "AUDIO NOT RUNNING \xC2\xB7 CHOOSE THE INPUT";
  else if (s.noSignal) text = "NO INPUT SIGNAL \xC2\xB7 CHOOSE THE INPUT";
  else
    text = kelvara::ui::FormatC("SAMPLES ARRIVE AT %.1f KHZ \xC2\xB7 DEVICE SET TO %.1f KHZ",
                                s.audio.arrivalRate / 1000, s.audio.sampleRate / 1000);
  Text(vg, R.x + R.w / 2, R.y + R.h / 2 + 0.5f, "Saira", 12, 1.6f, 1, kAmber, CutUtf8(text, 95).c_str());
}

}  // namespace glimra_draw
