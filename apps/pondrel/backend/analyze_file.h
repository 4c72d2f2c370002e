#pragma once
// Decodes one audio file once and measures it after BS.1770 and R128.

#include "report.h"

#include <optional>
#include <stop_token>
#include <string>

namespace pondrel {

struct AnalysisOutcome {
  std::optional<LoudnessReport> report;  // set on success
  std::string error;                     // the German error text otherwise
};

// Touches no shared state: safe to run on any thread, several at a time. Once `stop` is requested the
// measurement ends after the block at hand with the error "Messung abgebrochen".
AnalysisOutcome analyze_file(const std::string& path, std::stop_token stop = {});

}  // namespace pondrel
