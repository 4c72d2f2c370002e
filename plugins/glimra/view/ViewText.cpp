/*
 * Turns the view state or a plain string into display text, or typed text into a number, and keeps
 * no state of its own. The status line goes by precedence: an analysis error hides dropped
 * samples, and dropped samples hide the figures of the main module. The loudness target is
 * resolved in one place, which the status line also uses. The two shortening functions cut by
 * different measures, bytes or drawn width, but both step back to the start of a UTF-8 character.
 */
#include "ViewText.h"

#include "ModuleAreaGeometry.h"

#include <algorithm>
#include <cmath>

#include "shared/ui/CNumbers.h"

std::string ToUpperCopy(const std::string& text)
{
  std::string out = text;
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return out;
}

double TargetLufs(const ViewState& s)
{
  static const double kTargets[5] = {-14, -16, -23, -24, -8};
  // Clamping comes before the lookup because the table has five entries: 5 and above take the
  // custom value in parameter 13, and anything below 0 reads entry 0, -14.
  const int i = std::clamp(s.ParamInt(12), 0, 5);
  return i == 5 ? s.Param(13) : kTargets[i];
}

StatusText MakeStatusText(const ViewState& s)
{
  using kelvara::ui::FormatC;
  if (!s.analysisValid) return {"ANALYSIS ERROR  |  RELOAD THE PLUGIN", 2};
  if (s.droppedSamples != 0)
    return {FormatC("ANALYSIS GAP  |  %llu SAMPLES DROPPED", static_cast<unsigned long long>(s.droppedSamples)), 1};
  static const char* const kChannels[6] = {"LEFT", "RIGHT", "MID", "SIDE", "STEREO L/R", "MID/SIDE"};
  static const char* const kFft[4] = {"4K", "8K", "16K", "32K"};
  static const char* const kTargets[6] = {"STREAM", "APPLE", "EBU", "ATSC", "CLUB", "CUSTOM"};
  std::string text;
  switch (MainModuleOf(s.layout)) {
    case 0:
      text = FormatC("%s  |  TILT %+.1f DB/OCT  |  %s FFT  |  %.1f KHZ", kChannels[std::clamp(s.ParamInt(2), 0, 5)],
                     s.Param(0), kFft[std::clamp(s.ParamInt(4), 0, 3)], s.sampleRate / 1000);
      break;
    case 1:
      text = FormatC("TARGET %s %.1f LUFS  |  TP LIMIT %.1f DBTP", kTargets[std::clamp(s.ParamInt(12), 0, 5)],
                     TargetLufs(s), s.Param(15));
      break;
    default:
      text = FormatC("0 VU = %.1f DBFS  |  TP LIMIT %.1f DBTP  |  %.1f KHZ", s.Param(1), s.Param(15),
                     s.sampleRate / 1000);
  }
  return {CutUtf8(text, 159), 0};
}

std::optional<double> ParseTypedValue(const std::string& text)
{
  std::string t = text;
  // Every comma is replaced, so "1,234" becomes 1.234, not a thousand.
  std::replace(t.begin(), t.end(), ',', '.');
  const char* end = nullptr;
  const double v = kelvara::ui::ParseLeadingNumberC(t.c_str(), &end);
  // An end pointer still at the start means that no number was read.
  if (end == t.c_str() || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::string CutUtf8(const std::string& text, size_t maxBytes)
{
  if (text.size() <= maxBytes) return text;
  // text[n] exists because the text is longer than maxBytes. With "aé" (3 bytes) and a limit of 2,
  // text[2] is a continuation byte, so n drops to 1 and "a" remains.
  size_t n = maxBytes;
  // Step back over continuation bytes so the cut falls before a lead byte.
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return text.substr(0, n);
}

std::string FitWithEllipsis(const std::string& text, float maxWidth,
                            const std::function<float(const std::string&)>& width, const std::string& ellipsis)
{
  if (width(text) <= maxWidth) return text;
  std::string body = text;
  while (!body.empty()) {
    size_t n = body.size() - 1;
    while (n > 0 && (static_cast<unsigned char>(body[n]) & 0xC0) == 0x80) --n;
    body.resize(n);
    const std::string candidate = body + ellipsis;
    if (width(candidate) <= maxWidth) return candidate;
  }
  // Reached when even the ellipsis alone is wider than maxWidth, so the result can exceed it.
  return ellipsis;
}
