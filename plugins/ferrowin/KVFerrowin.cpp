/*
 * Connects the host, the link engine and the editor. ProcessBlock hands the parameters to the
 * engine and publishes its results in atomics; OnIdle does the slower work of naming, pairing and
 * latency measurement and feeds its results back to the engine through atomics too.
 * MakeDisplayState joins the published values with the channel records in the link block into one
 * snapshot, which OnIdle passes to the display when it has changed. Parameters select the page,
 * together with a settings flag kept in the instance.
 */
#include "KVFerrowin.h"

#include <chrono>
#include <cmath>

#include "DisplayControl.h"
#include "FerrowinEditor.h"
#include "NameToken.h"
#include "kit/graphics/IGraphics.h"
#include "shared/clap/HostTrackName.h"

using namespace ferrowin;

namespace {
constexpr int kEditorSize = 560;
constexpr int kEditorFPS = 30;
constexpr double kNameInterval = 1.0;
constexpr double kPairingInterval = 0.25;
constexpr double kLatencyInterval = 0.5;
// Without an engine update for this long, the running loudness readings are shown as kNoLoudness.
constexpr int64_t kStaleMs = 750;
// Serves both as the top of the Range parameter and as the bound on a receiver gain read from the
// block.
constexpr double kMaxRangeDb = 40.0;

// Needed ahead of std::clamp, which lets NaN through.
double FiniteOr(double v, double fallback) { return std::isfinite(v) ? v : fallback; }
}  // namespace

iplug::Config KVFerrowin::MakeConfig()
{
  iplug::Config c;
  c.nParams = kNumParams;
  c.nPresets = 1;
  c.channelIO = "1-1 1-2 2-2";
  c.pluginName = "KV Ferrowin";
  c.productName = "KV Ferrowin";
  c.mfrName = "Kelvara Audio";
  c.vendorVersion = 0x00010005;
  c.uniqueID = iplug::FourCC("Frwn");
  c.mfrID = iplug::FourCC("Kelv");
  c.latency = 0;
  c.plugType = iplug::EPlugType::Effect;
  c.stateChunks = false;
  c.hasUI = true;
  c.editorWidth = kEditorSize;
  c.editorHeight = kEditorSize;
  c.hostResize = false;
  // Equal minimum and maximum keep the window at its one size, which the fixed control coordinates
  // in LayoutEditor rely on.
  c.minWidth = c.maxWidth = kEditorSize;
  c.minHeight = c.maxHeight = kEditorSize;
  c.vst3Category = "Fx|Tools";
  c.clapID = "com.kelvara-audio.ferrowin";
  c.clapFeatures = {"audio-effect", "utility"};
  c.clapDescription = "Loudness matching across a chain of plug-ins";
  return c;
}

// Members initialise in the order the header declares them: linkHold has to precede block, which
// is taken from it, and instanceId has to precede engine.
KVFerrowin::KVFerrowin(const iplug::InstanceInfo& info)
: Plugin(info, MakeConfig()), instanceId(MakeInstanceId()), block(linkHold.Block()), engine(instanceId)
{
  DeclareParams();
  engine.Reset(GetSampleRate());

  mMakeGraphicsFunc = [this] {
    return iplug::igraphics::MakeGraphics(*this, kEditorSize, kEditorSize, kEditorFPS, 1.f);
  };
  mLayoutFunc = [this](iplug::igraphics::IGraphics* g) { LayoutEditor(g, *this); };
}

// The body runs before the members are destroyed, so linkHold still keeps the block open here.
// Releasing frees the channels at once; otherwise other senders would have to wait until the last
// refresh is kTakenMs old.
KVFerrowin::~KVFerrowin() { ReleaseAllChannels(*block, instanceId); }

void KVFerrowin::DeclareParams()
{
  using iplug::IParam;
  // Applied to the setup parameters; Match and Chain go without it and stay open to automation.
  constexpr int fixed = IParam::kFlagCannotAutomate;
  GetParam(kMode)->InitEnum("Mode", 0, {"Send", "Receive"}, fixed);
  // 0 means Auto and 1 to kNumChannels name a channel, so the index into the block is the value
  // minus 1.
  GetParam(kLinkChannel)->InitInt("Link channel", 0, 0, kNumChannels, "", fixed);
  GetParam(kLinkChannel)->SetDisplayText(0, "Auto");
  GetParam(kMeasure)->InitEnum("Measure", 0, {"Momentary 400 ms", "Short-term 3 s", "Integrated"}, fixed);
  GetParam(kResponse)->InitDouble("Response", 0.05, 0.02, 10.0, 0.01, "s", fixed, "", IParam::EShape::Exp);
  GetParam(kRange)->InitDouble("Range", 24.0, 1.0, kMaxRangeDb, 1.0, "dB", fixed);
  GetParam(kMatch)->InitBool("Match", true, "", 0, "", "Off", "On");
  GetParam(kChain)->InitBool("Chain", true, "", 0, "", "Off", "On");
}

int KVFerrowin::MeasureParam() const
{
  const int m = int(GetParam(kMeasure)->Value());
  // Keeps the result within 0 to 2 for whatever value is stored; 0 is momentary, 1 short-term, 2
  // integrated.
  return m <= 0 ? 0 : m == 1 ? 1 : 2;
}

void KVFerrowin::OnReset() { engine.Reset(GetSampleRate()); }

// Copies the parameters into a LinkParams, lets the engine produce the output, then publishes the
// results. The stores are relaxed and independent of one another, so a reader may combine values
// from two successive blocks; they serve display and idle work.
void KVFerrowin::ProcessBlock(iplug::sample** inputs, iplug::sample** outputs, int nFrames)
{
  LinkParams p;
  p.receive = IsReceive();
  p.linkChannel = LinkChannelParam();
  p.measure = MeasureParam();
  p.match = GetParam(kMatch)->Bool();
  p.rangeDb = GetParam(kRange)->Value();
  p.responseSeconds = GetParam(kResponse)->Value();
  p.transportRunning = GetTransportIsRunning();
  p.nameToken = nameToken.load(std::memory_order_relaxed);
  p.chainOff = !GetParam(kChain)->Bool();

  LinkResult r;
  engine.ProcessLink(r, inputs, NInChansConnected(), outputs, NOutChansConnected(), nFrames, block, p, &NowMs);
  // Leaving early also leaves lastEngineUpdateMs alone, which is how MakeDisplayState notices that
  // updates have ceased.
  if (!r.updated) return;
  lastEngineUpdateMs.store(NowMs(), std::memory_order_relaxed);
  publishedChannel.store(r.channel, std::memory_order_relaxed);
  publishedBusy.store(r.busy, std::memory_order_relaxed);
  // Just the current mode's readings are written; those of the other mode keep their last values.
  // Power becomes LUFS here, so 0.01 is stored as -20.691 and zero as minus infinity.
  if (p.receive) {
    chainLufs.store(MeanSquareToLufs(r.inputPower), std::memory_order_relaxed);
    outputLufs.store(MeanSquareToLufs(r.outputPower), std::memory_order_relaxed);
    gainDb.store(r.gainDb, std::memory_order_relaxed);
    atRangeLimit.store(r.atRangeLimit, std::memory_order_relaxed);
    audioLinked.store(r.audioLinked, std::memory_order_relaxed);
  } else {
    sentMomentaryLufs.store(MeanSquareToLufs(r.momentaryPower), std::memory_order_relaxed);
    sentShortTermLufs.store(MeanSquareToLufs(r.shortTermPower), std::memory_order_relaxed);
    sentIntegratedLufs.store(MeanSquareToLufs(r.integratedPower), std::memory_order_relaxed);
  }
}

void KVFerrowin::UpdateNameToken() { nameToken.exchange(NameToken(HostTrackName())); }

std::string KVFerrowin::HostTrackName() const
{
  // A CLAP host is asked each time; a VST3 host passes the channel name, which the kit keeps. So does the kit for
  // CLAP hosts that offer only the draft of the track-info extension.
  if (const iplug::IHostBridge* bridge = GetHostBridge(); bridge && bridge->GetClapHost()) {
    std::string name = kelvara::GetHostTrackName(static_cast<const clap_host*>(bridge->GetClapHost()));
    if (!name.empty()) return name;
  }
  return GetTrackName();
}

// Pairs a receiver on Auto by comparing its track-name token and recent loudness history with the
// channels in the block. The result goes to the engine through autoChannel, where -1 stands for no
// channel.
void KVFerrowin::UpdateAutoPairing(int64_t now)
{
  if (!IsReceive() || LinkChannelParam() != 0) {
    // A sender or a fixed channel needs no pairing, so an earlier result is dropped and cannot
    // linger in the engine.
    pairing.Clear();
    engine.autoChannel.store(-1, std::memory_order_relaxed);
    return;
  }
  const int64_t total = engine.ownHistoryCount.load(std::memory_order_acquire);
  const int count = int(std::min<int64_t>(total, kHistorySize));
  float values[kHistorySize];
  // Copies the newest count values, oldest first: the indices run from total - count to total - 1.
  // A history shorter than kHistorySize is passed at its real length.
  for (int i = 0; i < count; ++i) values[i] = engine.OwnHistoryValue(total - count + i);
  engine.autoChannel.store(pairing.Update(*block, instanceId, GetNameToken(), values, count, now),
                           std::memory_order_relaxed);
}

// Each job keeps its own last time and restarts its interval from the current tick, so a late tick
// causes no burst of catching up. The jobs come before the editor check because pairing and
// latency are needed with the window closed too.
void KVFerrowin::OnIdle()
{
  const double t = iplug::SteadySeconds();
  const int64_t now = NowMs();
  if (t - lastNameTime >= kNameInterval) {
    lastNameTime = t;
    UpdateNameToken();
  }
  if (t - lastPairingTime >= kPairingInterval) {
    lastPairingTime = t;
    UpdateAutoPairing(now);
  }
  if (t - lastLatencyTime >= kLatencyInterval) {
    lastLatencyTime = t;
    // A sender measures no chain latency; -1 stands for no channel.
    const int ch = IsReceive() ? publishedChannel.load(std::memory_order_relaxed) : -1;
    if (ch != latencyChannel) {
      // Measurements gathered against one channel must not count towards the next.
      latency.Clear();
      latencyChannel = ch;
    }
    engine.chainLatency.store(std::clamp(latency.Update(*block, ch, engine), 0, ChainLatency::kMaxLatency),
                              std::memory_order_relaxed);
  }
  // Up to 30 refreshes a second on average: "a whole period since the last" skipped every idle tick that came a
  // little early and refreshed about 16 times a second.
  if (!displayPace.RunIfDue(t)) return;
  auto* graphics = dynamic_cast<iplug::igraphics::IGraphics*>(GetEditor());
  // Covers both a closed editor, where the cast gives null, and one not laid out yet.
  if (!graphics || graphics->NControls() == 0) return;
  // Only a changed snapshot makes a frame: an editor showing the same values costs the host nothing.
  if (auto* display = dynamic_cast<DisplayControl*>(graphics->GetControl(0))) {
    const DisplayState state = MakeDisplayState(now);
    // Silent readings do not defeat this test, since minus infinity equals itself;
    // MeanSquareToLufs turns NaN into it as well.
    if (state == display->State()) return;
    display->SetState(state);
    display->SetDirty(false);
  }
}

DisplayState KVFerrowin::MakeDisplayState(int64_t now) const
{
  DisplayState d;
  d.receive = IsReceive();
  const int link = LinkChannelParam();
  d.autoMode = link == 0;
  d.measure = MeasureParam();
  d.match = GetParam(kMatch)->Bool();
  d.rangeDb = GetParam(kRange)->Value();
  d.responseSeconds = GetParam(kResponse)->Value();
  d.settingsOpen = settingsOpen;
  d.hostOnly = !linkHold.Shared();
  d.chainOff = !GetParam(kChain)->Bool();

  int f = link - 1;
  // On Auto a receiver shows the channel found by pairing, a sender the one its engine reported. A
  // fixed choice of 3 is index 2 and is shown as 3 again.
  if (d.autoMode) f = d.receive ? pairing.pairedChannel : publishedChannel.load(std::memory_order_relaxed);
  // Guards the indexing of block->channels below; -1 makes the shown channel number 0, meaning
  // none.
  if (f < 0 || f >= kNumChannels) f = -1;
  d.channelNumber = f + 1;
  d.pairing = pairing.pairingKind;
  // The stored time starts at 0, so an instance whose engine has not updated yet counts as stale.
  const bool stale = ElapsedMs(now, lastEngineUpdateMs.load(std::memory_order_relaxed)) >= kStaleMs;

  if (d.receive) {
    if (f >= 0) {
      const ChannelSnapshot s = ReadChannelSnapshot(block->channels[f], now);
      d.linkState = !s.present ? 0 : s.alive ? 1 : 2;
      // The source is read in the receiver's chosen measure, and stays at kNoLoudness when no
      // sender holds the channel.
      if (s.present)
        d.sourceLufs = MeanSquareToLufs(d.measure == 0   ? s.momentaryPower
                                        : d.measure == 1 ? s.shortTermPower
                                                         : s.integratedPower);
    }
    d.chainLufs = stale ? kNoLoudness : chainLufs.load(std::memory_order_relaxed);
    d.outputLufs = stale ? kNoLoudness : outputLufs.load(std::memory_order_relaxed);
    d.gainDb = gainDb.load(std::memory_order_relaxed);
    d.atRangeLimit = atRangeLimit.load(std::memory_order_relaxed);
    d.audioLinked = audioLinked.load(std::memory_order_relaxed) && !stale;
    // Samples to milliseconds: 480 at 48000 Hz is 10 ms. The lower bound of 1 avoids dividing by
    // zero.
    d.latencyMs = engine.chainLatency.load(std::memory_order_relaxed) * 1000.0 / std::max(GetSampleRate(), 1.0);
  } else {
    if (publishedBusy.load(std::memory_order_relaxed)) {
      d.linkState = 3;
    } else if (f >= 0) {
      const LinkChannel& record = block->channels[f];
      // The engine's busy flag can lag behind the block, so the record is checked again for
      // another sender that is still refreshing it.
      if (ChannelTaken(record, instanceId, now)) {
        d.linkState = 3;
      } else {
        // Written by another process: shown within the largest correction a receiver can make.
        d.receiverGainDb = std::clamp(FiniteOr(Load(record.receiverGainDb), 0.0), -kMaxRangeDb, kMaxRangeDb);
        d.linkState = ReceiverLinked(record, now) ? 1 : 0;
      }
    }
    d.momentaryLufs = stale ? kNoLoudness : sentMomentaryLufs.load(std::memory_order_relaxed);
    d.shortTermLufs = stale ? kNoLoudness : sentShortTermLufs.load(std::memory_order_relaxed);
    // Not tied to stale: the integrated value stays on show after updates stop, while the two
    // short windows drop to kNoLoudness.
    d.integratedLufs = sentIntegratedLufs.load(std::memory_order_relaxed);
  }
  return d;
}

void KVFerrowin::OnParamChangeUI(int paramIdx, iplug::EParamSource)
{
  // Mode is the one parameter that selects a page; other changes reach the display through the
  // next snapshot in OnIdle.
  if (paramIdx == kMode) UpdatePages();
}

void KVFerrowin::UpdatePages(iplug::igraphics::IGraphics* graphics)
{
  if (!graphics) graphics = dynamic_cast<iplug::igraphics::IGraphics*>(GetEditor());
  if (!graphics) return;
  const bool receive = IsReceive();
  // The second argument means hide, hence the negations. Receive shows rx with either rxmain or
  // settings; Send hides all three groups.
  graphics->HideControlGroup("rx", !receive);
  graphics->HideControlGroup("rxmain", !(receive && !settingsOpen));
  graphics->HideControlGroup("settings", !(receive && settingsOpen));
  if (graphics->NControls() > 0)
    if (auto* display = dynamic_cast<DisplayControl*>(graphics->GetControl(0))) {
      // Changing these two fields in the current state lets the background switch along with the
      // controls instead of waiting for the next idle snapshot.
      DisplayState d = display->State();
      d.receive = receive;
      d.settingsOpen = settingsOpen;
      display->SetState(d);
    }
  graphics->SetAllControlsDirty();
}

void KVFerrowin::ToggleSettings()
{
  // The flag belongs to the instance, so it outlasts a closed editor and a switch to Send and
  // back.
  settingsOpen = !settingsOpen;
  UpdatePages();
}

iplug::Plugin* iplug::MakePlug(const InstanceInfo& info) { return new KVFerrowin(info); }
