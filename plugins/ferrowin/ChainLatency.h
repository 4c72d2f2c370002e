#pragma once
// How many samples the plug-ins between sender and receiver delay the audio: the receiver's input is correlated
// with the sender's audio ring, first on 32-sample envelopes, then sample by sample. A new value is accepted only
// when two estimates 0.5 s apart agree. Runs on the user-interface thread.
#include <cstdint>
#include <vector>

#include "LinkBlock.h"

namespace ferrowin {

class LinkClient;

struct ChainLatency {
  static constexpr int kOwnLength = 16384;
  static constexpr int kSenderLength = 49152;
  static constexpr int kMaxLatency = 32768;

  std::vector<float> ownWindow;                    // the receiver's last input samples, mono
  std::vector<float> senderWindow, senderWindow2;  // sender channels 0 and 1; then the mono mix in senderWindow
  int32_t acceptedLatency = 0;
  int32_t candidateLatency = -1;
  bool confirmed = false;

  void Clear();
  // The accepted latency in samples after one more estimate on `channel` (-1: none, nothing estimated).
  int Update(const LinkBlock& block, int channel, const LinkClient& engine);
  // Lag in samples of the sender window against the own window, or -1 when there is no clear peak.
  int Estimate() const;
};

}  // namespace ferrowin
