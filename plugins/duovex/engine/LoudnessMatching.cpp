// Loudness matching: B is played at A's loudness, both sides lowered together when the matched B would pass
// -1 dBTP, and each side keeps its own trims.
#include <algorithm>
#include <cmath>

#include "CompareEngine.h"

namespace kelvara {
namespace {

constexpr double kMaxMatchDb = 24.0;
constexpr double kPeakCeilingDbtp = -1.0;

// Silence measures as minus infinity and fails here, as does NaN; -70 LUFS is the absolute gate of
// BS.1770.
bool Usable(double lufs) { return std::isfinite(lufs) && lufs > -70.0; }

// The figure of the chosen basis, or the integrated one when that is not finite.
double Figure(int32_t basis, double integrated, double maxShortTerm, double maxMomentary)
{
  const double v = basis == 1 ? maxShortTerm : basis == 2 ? maxMomentary : integrated;
  return std::isfinite(v) ? v : integrated;
}

double Figure(int32_t basis, const PreparedFile& f)
{
  return Figure(basis, f.integratedLufs, f.maxShortTermLufs, f.maxMomentaryLufs);
}

}  // namespace

// Decibels that bring version to the target's level, unclamped: callers limit it to 24 dB either
// way. 0 stands for no match, as when either integrated loudness is unusable.
double CompareEngine::MatchDifferenceDb(const PreparedFile& version) const
{
  if (!Usable(version.integratedLufs)) return 0.0;
  double target;
  if (liveInput) {
    // Negated so that a NaN liveSeconds also counts as too short.
    if (!(liveSeconds >= 10.0) || !Usable(liveIntegratedLufs)) return 0.0;
    target = Figure(basis, liveIntegratedLufs, liveMaxShortTermLufs, liveMaxMomentaryLufs);
  } else {
    if (!reference || !Usable(reference->integratedLufs)) return 0.0;
    target = Figure(basis, *reference);
  }
  const double d = target - Figure(basis, version);
  return std::isfinite(d) ? d : 0.0;
}

double CompareEngine::CommonLoweringDb() const
{
  const PreparedFile* p = SelectedFile();
  if (!matching || p == nullptr || !Usable(p->integratedLufs)) return 0.0;
  // Peak of B after matching, trims left out. With a difference of +6 dB and a true peak of -3
  // dBTP, c is 3 and both sides are lowered by 4 dB: B ends at +2, A at -4.
  const double c = std::clamp(MatchDifferenceDb(*p), -kMaxMatchDb, kMaxMatchDb) + p->truePeakDbtp;
  if (!std::isfinite(c)) return 0.0;
  return std::min(kPeakCeilingDbtp - c, 0.0);
}

double CompareEngine::ReferenceGainDb() const { return matching ? CommonLoweringDb() + trimA : trimA; }

double CompareEngine::SourceGainDb() const
{
  if (selected < 0) return trimB;
  const double fileTrim = FileTrimDb(static_cast<size_t>(selected));
  const PreparedFile* p = SelectedFile();
  if (p != nullptr && matching)
    return CommonLoweringDb() + std::clamp(MatchDifferenceDb(*p), -kMaxMatchDb, kMaxMatchDb) + trimB + fileTrim;
  return fileTrim + trimB;
}

double CompareEngine::FileTrimDb(size_t row) const
{
  if (row >= rows.size()) return 0.0;
  // Trims are keyed by path, so they survive a change of row order, and rows with the same path
  // share one.
  const auto it = trimMap.find(rows[row].path.string());
  return it != trimMap.end() && std::isfinite(it->second) ? it->second : 0.0;
}

void CompareEngine::SetFileTrim(size_t row, double db)
{
  if (row >= rows.size()) return;
  const double value = RoundTrim(db);
  // Zero is not stored: FileTrimDb returns 0 for an absent path.
  if (value != 0.0)
    trimMap[rows[row].path.string()] = value;
  else
    trimMap.erase(rows[row].path.string());
  if (selected == static_cast<int32_t>(row)) SendGains();
}

}  // namespace kelvara
