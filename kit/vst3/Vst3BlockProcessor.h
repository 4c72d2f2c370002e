#pragma once
// One host block: parameter changes land at their sample offsets by cutting the block into pieces, and each piece
// runs through the plug-in. Everything it needs is sized up front, so the audio thread never allocates.
#include <type_traits>
#include <vector>

#include "kit/core/Plugin.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"

namespace iplug::vst3 {

class Vst3BlockProcessor {
public:
  // Main thread, not while processing.
  void Prepare(int maxChannels, int maxQueues);

  // Audio thread. A block of 0 samples (a flush) only applies the parameter changes.
  void Process(Plugin& plug, Steinberg::Vst::ProcessData& data);

private:
  void ApplyChangesUpTo(Plugin& plug, Steinberg::Vst::IParameterChanges* changes, int nQueues, int pos, bool all,
                        int& nextOffset);
  template <typename T>
  void RunPiece(Plugin& plug, Steinberg::Vst::ProcessData& data, int start, int nFrames);
  template <typename T>
  bool BuffersPresent(const Steinberg::Vst::ProcessData& data) const;
  template <typename T>
  std::vector<T*>& Pointers(Steinberg::Vst::BusDirection dir)
  {
    if constexpr (std::is_same_v<T, float>)
      return dir == Steinberg::Vst::kInput ? mIn32 : mOut32;
    else
      return dir == Steinberg::Vst::kInput ? mIn64 : mOut64;
  }

  std::vector<int> mCursors;  // per queue: the first point not applied yet
  std::vector<float*> mIn32, mOut32;
  std::vector<double*> mIn64, mOut64;
};

}  // namespace iplug::vst3
