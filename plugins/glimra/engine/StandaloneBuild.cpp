// Linked only into the program "KV Glimra": its instances capture for the standalone shell.
#include "SpectrumAnalyzer.h"

namespace {
const bool kMarked = [] {
  SpectrumAnalyzer::SetStandaloneBuild(true);
  return true;
}();
}  // namespace
