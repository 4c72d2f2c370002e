/*
 * Keeps the calls it receives in plain vectors and counters for a test to compare afterwards, and
 * makes small configurations for test plug-ins. Nothing here locks, so a record filled by another
 * thread may be read only after that thread is joined.
 */
#pragma once
// Stand-ins for a wrapper's host bridge and an open editor that record what the kit tells them.
#include <string>
#include <utility>
#include <vector>

#include "kit/core/Plugin.h"

namespace iplug::test {

class RecordingHost : public IHostBridge {
public:
  void BeginEdit(int paramIdx) override { calls.push_back("begin " + std::to_string(paramIdx)); }
  // Goes into both lists: calls keeps the order among begin, set and end, performed the value
  // itself.
  void PerformEdit(int paramIdx, double normalized) override
  {
    calls.push_back("set " + std::to_string(paramIdx));
    performed.emplace_back(paramIdx, normalized);
  }
  void EndEdit(int paramIdx) override { calls.push_back("end " + std::to_string(paramIdx)); }
  void LatencyChanged() override { ++latencyChanges; }
  void TailChanged() override { ++tailChanges; }
  bool ResizeEditor(int width, int height) override
  {
    resizes.emplace_back(width, height);
    return acceptResize;
  }

  std::vector<std::string> calls;
  std::vector<std::pair<int, double>> performed;
  std::vector<std::pair<int, int>> resizes;
  int latencyChanges = 0;
  int tailChanges = 0;
  // Set to false, it plays a host that refuses a new size; the request is recorded all the same.
  bool acceptResize = true;
};

class RecordingEditor : public IEditorLink {
public:
  void SendParameterValueFromDelegate(int paramIdx, double normalized) override
  {
    received.emplace_back(paramIdx, normalized);
  }
  std::vector<std::pair<int, double>> received;
};

inline Config MakeConfig(int nParams, const char* channelIO = "1-1 2-2")
{
  Config config;
  config.nParams = nParams;
  config.channelIO = channelIO;
  config.pluginName = "Test";
  return config;
}

}  // namespace iplug::test
