#pragma once
// Plays the levelled audio of the playback regions assigned to one instance: each region's samples times its drum
// group's gain envelope, added into the outputs. Every block passes the document's render gate.
#include <atomic>
#include <cstdint>
#include <vector>

#include "DocumentModel.h"

namespace brakkor {

class BrakkorPlaybackRenderer final : public kvara::PlaybackRenderer {
public:
  explicit BrakkorPlaybackRenderer(BrakkorDocumentController& controller);

  void Prepare(double sampleRate, int maxBlock);
  // Audio thread; never allocates.
  void Render(float* const* outputs, int channels, int64_t position, int frames, bool playing);

  std::atomic<float> inputPeak{0.0f};
  std::atomic<float> outputPeak{0.0f};
  std::atomic<uint32_t> blockCounter{0};
  int32_t regionsRendered = 0;

private:
  void RenderPiece(float* const* outputs, int channels, int64_t position, int frames, bool playing);

  BrakkorDocumentController& mDocument;
  double mSampleRate = 44100.0;
  int mMaxBlock = 0;
  std::vector<float> mGains;
};

}  // namespace brakkor
