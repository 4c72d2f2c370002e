/*
 * Hands the kit's parameters to the host: descriptions go out as ParameterInfo records, and values
 * cross as normalised numbers or UTF-16 text through the parameter's own conversions, with nothing
 * kept here in between.
 */
#include "kit/vst3/Vst3Params.h"

#include "kit/vst3/Vst3Strings.h"
#include "pluginterfaces/vst/ivstunits.h"

namespace iplug::vst3 {

using namespace Steinberg::Vst;

void FillParameterInfo(const IParam& param, int index, ParameterInfo& info)
{
  // A fresh record, so a field that no line below sets carries nothing over from the caller's.
  info = ParameterInfo{};
  info.id = ParamID(index);
  CopyToField(param.GetName(), info.title, 128);
  CopyToField(param.GetName(), info.shortTitle, 128);
  CopyToField(param.GetLabel(), info.units, 128);
  info.stepCount = param.GetStepCount();
  info.defaultNormalizedValue = param.GetDefault(true);
  info.unitId = kRootUnitId;
  info.flags = ParameterInfo::kNoFlags;
  if (param.GetCanAutomate()) info.flags |= ParameterInfo::kCanAutomate;
  if (param.Type() == IParam::kTypeEnum) info.flags |= ParameterInfo::kIsList;
}

void FillBypassInfo(int id, ParameterInfo& info)
{
  info = ParameterInfo{};
  info.id = ParamID(id);
  CopyToField("Bypass", info.title, 128);
  CopyToField("Bypass", info.shortTitle, 128);
  // One step means two states: 0.0 is off, 1.0 is on.
  info.stepCount = 1;
  info.defaultNormalizedValue = 0.0;
  info.unitId = kRootUnitId;
  info.flags = ParameterInfo::kCanAutomate | ParameterInfo::kIsBypass;
}

void NormalizedToString(const IParam& param, double normalized, String128 text)
{
  CopyToField(param.GetDisplay(param.FromNormalized(normalized), false), text, 128);
}

bool StringToNormalized(const IParam& param, const TChar* text, double& normalized)
{
  double plain = 0.0;
  // normalized is written only on success, so the caller's value survives text the parameter
  // refuses.
  if (!param.StringToValue(Utf16FieldToUtf8(text, 128), plain)) return false;
  normalized = param.ToNormalized(plain);
  return true;
}

}  // namespace iplug::vst3
