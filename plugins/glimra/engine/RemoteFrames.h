#pragma once
// The JSON texts the remote display sends: the full frame and the light level frame, written by hand in a fixed
// member order with C number formatting, whatever the process locale.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "AnalysisState.h"
#include "Snapshot.h"

struct RemoteFrameSettings {
  double tilt = 0.0;
  double range = 90.0;
  double target = -14.0;
  std::string targetName = "STREAM";
  double tpLimit = -1.0;
  double vuRef = -18.0;
  int32_t speed = 1;
  std::string name;
};

struct LoudnessTarget {
  const char* longName;
  const char* shortName;
  double lufs;  // the custom row takes "Custom Target" instead
};
// Row of "Loudness Target" (truncated, clamped to 0..5).
const LoudnessTarget& LoudnessTargetRow(double parameterValue);

void AppendJsonNumber1(std::string& out, double x);
void AppendJsonNumber2(std::string& out, double x);
void AppendJsonNumberArray(std::string& out, const double* values, size_t count);
void AppendJsonLevelHistory(std::string& out, const std::vector<float>& values);
void AppendJsonString(std::string& out, const std::string& s);

// Spectrum bins in dB onto points log-spaced bands from 20 Hz to 20 kHz; bands at or above Nyquist are -infinity.
std::vector<double> ThinSpectrum(const std::vector<float>& spectrum, double sampleRate, uint64_t fftSize,
                                 size_t points = 160);

void AppendChannelsJson(std::string& out, const spectrum::Snapshot& s);
std::string WriteFullFrameJson(const spectrum::Snapshot& s, const DecimatedHistory& history, float maxMomentary,
                               float maxShortTerm, const RemoteFrameSettings& settings, uint64_t seq);
std::string BuildLevelJson(const spectrum::Snapshot& s, uint64_t seq);
// Copies only what a level frame shows from the published snapshot into the level snapshot.
void CopyLevelFields(const spectrum::Snapshot& from, spectrum::Snapshot& to);
