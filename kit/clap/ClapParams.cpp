// Parameters: what the host sees of each IParam, the host's changes coming in, the editor's gestures going out.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "ClapInstance.h"

namespace iplug {

namespace {

void CopyText(char* out, size_t capacity, const char* text)
{
  if (capacity == 0) return;
  const size_t n = std::min(std::strlen(text), capacity - 1);
  std::memcpy(out, text, n);
  out[n] = '\0';
}

}  // namespace

uint32_t ClapInstance::ParamCount() const { return uint32_t(mPlugin->NParams()); }

// Ids are parameter indexes; the host sees plain values in each parameter's own range.
bool ClapInstance::ParamInfo(uint32_t index, clap_param_info_t& info) const
{
  const IParam* param = mPlugin->GetParam(int(index));
  if (!param) return false;
  info = clap_param_info_t{};
  info.id = index;
  if (param->GetCanAutomate()) info.flags |= CLAP_PARAM_IS_AUTOMATABLE;
  // As VST3's step count says. CLAP's flag means whole numbers, which is what the products' stepped parameters take.
  if (param->GetStepped()) info.flags |= CLAP_PARAM_IS_STEPPED;
  if (param->Type() == IParam::kTypeEnum) info.flags |= clapabi::kParamIsEnum;
  info.cookie = nullptr;
  CopyText(info.name, sizeof info.name, param->GetName());
  CopyText(info.module, sizeof info.module, param->GetGroup());
  info.min_value = param->GetMin();
  info.max_value = param->GetMax();
  info.default_value = param->GetDefault();
  return true;
}

bool ClapInstance::ParamValue(clap_id id, double& value) const
{
  const IParam* param = mPlugin->GetParam(int(id));
  if (!param) return false;
  value = param->Value();
  return true;
}

bool ClapInstance::ParamValueToText(clap_id id, double value, char* display, uint32_t size) const
{
  const IParam* param = mPlugin->GetParam(int(id));
  if (!param || !display || size == 0 || !std::isfinite(value)) return false;
  CopyText(display, size, param->GetDisplay(value, true).c_str());
  return true;
}

bool ClapInstance::ParamTextToValue(clap_id id, const char* display, double& value) const
{
  const IParam* param = mPlugin->GetParam(int(id));
  double plain = 0.0;
  if (!param || !display || !param->StringToValue(display, plain)) return false;
  value = plain;
  return true;
}

void ClapInstance::ParamFlush(const clap_input_events_t* in, const clap_output_events_t* out)
{
  const bool active = mActive.load();
  if (!active && !CheckMainThread("params.flush")) return;
  const uint32_t count = in && in->size && in->get ? in->size(in) : 0;
  for (uint32_t i = 0; i < count; ++i) {
    if (const clap_event_header_t* header = in->get(in, i)) ApplyParamEvent(*header);
  }
  DrainEdits(out);
}

void ClapInstance::ApplyParamEvent(const clap_event_header_t& header)
{
  if (header.space_id != CLAP_CORE_EVENT_SPACE_ID || header.type != CLAP_EVENT_PARAM_VALUE ||
      header.size < sizeof(clap_event_param_value_t))
    return;
  const auto& event = reinterpret_cast<const clap_event_param_value_t&>(header);
  const IParam* param = mPlugin->GetParam(int(event.param_id));
  if (!param || !std::isfinite(event.value)) return;
  // Kept as sent, so the host reads back its own value; the editor hears of it from the next idle tick.
  mPlugin->SetPlainParameterFromHost(int(event.param_id), event.value);
}

// ---- Gestures from the editor or idle code ----------------------------------------------------------------------------

void ClapInstance::BeginEdit(int paramIdx)
{
  if (mPlugin->GetParam(paramIdx)) PushEdit({EditEvent::Kind::Begin, uint32_t(paramIdx), 0.0});
}

void ClapInstance::PerformEdit(int paramIdx, double normalized)
{
  if (const IParam* param = mPlugin->GetParam(paramIdx))
    PushEdit({EditEvent::Kind::Value, uint32_t(paramIdx), param->FromNormalized(normalized)});
}

void ClapInstance::EndEdit(int paramIdx)
{
  if (mPlugin->GetParam(paramIdx)) PushEdit({EditEvent::Kind::End, uint32_t(paramIdx), 0.0});
}

void ClapInstance::PushEdit(const EditEvent& event)
{
  if (!OnMainThreadNow()) {  // the queue has one producer: the main thread
    Log(clapabi::kLogPluginMisbehaving, "params", "edit made off the main thread; dropped");
    return;
  }
  if (!mEdits.Push(event)) {
    Log(clapabi::kLogWarning, "params", "edit queue full: the host has not called process or flush; edit dropped");
    return;
  }
  if (mHostParams && mHostParams->request_flush) {
    mHostParams->request_flush(mHost);
  } else if (mHost->request_process) {
    mHost->request_process(mHost);
  }
}

// Audio thread in process, or whichever thread runs flush; an event the host cannot take now waits for the next call.
void ClapInstance::DrainEdits(const clap_output_events_t* out)
{
  if (!out || !out->try_push) return;
  EditEvent edit;
  while (mEdits.Peek(edit)) {
    bool pushed = false;
    if (edit.kind == EditEvent::Kind::Value) {
      clap_event_param_value_t event{};
      event.header = {sizeof event, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
      event.param_id = edit.paramId;
      event.cookie = nullptr;
      event.note_id = -1;
      event.port_index = -1;
      event.channel = -1;
      event.key = -1;
      event.value = edit.plainValue;
      pushed = out->try_push(out, &event.header);
    } else {
      clap_event_param_gesture_t event{};
      const uint16_t type = edit.kind == EditEvent::Kind::Begin ? uint16_t(CLAP_EVENT_PARAM_GESTURE_BEGIN)
                                                                 : uint16_t(CLAP_EVENT_PARAM_GESTURE_END);
      event.header = {sizeof event, 0, CLAP_CORE_EVENT_SPACE_ID, type, 0};
      event.param_id = edit.paramId;
      pushed = out->try_push(out, &event.header);
    }
    if (!pushed) return;
    mEdits.Pop(edit);
  }
}

}  // namespace iplug
