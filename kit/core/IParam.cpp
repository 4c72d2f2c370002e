#include "kit/core/IParam.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>

namespace iplug {

static_assert(std::atomic<double>::is_always_lock_free, "the audio thread reads parameter values without locks");

namespace {

const char* OrEmpty(const char* s) { return s ? s : ""; }

constexpr int kMostDecimals = 6;

// Decimals a value with this step needs: 0.1 -> 1, 0.05 -> 2, 1 -> 0; a step without a short decimal form as many as
// tell two steps apart (1/60 -> 2); continuous values show two.
int DecimalsForStep(double step)
{
  if (!(step > 0.0)) return 2;
  double scaled = step;
  for (int decimals = 0; decimals <= kMostDecimals; ++decimals, scaled *= 10.0)
    if (std::fabs(scaled - std::round(scaled)) <= 1e-6 + 1e-9 * scaled) return decimals;  // a float step's error
  return std::clamp(int(std::ceil(-std::log10(step) - 1e-9)), 0, kMostDecimals);
}

std::string FormatFixed(double value, int decimals)
{
  const double scale = std::pow(10.0, decimals);
  double rounded = std::fabs(value) < 1e15 ? std::round(value * scale) / scale : value;
  if (rounded == 0.0) rounded = 0.0;  // no "-0.0"
  char buf[400];  // the widest finite double in fixed form
  const auto [end, ec] = std::to_chars(buf, buf + sizeof(buf), rounded, std::chars_format::fixed, decimals);
  return ec == std::errc() ? std::string(buf, end) : std::string();
}

// Decimals the display of a number parameter's held value shows: those of its step, and for a value between two
// steps (a host's or a state's) as many more as name it to a hundredth of a step.
int DisplayDecimals(double value, double minValue, double step)
{
  int decimals = DecimalsForStep(step);
  if (!(step > 0.0)) return decimals;
  const double index = (value - minValue) / step;
  if (std::fabs(index - std::round(index)) <= 1e-7 * std::max(1.0, std::fabs(index))) return decimals;
  for (; decimals < kMostDecimals; ++decimals) {
    const std::string text = FormatFixed(value, decimals);
    double shown = 0.0;
    if (std::from_chars(text.data(), text.data() + text.size(), shown).ec == std::errc() &&
        std::fabs(shown - value) <= 0.01 * step)
      break;
  }
  return decimals;
}

std::string Trim(const std::string& s)
{
  size_t first = 0, last = s.size();
  while (first < last && std::isspace(static_cast<unsigned char>(s[first]))) ++first;
  while (last > first && std::isspace(static_cast<unsigned char>(s[last - 1]))) --last;
  return s.substr(first, last - first);
}

bool EqualsNoCase(const std::string& a, const std::string& b)
{
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

bool SameValue(double a, double b) { return std::fabs(a - b) < 1e-9; }

}  // namespace

void IParam::Init(EParamType type, const char* name, double defaultValue, double minValue, double maxValue,
                  double step, const char* label, int flags, const char* group, EShape shape)
{
  if (!std::isfinite(minValue)) minValue = 0.0;
  if (!std::isfinite(maxValue)) maxValue = minValue;
  if (maxValue < minValue) std::swap(minValue, maxValue);

  mType = type;
  mName = OrEmpty(name);
  mLabel = OrEmpty(label);
  mGroup = OrEmpty(group);
  mFlags = flags;
  mMin = minValue;
  mMax = maxValue;
  mStep = std::isfinite(step) && step > 0.0 ? step : 0.0;
  // The exponential curve only exists for a positive range that does not collapse to a point.
  mShape = shape == EShape::Exp && minValue > 0.0 && maxValue > minValue ? EShape::Exp : EShape::Linear;
  mDisplayTexts.clear();
  mDefault = mMin;  // Constrain falls back to the default, so it must be valid first
  mDefault = Constrain(defaultValue);
  mValue.store(mDefault, std::memory_order_relaxed);
}

void IParam::InitBool(const char* name, bool defaultValue, const char* label, int flags, const char* group,
                      const char* offText, const char* onText)
{
  Init(kTypeBool, name, defaultValue ? 1.0 : 0.0, 0.0, 1.0, 1.0, label, flags, group, EShape::Linear);
  SetDisplayText(0.0, OrEmpty(offText));
  SetDisplayText(1.0, OrEmpty(onText));
}

void IParam::InitEnum(const char* name, int defaultValue, std::initializer_list<const char*> texts, int flags,
                      const char* group)
{
  std::vector<std::string> copies;
  for (const char* text : texts) copies.emplace_back(OrEmpty(text));
  InitEnum(name, defaultValue, copies, flags, group);
}

void IParam::InitEnum(const char* name, int defaultValue, const std::vector<std::string>& texts, int flags,
                      const char* group)
{
  const double last = texts.empty() ? 0.0 : double(texts.size() - 1);
  Init(kTypeEnum, name, defaultValue, 0.0, last, 1.0, "", flags, group, EShape::Linear);
  for (size_t i = 0; i < texts.size(); ++i) SetDisplayText(double(i), texts[i].c_str());
}

void IParam::InitInt(const char* name, int defaultValue, int minValue, int maxValue, const char* label, int flags,
                     const char* group)
{
  Init(kTypeInt, name, defaultValue, minValue, maxValue, 1.0, label, flags, group, EShape::Linear);
}

void IParam::InitDouble(const char* name, double defaultValue, double minValue, double maxValue, double step,
                        const char* label, int flags, const char* group, EShape shape)
{
  Init(kTypeDouble, name, defaultValue, minValue, maxValue, step, label, flags, group, shape);
}

double IParam::NearestStep(double value) const
{
  // The index carries the binary error of the minimum and of the step (a table's 0.1f is off by 1.5e-9): a value
  // that close to half-way is a tie, and a tie takes the upper step on every parameter.
  const double index = (value - mMin) / mStep;
  const double tie = 1e-7 * std::max(1.0, std::fabs(index));
  return std::clamp(mMin + std::floor(index + 0.5 + tie) * mStep, mMin, mMax);
}

double IParam::Constrain(double value) const
{
  if (!std::isfinite(value)) return mDefault;
  value = std::clamp(value, mMin, mMax);
  return mStep > 0.0 ? NearestStep(value) : value;
}

double IParam::Nearest(double value) const
{
  if (!std::isfinite(value)) return mDefault;
  value = std::clamp(value, mMin, mMax);
  return GetStepped() && mStep > 0.0 ? NearestStep(value) : value;
}

double IParam::ToNormalized(double plain) const
{
  if (!std::isfinite(plain) || !(mMax > mMin)) return 0.0;
  const double v = Nearest(plain);
  if (MapsToSteps()) return std::clamp(std::round((v - mMin) / mStep) / GetStepCount(), 0.0, 1.0);
  const double n = mShape == EShape::Exp ? std::log(v / mMin) / std::log(mMax / mMin) : (v - mMin) / (mMax - mMin);
  return std::clamp(n, 0.0, 1.0);
}

double IParam::FromNormalized(double normalized) const
{
  if (!std::isfinite(normalized)) return mDefault;
  const double n = std::clamp(normalized, 0.0, 1.0);
  if (MapsToSteps()) {
    const int steps = GetStepCount();
    const double step = std::min(double(steps), std::floor(n * (double(steps) + 1.0)));
    return std::clamp(mMin + step * mStep, mMin, mMax);
  }
  const double plain = mShape == EShape::Exp ? mMin * std::pow(mMax / mMin, n) : mMin + n * (mMax - mMin);
  return Nearest(plain);
}

int IParam::Int() const
{
  return int(std::clamp(Value(), double(INT_MIN), double(INT_MAX)));  // integer part, as products expect
}

int IParam::GetStepCount() const
{
  if (!GetStepped() || !(mStep > 0.0)) return 0;
  return int(std::min(std::round((mMax - mMin) / mStep), double(INT_MAX)));
}

std::string IParam::GetDisplay(double plain, bool withUnit) const
{
  // The value the parameter holds for it, which is the one the product uses: a continuous parameter keeps a host's
  // value between its steps.
  const double v = Nearest(plain);
  if (const char* text = GetDisplayText(v)) return text;
  std::string display = FormatFixed(v, mType == kTypeDouble ? DisplayDecimals(v, mMin, mStep) : 0);
  if (withUnit && !mLabel.empty()) display += " " + mLabel;
  return display;
}

bool IParam::StringToValue(const std::string& text, double& plain) const
{
  const std::string trimmed = Trim(text);
  for (const DisplayText& entry : mDisplayTexts) {
    if (EqualsNoCase(trimmed, entry.text)) {
      plain = entry.value;
      return true;
    }
  }
  double parsed = 0.0;
  const char* first = trimmed.data();
  const char* last = first + trimmed.size();
  if (first != last && *first == '+') ++first;  // from_chars does not take a plus sign
  const auto [end, ec] = std::from_chars(first, last, parsed);
  if (ec != std::errc() || !std::isfinite(parsed)) return false;
  // Anything after the number may only be this parameter's unit ("12 dB").
  const std::string rest = Trim(std::string(end, last));
  if (!rest.empty() && !EqualsNoCase(rest, mLabel)) return false;
  plain = Nearest(parsed);
  return true;
}

void IParam::SetDisplayText(double value, const char* text)
{
  for (DisplayText& entry : mDisplayTexts) {
    if (SameValue(entry.value, value)) {
      entry.text = OrEmpty(text);
      return;
    }
  }
  mDisplayTexts.push_back({value, OrEmpty(text)});
}

const char* IParam::GetDisplayText(double value) const
{
  for (const DisplayText& entry : mDisplayTexts)
    if (SameValue(entry.value, value)) return entry.text.c_str();
  return nullptr;
}

}  // namespace iplug
