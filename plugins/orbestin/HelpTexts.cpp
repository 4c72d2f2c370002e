// The tooltip texts of the editor's items.
#include "Panel.h"
#include "ParamTable.h"

namespace vrenn::ui {

// Shared hint on the gestures that change a knob's value, kept apart from the per-item texts
// below.
const char* const kKnobHint = "Drag or scroll, Shift for fine. Double-click resets, click the value to type.";

// Returns a string literal, so the caller must not free it, or nullptr for a parameter without a
// text. The routing picks the wording where a control acts on left and right, which an M/S signal
// does not carry.
const char* ItemHelpText(const PanelItem& item, int routing)
{
  const bool outMS = OutputIsMS(routing);
  const bool inMS = InputIsMS(routing);
  switch (item.param) {
    case kRouting:
      // Two items share the routing parameter; accent marks the output one.
      return item.accent ? "Output format: L/R stereo, or M/S with mid on channel 1 and side on channel 2."
                         : "Input format: L/R stereo, or an M/S signal with mid on channel 1 and side on channel 2.";
    case kMidGain: return "Mid gain: level of the sum (L+R)/2.";
    case kSideGain: return "Side gain: level of the difference (L-R)/2.";
    case kWidth: return "Stereo width: 0 % mono, 100 % unchanged, 200 % twice the side.";
    case kMonoBass:
      // The 20 Hz limit matches ComputeTargets, which switches the filter's share to 0 below it.
      return "Mono bass: removes side content below this frequency, so the low end stays mono. OFF below 20 Hz.";
    case kOutput: return "Output gain, after all processing.";
    case kMuteMid: return "Mute mid, the sum (L+R)/2.";
    case kMuteSide: return "Mute side, the difference (L-R)/2.";
    // Soloing mid alone sets the side gain to 0; with both solos on, both stay audible. A mute
    // wins over a solo.
    case kSoloMid: return "Solo mid, the sum (L+R)/2.";
    case kSoloSide: return "Solo side, the difference (L-R)/2.";
    case kInvertMid: return "Invert the polarity of the mid signal.";
    // Left is M + S and right M - S, so negating S exchanges them: L 0.8, R 0.2 gives M 0.5, S
    // 0.3, and with S at -0.3 the output is L 0.2, R 0.8.
    case kInvertSide: return "Invert the polarity of the side signal (sounds like swapping left and right).";
    case kSwap: return "Swap the left and right output channels.";
    case kMono: return "Mono check: sums the output to mono.";
    case kBypass: return "Bypass: the input passes through unchanged.";
    case kMidPan: return "Mid pan: moves only the mid signal to the left or right.";
    case kSidePan: return "Side pan: moves only the side signal to the left or right.";
    case kRotation:
      // The literal is split after \xB1 because a hex escape takes in all hex digits that follow,
      // and would swallow the 45.
      return "Rotates the whole stereo image. Small values straighten an off-centre recording; \xC2\xB1"
             "45\xC2\xB0 moves the centre fully to one side.";
    case kMuteLeft:
      return outMS ? "Mute left: not available while the output is M/S." : "Mute the left output channel.";
    case kMuteRight:
      return outMS ? "Mute right: not available while the output is M/S." : "Mute the right output channel.";
    case kInputGain: return "Input gain, before all processing.";
    case kBalance:
      // Balance scales output channels 1 and 2 whatever they carry, so it still works in M/S and
      // only the wording changes.
      return outMS ? "Balance between the two output channels, here mid and side."
                   : "Balance between the left and right output channels.";
    case kSoloLeft:
      return outMS ? "Solo left: not available while the output is M/S." : "Solo the left output channel.";
    case kSoloRight:
      return outMS ? "Solo right: not available while the output is M/S." : "Solo the right output channel.";
    case kSoloInPlace:
      return "On: a soloed signal stays where it sits in the stereo image. Off: it plays mono on both speakers, "
             "side phase-corrected.";
    case kInvertLeft:
      // Polarity is applied to the input before encoding, so this depends on the input format,
      // unlike the mutes and solos.
      return inMS ? "Phase left: not available while the input is M/S."
                  : "Invert the polarity of the left input channel.";
    case kInvertRight:
      return inMS ? "Phase right: not available while the input is M/S."
                  : "Invert the polarity of the right input channel.";
    default: return nullptr;  // swap inputs and flip have no item
  }
}

}  // namespace vrenn::ui
