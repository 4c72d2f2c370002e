#pragma once
// IComponent and IEditController both declare setState/getState with the same signature, so one object playing both
// roles would answer both with one function, and hosts would store and apply the chunk twice. These bases give each
// role's pair a name of its own.
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

namespace iplug::vst3 {

class ComponentStateRole : public Steinberg::Vst::IComponent {
public:
  Steinberg::tresult PLUGIN_API setState(Steinberg::IBStream* state) final { return LoadComponentState(state); }
  Steinberg::tresult PLUGIN_API getState(Steinberg::IBStream* state) final { return SaveComponentState(state); }

protected:
  virtual Steinberg::tresult LoadComponentState(Steinberg::IBStream* state) = 0;
  virtual Steinberg::tresult SaveComponentState(Steinberg::IBStream* state) = 0;
};

class ControllerStateRole : public Steinberg::Vst::IEditController {
public:
  Steinberg::tresult PLUGIN_API setState(Steinberg::IBStream* state) final { return LoadControllerState(state); }
  Steinberg::tresult PLUGIN_API getState(Steinberg::IBStream* state) final { return SaveControllerState(state); }

protected:
  virtual Steinberg::tresult LoadControllerState(Steinberg::IBStream* state) = 0;
  virtual Steinberg::tresult SaveControllerState(Steinberg::IBStream* state) = 0;
};

}  // namespace iplug::vst3
