#pragma once
// The mid/side matrix plug-in: 29 parameters from one table, the matrix engine, the vectorscope ring and the
// meters that the single-panel editor reads. Its state is the kit's parameter block alone.
#include "MatrixEngine.h"
#include "Meter.h"
#include "ScopeRing.h"
#include "kit/core/Plugin.h"

class Orbestin final : public iplug::Plugin {
public:
  static constexpr double kMinSampleRate = 8000.0;

  explicit Orbestin(const iplug::InstanceInfo& info);

  void OnReset() override;
  void ProcessBlock(iplug::sample** inputs, iplug::sample** outputs, int nFrames) override;
  // The panel reads values as it draws, so any change from outside the editor only needs a redraw.
  void OnParamChangeUI(int paramIdx, iplug::EParamSource source) override;

  vrenn::Meter GetMeter() const { return mMeter.Load(); }
  const vrenn::ScopeRing& GetScopeRing() const { return mRing; }
  const vrenn::MatrixEngine& GetEngine() const { return mEngine; }

  static iplug::Config MakeConfig();

private:
  void DeclareParams();

  vrenn::MatrixEngine mEngine;
  vrenn::ScopeRing mRing;
  vrenn::SharedMeter mMeter;
};
