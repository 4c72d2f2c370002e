#pragma once
// The two command-line modes that run without a window, and the rule for a later start's files.
#include <juce_core/juce_core.h>

#include "CommandLine.h"

namespace kelvara::reader {

// Both modes fail with the reason when their file cannot be written (no such folder, a folder in its place, a full
// disk); the caller reports it.
// Renders a fresh window content with the files and search at scale 2 and writes it as PNG to line.output.
juce::Result writeSnapshot(const CommandLine& line);
// Writes the page of line.project to line.output: UTF-8 without byte-order mark, CR LF line ends.
juce::Result writeHtmlPage(const CommandLine& line);
// The one line a failed mode prints: the path and the reason.
juce::String writeFailureLine(const juce::File& output, const juce::Result& result);
// A later start's files join the list when the last load was less than 3 s ago (the counter may wrap).
inline bool appendsToLastLoad(uint32_t nowMs, uint32_t lastLoadMs) { return uint32_t(nowMs - lastLoadMs) < 3000u; }

}  // namespace kelvara::reader
