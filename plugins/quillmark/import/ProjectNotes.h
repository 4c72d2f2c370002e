#pragma once
// The DAWs' own track notes in saved projects: Cubase and Nuendo (.cpr, .npr), Logic (ProjectData inside .logicx)
// and Reaper (.rpp).
#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace kelvara {

struct ProjectTrackNote {
  juce::String name, note;
};

struct FoundSpan {
  size_t begin = 0, end = 0;
};

bool isCubaseProject(const uint8_t* bytes, size_t count);
std::vector<ProjectTrackNote> readCubaseTrackNotes(const uint8_t* bytes, size_t count);
std::optional<FoundSpan> findTrackEventClass(const uint8_t* bytes, size_t count, size_t start);
// An accepted string's text; the span is where its length field began.
std::optional<juce::String> scanLengthPrefixedString(const uint8_t* bytes, size_t count, size_t from, size_t limit);

juce::File resolveLogicProjectData(const juce::File& path);
bool isLogicProjectData(const uint8_t* bytes, size_t count);
std::vector<ProjectTrackNote> readLogicTrackNotes(const uint8_t* bytes, size_t count, juce::String* projectNote);

bool isReaperProject(const juce::File& file, const uint8_t* bytes, size_t count);
// fileText: the file's bytes through textFromUtf8, so that it is valid UTF-8.
std::vector<ProjectTrackNote> readReaperTrackNotes(const juce::String& fileText, juce::String* projectNote);

}  // namespace kelvara
