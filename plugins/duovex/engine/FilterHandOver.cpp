// The compare engine's side of the listening filter: kernels designed here, posted to the audio thread and kept
// alive until it gives them back.
#include "CompareEngine.h"

namespace kelvara {

void CompareEngine::SetListeningFilter(const ListeningFilterSettings& settings)
{
  filter = settings;
  std::shared_ptr<FirKernel> kernel = FilterIsOn(settings) ? MakeFirKernel(settings, sampleRate) : nullptr;
  AudioCommand c;
  c.kind = static_cast<uint8_t>(CommandKind::SetKernel);
  c.kernel = kernel.get();
  // With a full queue the kernel is released and the audio thread keeps the one it has.
  if (commands.Post(c) && kernel) kernels.emplace(kernel.get(), std::move(kernel));
}

void CompareEngine::CollectKernels()
{
  FirKernel* returned = nullptr;
  while (commands.GetPlayer().TakeReturnedKernel(returned)) kernels.erase(returned);
}

}  // namespace kelvara
