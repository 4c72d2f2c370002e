// The text state behind the parameter block: what an instance learned, its editor settings, its phase correction
// and its UNMASK EQ, one "key value" line each after the tag line "lvr 1".
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

#include "Engine.h"

namespace levora {

namespace {

// Enough for the band arrays, where each level is a separate word and no other data is published
// through it.
constexpr auto kRelaxed = std::memory_order_relaxed;
// Minus infinity stands for "nothing measured" in the stored levels. The writer leaves such levels
// out and the reader starts from them.
constexpr float kInf = std::numeric_limits<float>::infinity();

// Nine significant digits in the default general notation, whatever the process locale; a negative zero as 0.
void PutNumber(std::string& out, double v)
{
  // The comparison also holds for -0.0, so the assignment drops the sign. Without it to_chars
  // would write "-0".
  if (v == 0.0) v = 0.0;
  char buf[40];
  // Nine significant digits are enough to bring a float back bit for bit, so saving and loading
  // does not drift: 0.7f is written as 0.699999988 and reads as the same float. The longest result
  // is far shorter than the buffer, so the error code needs no test.
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 9);
  out.append(buf, r.ptr);
}

// The key must not contain a blank, because ReadStateText cuts the line at the first one.
void PutLine(std::string& out, const char* key, double v)
{
  out += key;
  out += ' ';
  PutNumber(out, v);
  out += '\n';
}

// Whole numbers go through to_string, since PutNumber would round from the tenth digit on.
void PutInt(std::string& out, const char* key, long long v)
{
  out += key;
  out += ' ';
  out += std::to_string(v);
  out += '\n';
}

// A text that must stay on its line.
std::string OneLine(std::string s)
{
  // A line break inside a name would end its line, and the remainder would be read back as a key
  // of its own.
  for (char& c : s)
    if (c == '\r' || c == '\n' || c == '\0') c = ' ';
  return s;
}

// Reads the number at the start of text (after blanks); false when there is none.
bool ReadNumber(std::string_view text, double& value, size_t* used = nullptr)
{
  // from_chars accepts neither leading blanks nor a plus sign, so both are skipped by hand.
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  size_t start = i;
  if (start < text.size() && text[start] == '+') ++start;
  double v = 0.0;
  // Independent of the locale, and it stops at the first character that does not belong to the
  // number: "12abc" gives 12. The words "inf" and "nan" are accepted too, so callers have to test
  // for finite values.
  const auto r = std::from_chars(text.data() + start, text.data() + text.size(), v);
  // On failure value and used stay untouched. Callers rely on this when they preset 0.
  if (r.ec != std::errc()) return false;
  // Every value kept is a float: one beyond a float's range reads as infinite, as the float would hold it, so it is
  // refused where infinity is and the text saved back reads the same.
  if (std::fabs(v) > double(std::numeric_limits<float>::max())) v = v > 0.0 ? double(kInf) : -double(kInf);
  value = v;
  // Counted from the start of text, so skipped blanks and the plus sign are included.
  if (used) *used = size_t(r.ptr - text.data());
  return true;
}

// Blank-separated tokens of a value, read one after the other.
class Tokens {
public:
  // Keeps only a view, so the string behind it must outlive the object.
  explicit Tokens(std::string_view text) : text(text) {}
  // The token is consumed even when it is not a number, so the fields after it keep their places.
  bool Number(double& v)
  {
    std::string_view t;
    if (!Next(t)) return false;
    size_t used = 0;
    return ReadNumber(t, v, &used);
  }
  // Runs of blanks count as one separator, so an empty token is not returned. A tab does not
  // separate.
  bool Next(std::string_view& token)
  {
    while (pos < text.size() && text[pos] == ' ') ++pos;
    if (pos >= text.size()) return false;
    // For the last token find returns npos, which min turns into the end of the text.
    const size_t end = std::min(text.find(' ', pos), text.size());
    token = text.substr(pos, end - pos);
    pos = end;
    return true;
  }
  // Still begins with the blank that ended the last token. The eqBand branch strips it before
  // taking the name.
  std::string_view Rest() const { return pos < text.size() ? text.substr(pos) : std::string_view{}; }

private:
  std::string_view text;
  size_t pos = 0;
};

// Clamped while still a double, so that no conversion to int overflows.
int32_t ClampInt(double v, int32_t lo, int32_t hi)
{
  // Fractions are cut off, not rounded. With the range 760 to 16384, 800.9 gives 800, 1e12 gives
  // 16384 and 12 gives 760.
  if (!(v >= lo)) return lo;  // also NaN
  if (v > hi) return hi;
  return int32_t(v);
}

}  // namespace

// Text after the number is ignored and unreadable text gives 0. The result can still be infinite
// or NaN when the text says so.
double ParseNumber(const std::string& value)
{
  double v = 0.0;
  return ReadNumber(value, v) ? v : 0.0;
}

// The slot's values and the phase report are written only while the instance holds a slot; the
// editor settings, phase setup and EQ are written regardless. Each key has its counterpart in
// ReadStateText, so the order of fields within a line must change in both places together.
std::string Engine::WriteStateText() const
{
  std::string out = "lvr 1\n";
  if (HasSlot()) {
    const InstanceSlot& s = Own();
    const float lufs = s.measuredLufs.load(), peak = s.measuredPeakDb.load(), ppm = s.measuredPpmDb.load();
    // A level that was not measured gets no line. ReadStateText starts the three levels at minus
    // infinity, so the missing line restores that state.
    if (std::isfinite(lufs)) PutLine(out, "measuredLufs", lufs);
    PutLine(out, "appliedGainDb", s.appliedGainDb.load());
    PutInt(out, "hasAppliedGain", s.hasAppliedGain.load() ? 1 : 0);
    PutLine(out, "pinkTrimDb", s.pinkTrimDb.load());
    if (std::isfinite(peak)) PutLine(out, "measuredPeakDb", peak);
    if (std::isfinite(ppm)) PutLine(out, "measuredPpmDb", ppm);
    out += "bandsDb";
    for (int k = 0; k < kNumBands; ++k) {
      const float v = s.bandsDb[k].load(kRelaxed);
      if (std::isfinite(v)) {
        char buf[48];  // the widest finite float with two decimals: 39 digits, sign, point and decimals
        const auto r = std::to_chars(buf, buf + sizeof buf, double(v), std::chars_format::fixed, 2);
        out += ' ';
        out.append(buf, r.ptr);
      } else {
        // The dash holds the place of a band without a level, since bands are told apart only by
        // position: "-31.25 - -40.10" leaves the second band empty.
        out += " -";
      }
    }
    out += '\n';
    out += "instanceName " + OneLine(registry->InstanceName(slot)) + "\n";
  }
  PutInt(out, "masterW", masterWidth);
  PutInt(out, "masterH", masterHeight);
  if (uiScale != 1.0f) PutLine(out, "uiScale", uiScale);
  PutInt(out, "scopeAll", registry->scopeAll.load() ? 1 : 0);
  // Saved only while the Source parameter still equals the detected source. After a different
  // choice no line is written, and loading then leaves autoRole off.
  if (autoRole.load() && int(Param(kSource)) == detectedSource.load()) PutInt(out, "autoRole", detectedSource.load());
  if (!followLead) out += "followLead 0\n";
  if (trackTab != 0) PutInt(out, "trackTab", trackTab);

  const PhaseSetup& p = phaseSetup;
  // spectralEnabled or the trims alone do not bring out these lines; one of the four tested values
  // must be set.
  if (p.enabled || p.invertPolarity || p.delaySamples > 0.0f || p.bandCount > 0) {
    // The count written must match the pairs that follow, and the reader takes at most four.
    // Example: "phase 1 1 0 12.5 2 80 0.5 160 1.25" is enabled, spectral, not inverted, 12.5
    // samples late, with two bands of frequency and q.
    const int count = std::clamp(int(p.bandCount), 0, 4);
    out += "phase " + std::to_string(p.enabled ? 1 : 0) + " " + std::to_string(p.spectralEnabled ? 1 : 0) + " " +
           std::to_string(p.invertPolarity ? 1 : 0) + " ";
    PutNumber(out, p.delaySamples);
    out += " " + std::to_string(count);
    for (int b = 0; b < count; ++b) {
      out += ' ';
      PutNumber(out, p.bands[b].frequency);
      out += ' ';
      PutNumber(out, p.bands[b].q);
    }
    out += "\nphaseTrim ";
    PutNumber(out, p.trimA);
    out += ' ';
    PutNumber(out, p.trimB);
    out += '\n';
  }
  if (HasSlot()) {
    const PhaseReport r = registry->ReadPhaseReport(slot);
    // Only a report with status 3 is kept. Reading a phaseInfo line sets that status again.
    if (r.status == 3) {
      out += "phaseInfo " + std::to_string(r.memberCount) + " " + std::to_string(r.isReference ? 1 : 0) + " " +
             std::to_string(r.quality) + " ";
      PutNumber(out, r.trimA);
      out += ' ';
      PutNumber(out, r.trimB);
      out += "\nphaseSource " + OneLine(r.source) + "\nphaseRef " + OneLine(r.reference) + "\n";
      if (!r.why.empty()) out += "phaseWhy " + OneLine(r.why) + "\n";
    }
  }

  if (eqState.mode != 0) PutInt(out, "eqMode", eqState.mode);
  if (eqState.amount != 1.0f) PutLine(out, "eqAmount", eqState.amount);
  for (int i = 0; i < eq::kBandCount; ++i) {
    const eq::Band& b = eqState.bands[i];
    if (!b.used) continue;
    // Fifteen numbers and then the source name, which comes last because it may contain blanks.
    // "eqBand 2 0 1 250 -3 1 1 6 1 -30 1 10 1 120 1 Kick" is band 2, type 0, active, 250 Hz, -3
    // dB, q 1, dynamic with range 6, three automatic switches each followed by its value, unmask
    // on.
    out += "eqBand " + std::to_string(i) + " " + std::to_string(b.type) + " " + std::to_string(b.active ? 1 : 0);
    for (float v : {b.frequencyHz, b.gainDb, b.q}) {
      out += ' ';
      PutNumber(out, v);
    }
    out += b.dynamic ? " 1 " : " 0 ";
    PutNumber(out, b.rangeDb);
    out += b.autoThreshold ? " 1 " : " 0 ";
    PutNumber(out, b.thresholdDb);
    out += b.autoAttack ? " 1 " : " 0 ";
    PutNumber(out, b.attackMs);
    out += b.autoRelease ? " 1 " : " 0 ";
    PutNumber(out, b.releaseMs);
    out += b.unmask ? " 1 " : " 0 ";
    out += OneLine(eqSourceNames[i]);
    out += '\n';
  }
  return out;
}

// Clears part of the state, reads line by line in any order, then hands over the phase setup and
// EQ as a whole. Unknown keys are skipped, which is also how the tag line passes. A value that is
// not cleared first, such as the applied gain or the window size, stays as it was when its line is
// missing.
void Engine::ReadStateText(const std::string& text)
{
  if (!HasSlot()) return;
  InstanceSlot& s = Own();
  s.measuredLufs.store(-kInf);
  s.measuredPeakDb.store(-kInf);
  s.measuredPpmDb.store(-kInf);
  autoRole.store(false);
  followLead = true;
  // NaN equals no number, so no target followed earlier can match after loading.
  followedTargetPeak = followedTargetLufs = NAN;
  trackTab = 0;
  eq::State eqLocal;
  std::string names[eq::kBandCount];
  PhaseSetup setup = DefaultPhaseSetup();
  PhaseReport report;
  bool sawTrim = false;

  std::string_view all(text);
  while (!all.empty()) {
    const size_t nl = all.find('\n');
    // Without a final line break nl is npos, and substr then returns the whole remainder, so the
    // last line is still read.
    const std::string_view line = all.substr(0, nl);
    all = nl == std::string_view::npos ? std::string_view{} : all.substr(nl + 1);
    const size_t blank = line.find(' ');
    // Drops empty lines and keys without a value.
    if (blank == std::string_view::npos) continue;
    const std::string_view key = line.substr(0, blank);
    const std::string_view value = line.substr(blank + 1);
    // A value that is not a number reads as 0; one that is not finite keeps what was there.
    double v = 0.0;
    ReadNumber(value, v);
    const bool finite = std::isfinite(v);

    if (key == "measuredLufs" || key == "measuredPeakDb" || key == "measuredPpmDb") {
      if (!finite) continue;
      (key == "measuredLufs" ? s.measuredLufs : key == "measuredPeakDb" ? s.measuredPeakDb : s.measuredPpmDb)
          .exchange(float(v));
    } else if (key == "appliedGainDb") {
      if (finite) s.appliedGainDb.exchange(float(std::clamp(v, -60.0, 40.0)));
    } else if (key == "pinkTrimDb") {
      if (finite) s.pinkTrimDb.exchange(float(std::clamp(v, -100.0, 100.0)));
    } else if (key == "hasAppliedGain") {
      if (finite) s.hasAppliedGain.exchange(v > 0.5 ? 1 : 0);
    } else if (key == "bandsDb") {
      float bands[kNumBands];
      // Filled locally first, so a line with too few tokens leaves the remaining bands cleared
      // instead of keeping old levels.
      ClearBandLevels(bands);
      Tokens t(value);
      std::string_view token;
      for (int k = 0; k < kNumBands && t.Next(token); ++k) {
        if (token == "-") continue;
        double b = 0.0;
        ReadNumber(token, b);
        bands[k] = std::isfinite(b) ? float(b) : -kInf;
      }
      for (int k = 0; k < kNumBands; ++k) s.bandsDb[k].store(bands[k], kRelaxed);
    } else if (key == "masterW") {
      if (finite) masterWidth = ClampInt(v, 760, 16384);
    } else if (key == "masterH") {
      if (finite) masterHeight = ClampInt(v, 740, 16384);
    } else if (key == "uiScale") {
      if (finite) uiScale = float(std::clamp(v, 1.0, 2.0));
    } else if (key == "scopeAll") {
      // This switch belongs to the registry, so loading one instance sets it for every instance in
      // the process.
      registry->scopeAll.exchange(finite && v > 0.5 ? 1 : 0);
      registry->Changed();
    } else if (key == "autoRole") {
      if (!finite) continue;
      // -1 is allowed because ClassifyTrackName returns it for a name it cannot place.
      detectedSource.store(ClampInt(v, -1, kNumSources - 1));
      autoRole.store(true);
    } else if (key == "followLead") {
      followLead = finite && v > 0.5;
    } else if (key == "instanceName") {
      if (!value.empty()) registry->SetInstanceName(slot, OneLine(std::string(value)));
    } else if (key == "trackTab") {
      trackTab = finite ? ClampInt(v, 0, 2) : 0;
    } else if (key == "phase") {
      Tokens t(value);
      double f[5] = {};
      for (double& x : f)
        if (!t.Number(x) || !std::isfinite(x)) x = 0.0;
      // Fields that are missing, unreadable or not finite have become 0 by now, so a short line
      // still gives a complete setup.
      setup.enabled = f[0] != 0.0;
      setup.spectralEnabled = f[1] != 0.0;
      setup.invertPolarity = f[2] != 0.0;
      setup.delaySamples = float(std::clamp(f[3], 0.0, 8184.0));
      const int count = ClampInt(f[4], 0, 4);
      setup.bandCount = 0;
      // Stops at the first incomplete pair, and bandCount counts only the pairs stored: a count of
      // 3 followed by two pairs gives 2 bands.
      for (int b = 0; b < count; ++b) {
        double freq = 0.0, q = 0.0;
        if (!t.Number(freq) || !t.Number(q) || !std::isfinite(freq) || !std::isfinite(q)) break;
        setup.bands[setup.bandCount++] = {float(freq), float(q), 0.0f};
      }
    } else if (key == "phaseTrim") {
      Tokens t(value);
      double a = 0.0, b = 0.0;
      if (!t.Number(a) || !std::isfinite(a)) a = 0.0;
      if (!t.Number(b) || !std::isfinite(b)) b = 0.0;
      setup.trimA = float(a);
      setup.trimB = float(b);
      sawTrim = true;
    } else if (key == "phaseInfo") {
      Tokens t(value);
      double f[5] = {};
      for (double& x : f)
        if (!t.Number(x) || !std::isfinite(x)) x = 0.0;
      report.memberCount = ClampInt(f[0], 0, kMaxSlots);
      report.isReference = f[1] != 0.0;
      report.quality = ClampInt(f[2], 0, 100);
      report.trimA = float(f[3]);
      report.trimB = float(f[4]);
      report.status = 3;
    } else if (key == "phaseSource") {
      report.source = std::string(value);
    } else if (key == "phaseRef") {
      report.reference = std::string(value);
    } else if (key == "phaseWhy") {
      report.why = std::string(value);
    } else if (key == "eqMode") {
      eqLocal.mode = finite ? ClampInt(v, 0, 2) : 0;
    } else if (key == "eqAmount") {
      if (finite) eqLocal.amount = float(v);
    } else if (key == "eqBand") {
      Tokens t(value);
      double f[15];
      bool ok = true;
      // After the first failure the rest of f stays unset, so ok has to be tested before any
      // element is used.
      for (double& x : f) ok = ok && t.Number(x);
      // Written so that a NaN index fails as well. When an index appears twice, the later line
      // replaces the earlier one.
      if (!ok || !(f[0] >= 0.0 && f[0] < eq::kBandCount)) continue;
      eq::Band b;
      b.used = true;
      b.type = ClampInt(f[1], 0, 4);
      b.active = f[2] != 0.0;
      b.frequencyHz = float(f[3]);
      b.gainDb = float(f[4]);
      b.q = float(f[5]);
      b.dynamic = f[6] != 0.0;
      b.rangeDb = float(f[7]);
      b.autoThreshold = f[8] != 0.0;
      b.thresholdDb = float(f[9]);
      b.autoAttack = f[10] != 0.0;
      b.attackMs = float(f[11]);
      b.autoRelease = f[12] != 0.0;
      b.releaseMs = float(f[13]);
      b.unmask = f[14] != 0.0;
      // Slot numbers are handed out anew in each process, so the text carries the source's name
      // and the link starts out empty.
      b.sourceSlot = -1;
      const int index = int(f[0]);
      eqLocal.bands[index] = b;
      std::string_view rest = t.Rest();
      // Removes just the separator; further blanks belong to the name.
      if (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
      names[index] = std::string(rest);
    }
  }

  eqState = eq::ClampState(eqLocal);
  for (int b = 0; b < eq::kBandCount; ++b) {
    // Uses the clamped state, so a band that is not in use keeps no source name.
    eqSourceNames[b] = eqState.bands[b].used ? names[b] : std::string();
    eqSourceRegistrations[b] = 0;
  }
  // A report can be saved without the phase lines, when no correction was set. The trims then come
  // from the report.
  if (!sawTrim && report.status == 3) {
    setup.trimA = report.trimA;
    setup.trimB = report.trimB;
  }
  SetPhaseSetup(setup);
  // These two are not in the phaseInfo line; they follow from the setup just read.
  report.correctionSamples = setup.delaySamples;
  report.inverted = setup.invertPolarity;
  // While any instance runs a phase learn, the saved report is held back so that it cannot replace
  // one from that learn.
  if (registry->runningPhaseLearns.load() <= 0) registry->WritePhaseReport(slot, report);
  PublishEqState();
  ResolveEqSources();
  {
    std::lock_guard<std::mutex> lock(nameMutex);
    // Comes after the loop so that a name given by the host wins over the saved instanceName.
    if (hasHostTrackName && !hostTrackName.empty()) {
      registry->SetInstanceName(slot, hostTrackName);
      trackNameChanged.exchange(true);
    }
  }
  PublishParams();
}

}  // namespace levora
