#include "RemoteFrames.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "SurroundMeter.h"

namespace {

const LoudnessTarget kTargets[] = {
    {"Streaming", "STREAM", -14.0}, {"Apple Music", "APPLE", -16.0}, {"EBU R128", "EBU", -23.0},
    {"ATSC A/85", "ATSC", -24.0},   {"Club", "CLUB", -8.0},          {"Custom", "CUSTOM", -14.0},
};

const char* const kStereoNames[] = {"L", "R"};
const char* const kNames51[] = {"L", "R", "C", "LFE", "Ls", "Rs"};
const char* const kNames71[] = {"L", "R", "C", "LFE", "Lrs", "Rrs", "Lss", "Rss", "Ltf", "Rtf", "Ltr", "Rtr"};

const char* ChannelName(int layout, uint64_t i)
{
  switch (layout) {
    case 1: return i < 6 ? kNames51[i] : "";
    case 2: return i < 8 ? kNames71[i] : "";
    case 3: return i < 12 ? kNames71[i] : "";
    default: return i < 2 ? kStereoNames[i] : "";
  }
}

void AppendUnsigned(std::string& out, uint64_t v)
{
  char digits[24];
  int n = 0;
  do {
    digits[n++] = char('0' + v % 10);
    v /= 10;
  } while (v != 0);
  while (n > 0) out += digits[--n];
}

void AppendInteger(std::string& out, int64_t v)
{
  if (v < 0) {
    out += '-';
    AppendUnsigned(out, uint64_t(0) - uint64_t(v));
  } else {
    AppendUnsigned(out, uint64_t(v));
  }
}

// x scaled by 10^digits, rounded half away from zero, written with that many decimals.
void AppendFixed(std::string& out, double x, int digits)
{
  x = std::clamp(x, -1000000.0, 1000000.0);
  const int scale = digits == 1 ? 10 : 100;
  int32_t n = int32_t(std::round(x * scale));
  if (n < 0) {
    out += '-';
    n = -n;
  }
  AppendUnsigned(out, uint64_t(n / scale));
  out += '.';
  if (digits == 2) out += char('0' + (n / 10) % 10);
  out += char('0' + n % 10);
}

void AppendBool(std::string& out, bool b) { out += b ? "true" : "false"; }

double LargestTruePeak(const spectrum::Snapshot& s)
{
  double tp = std::max(s.truePeakL, s.truePeakR);
  const uint64_t n = std::min<uint64_t>(s.surround.channelCount, 12);
  for (uint64_t c = 0; c < n; ++c) tp = std::max(tp, s.surround.truePeak[c]);
  return tp;
}

}  // namespace

const LoudnessTarget& LoudnessTargetRow(double parameterValue)
{
  const double row = std::isfinite(parameterValue) ? std::clamp(std::trunc(parameterValue), 0.0, 5.0) : 0.0;
  return kTargets[int(row)];
}

void AppendJsonNumber1(std::string& out, double x)
{
  if (!std::isfinite(x) || x < -199.95) {
    out += "null";
    return;
  }
  AppendFixed(out, x, 1);
}

void AppendJsonNumber2(std::string& out, double x)
{
  if (!std::isfinite(x)) {
    out += "null";
    return;
  }
  AppendFixed(out, x, 2);
}

void AppendJsonNumberArray(std::string& out, const double* values, size_t count)
{
  out += '[';
  for (size_t i = 0; i < count; ++i) {
    if (i > 0) out += ',';
    AppendJsonNumber1(out, values[i]);
  }
  out += ']';
}

void AppendJsonLevelHistory(std::string& out, const std::vector<float>& values)
{
  out += '[';
  for (size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out += ',';
    if (values[i] <= -200.0f)
      out += "null";
    else
      AppendJsonNumber1(out, values[i]);
  }
  out += ']';
}

void AppendJsonString(std::string& out, const std::string& s)
{
  out += '"';
  for (const char ch : s) {
    const unsigned char b = static_cast<unsigned char>(ch);
    if (ch == '"' || ch == '\\') {
      out += '\\';
      out += ch;
    } else {
      out += b < 0x20 ? ' ' : ch;
    }
  }
  out += '"';
}

std::vector<double> ThinSpectrum(const std::vector<float>& s, double sampleRate, uint64_t fftSize, size_t points)
{
  std::vector<double> out(points, -std::numeric_limits<double>::infinity());
  if (s.size() < 2 || fftSize < 2 || !(sampleRate > 0.0)) return out;
  const size_t maxBin = s.size() - 1;
  const double binHz = sampleRate / double(fftSize);
  const double step = std::log(1000.0) / double(points);
  for (size_t i = 0; i < points; ++i) {
    const double lo = 20.0 * std::exp(double(i) * step), hi = 20.0 * std::exp(double(i + 1) * step);
    const double centre = std::sqrt(lo * hi);
    if (centre >= sampleRate / 2.0) break;
    const double first = std::ceil(lo / binHz), last = std::floor(std::min(double(maxBin), hi / binHz));
    if (last >= first && first <= double(maxBin)) {
      double m = -240.0;
      for (size_t k = size_t(first); k <= size_t(last); ++k) m = std::max(m, double(s[k]));
      out[i] = m;
    } else {
      const double p = std::clamp(centre / binHz, 0.0, double(maxBin));
      const size_t j = size_t(p);
      out[i] = s[j] + (s[std::min(j + 1, maxBin)] - s[j]) * (p - double(j));
    }
  }
  return out;
}

void AppendChannelsJson(std::string& out, const spectrum::Snapshot& s)
{
  const SurroundLevels& sur = s.surround;
  const bool surround = sur.channelCount != 0;
  const uint64_t count = surround ? std::min<uint64_t>(sur.channelCount, 12) : 2;
  const int layout = surround ? sur.layout : 0;
  out += ",\"fmt\":";
  out += layout == 1 ? "\"5.1\"" : layout == 2 ? "\"7.1\"" : layout == 3 ? "\"7.1.4\"" : "\"STEREO\"";
  out += ",\"ch\":[";
  for (uint64_t i = 0; i < count; ++i) {
    if (i > 0) out += ',';
    out += "{\"n\":";
    AppendJsonString(out, surround ? ChannelName(layout, i) : kStereoNames[i]);
    out += ",\"pk\":";
    AppendJsonNumber1(out, surround ? sur.peak[i] : i == 0 ? s.peakL : s.peakR);
    out += ",\"rms\":";
    AppendJsonNumber1(out, surround ? sur.rms[i] : i == 0 ? s.rmsL : s.rmsR);
    out += ",\"tp\":";
    AppendJsonNumber1(out, surround ? sur.truePeak[i] : i == 0 ? s.truePeakL : s.truePeakR);
    out += ",\"lfe\":";
    AppendBool(out, surround && i == 3 && layout != 0);
    out += '}';
  }
  out += "],\"pairs\":[";
  if (surround) {
    int pairCount = 0;
    const SurroundPair* pairs = SurroundPairs(layout, pairCount);
    for (int i = 0; i < pairCount; ++i) {
      if (i > 0) out += ',';
      out += "{\"a\":";
      AppendJsonString(out, ChannelName(layout, uint64_t(pairs[i].a)));
      out += ",\"b\":";
      AppendJsonString(out, ChannelName(layout, uint64_t(pairs[i].b)));
      out += ",\"c\":";
      AppendJsonNumber2(out, sur.pairCorrelation[i]);
      out += ",\"ok\":";
      AppendBool(out, sur.pairValid[i]);
      out += '}';
    }
  } else {
    out += "{\"a\":\"L\",\"b\":\"R\",\"c\":";
    AppendJsonNumber2(out, s.correlation);
    out += ",\"ok\":";
    AppendBool(out, s.correlationValid);
    out += '}';
  }
  out += "],\"vu\":";
  const double vu[2] = {s.vuL, s.vuR};
  AppendJsonNumberArray(out, vu, 2);
}

std::string WriteFullFrameJson(const spectrum::Snapshot& s, const DecimatedHistory& history, float maxMomentary,
                               float maxShortTerm, const RemoteFrameSettings& settings, uint64_t seq)
{
  std::string out;
  out.reserve(6000);
  out += "{\"v\":1,\"seq\":";
  AppendUnsigned(out, seq);
  out += ",\"name\":";
  AppendJsonString(out, settings.name);
  out += ",\"sr\":";
  AppendInteger(out, std::isfinite(s.sampleRate) ? int64_t(std::llround(std::clamp(s.sampleRate, -1e12, 1e12))) : 0);
  out += ",\"valid\":";
  AppendBool(out, s.ok);
  out += ",\"dropped\":";
  AppendUnsigned(out, s.droppedSamples);
  out += ",\"loud\":{\"m\":";
  AppendJsonNumber1(out, s.momentary);
  out += ",\"s\":";
  AppendJsonNumber1(out, s.shortTerm);
  out += ",\"i\":";
  AppendJsonNumber1(out, s.integrated);
  out += ",\"lra\":";
  AppendJsonNumber1(out, s.loudnessRange);
  out += ",\"tp\":";
  AppendJsonNumber1(out, LargestTruePeak(s));
  out += ",\"maxM\":";
  AppendJsonNumber1(out, maxMomentary);
  out += ",\"maxS\":";
  AppendJsonNumber1(out, maxShortTerm);
  out += ",\"target\":";
  AppendJsonNumber1(out, settings.target);
  out += ",\"targetName\":";
  AppendJsonString(out, settings.targetName);
  out += ",\"tpLimit\":";
  AppendJsonNumber1(out, settings.tpLimit);
  out += ",\"hist\":{\"sec\":";
  AppendJsonNumber1(out, history.span);
  out += ",\"m\":";
  AppendJsonLevelHistory(out, history.maxMomentary);
  out += ",\"s\":";
  AppendJsonLevelHistory(out, history.meanShortTerm);
  out += "}}";
  AppendChannelsJson(out, s);
  out += ",\"vuRef\":";
  AppendJsonNumber1(out, settings.vuRef);
  out += ",\"spec\":{\"lo\":20,\"hi\":20000,\"speed\":";
  AppendInteger(out, std::clamp(settings.speed, 0, 2));
  out += ",\"tilt\":";
  AppendJsonNumber1(out, settings.tilt);
  out += ",\"range\":";
  AppendJsonNumber1(out, settings.range);
  const std::vector<double> left = ThinSpectrum(s.spectra[0], s.sampleRate, s.fftSize);
  const std::vector<double> right = ThinSpectrum(s.spectra[1], s.sampleRate, s.fftSize);
  out += ",\"l\":";
  AppendJsonNumberArray(out, left.data(), left.size());
  out += ",\"r\":";
  AppendJsonNumberArray(out, right.data(), right.size());
  out += "}}";
  return out;
}

std::string BuildLevelJson(const spectrum::Snapshot& s, uint64_t seq)
{
  std::string out;
  out.reserve(600);
  out += "{\"v\":1,\"lv\":1,\"seq\":";
  AppendUnsigned(out, seq);
  out += ",\"tp\":";
  AppendJsonNumber1(out, LargestTruePeak(s));
  AppendChannelsJson(out, s);
  out += '}';
  return out;
}

void CopyLevelFields(const spectrum::Snapshot& from, spectrum::Snapshot& to)
{
  to.sampleRate = from.sampleRate;
  to.ok = from.ok;
  to.samplePeakL = from.samplePeakL;
  to.samplePeakR = from.samplePeakR;
  to.truePeakL = from.truePeakL;
  to.truePeakR = from.truePeakR;
  to.rmsL = from.rmsL;
  to.rmsR = from.rmsR;
  to.vuL = from.vuL;
  to.vuR = from.vuR;
  to.vuMid = from.vuMid;
  to.vuSide = from.vuSide;
  to.peakL = from.peakL;
  to.peakR = from.peakR;
  to.peakMid = from.peakMid;
  to.peakSide = from.peakSide;
  to.correlation = from.correlation;
  to.correlationValid = from.correlationValid;
  to.surround = from.surround;
}
