#pragma once
// A host-visible parameter. The value is stored in plain units; the host sees it normalised to 0..1. What a host, a
// state or a typed text sets is kept as it is (clamped to the range; stepped parameters on a whole step); an editor's
// value also snaps to the step of a continuous parameter.
#include <atomic>
#include <initializer_list>
#include <string>
#include <vector>

namespace iplug {

class IParam {
public:
  enum EParamType { kTypeNone, kTypeBool, kTypeInt, kTypeEnum, kTypeDouble };
  enum EFlags { kFlagsNone = 0, kFlagCannotAutomate = 1 << 0, kFlagStepped = 1 << 1 };
  enum class EShape {
    Linear,
    Exp  // plain = min * (max / min) ^ normalised; needs min > 0
  };

  IParam() = default;
  IParam(const IParam&) = delete;
  IParam& operator=(const IParam&) = delete;

  void InitBool(const char* name, bool defaultValue, const char* label = "", int flags = 0, const char* group = "",
                const char* offText = "off", const char* onText = "on");
  void InitEnum(const char* name, int defaultValue, std::initializer_list<const char*> texts, int flags = 0,
                const char* group = "");
  void InitEnum(const char* name, int defaultValue, const std::vector<std::string>& texts, int flags = 0,
                const char* group = "");
  void InitInt(const char* name, int defaultValue, int minValue, int maxValue, const char* label = "", int flags = 0,
               const char* group = "");
  void InitDouble(const char* name, double defaultValue, double minValue, double maxValue, double step,
                  const char* label = "", int flags = 0, const char* group = "", EShape shape = EShape::Linear);

  // Plain value clamped to the range and snapped to the step (counted from the minimum): what an editor sets. A value
  // half-way between two steps takes the upper one. NaN gives the default.
  double Constrain(double value) const;
  // The value the parameter holds for a plain value from a host or a state: clamped to the range, on the nearest
  // step when the parameter is stepped, else as it is. NaN gives the default.
  double Nearest(double value) const;
  // 0..1 of the nearest value; a stepped parameter's step k of N is k / N. Non-finite gives 0.
  double ToNormalized(double plain) const;
  // The nearest value; a stepped parameter of N steps takes step min(N, floor(n * (N + 1))), as VST3 hosts expect.
  // Non-finite gives the default.
  double FromNormalized(double normalized) const;

  void Set(double plain) { mValue.store(Nearest(plain), std::memory_order_relaxed); }
  void SetNormalized(double normalized) { Set(FromNormalized(normalized)); }
  void SetToDefault() { Set(mDefault); }

  double Value() const { return mValue.load(std::memory_order_relaxed); }
  double GetNormalized() const { return ToNormalized(Value()); }
  bool Bool() const { return Value() >= 0.5; }
  int Int() const;

  // Display: a display text for the value when one is set, else the number (with the unit when asked).
  std::string GetDisplay(double plain, bool withUnit = false) const;
  std::string GetDisplay(bool withUnit = false) const { return GetDisplay(Value(), withUnit); }
  // Parses a display text or a number; false when the text means nothing.
  bool StringToValue(const std::string& text, double& plain) const;
  void SetDisplayText(double value, const char* text);
  int NDisplayTexts() const { return int(mDisplayTexts.size()); }
  const char* GetDisplayText(double value) const;  // nullptr when none

  const char* GetName() const { return mName.c_str(); }
  const char* GetLabel() const { return mLabel.c_str(); }
  const char* GetGroup() const { return mGroup.c_str(); }
  EParamType Type() const { return mType; }
  EShape Shape() const { return mShape; }
  int GetFlags() const { return mFlags; }
  bool GetCanAutomate() const { return !(mFlags & kFlagCannotAutomate); }
  bool GetStepped() const { return mType != kTypeDouble || (mFlags & kFlagStepped); }
  double GetMin() const { return mMin; }
  double GetMax() const { return mMax; }
  double GetStep() const { return mStep; }
  double GetDefault(bool normalized = false) const { return normalized ? ToNormalized(mDefault) : mDefault; }
  // Number of discrete steps the host sees (0 for continuous).
  int GetStepCount() const;

private:
  void Init(EParamType type, const char* name, double defaultValue, double minValue, double maxValue, double step,
            const char* label, int flags, const char* group, EShape shape);
  // The step nearest to a value in the range, counted from the minimum.
  double NearestStep(double value) const;
  // Whether normalised values map to whole steps: a stepped parameter of at least one step on the linear shape.
  bool MapsToSteps() const { return mShape == EShape::Linear && GetStepCount() > 0; }

  struct DisplayText {
    double value;
    std::string text;
  };

  EParamType mType = kTypeNone;
  EShape mShape = EShape::Linear;
  std::string mName, mLabel, mGroup;
  int mFlags = 0;
  double mMin = 0.0, mMax = 1.0, mStep = 0.0, mDefault = 0.0;
  std::atomic<double> mValue{0.0};
  std::vector<DisplayText> mDisplayTexts;
};

}  // namespace iplug
