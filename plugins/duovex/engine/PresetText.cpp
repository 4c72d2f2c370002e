/*
 * Writes a comparison set-up as key=value lines under a magic first line and reads such text back.
 * Format drops or replaces what would not survive as one line or as a finite number. Parse fills a
 * fresh state line by line and hands it over only at the end, so line order matters where a bank's
 * files follow their bank. The filter settings have a one-line form of their own, which both
 * directions embed under one key. Numbers pass through to_chars and from_chars, which ignore the
 * locale.
 */
#include "PresetText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

namespace kelvara {
namespace {

constexpr std::string_view kMagic = "kelvara-duovex-preset";

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// The buffer holds the longest result at the precisions used here: 17 digits with sign, point and
// exponent need about 24 characters, so the error code is not looked at.
std::string FormatGeneral(double value, int precision)
{
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, precision);
  return std::string(buf, r.ptr);
}

// One value of formatted stream extraction: leading white space skipped, a sign, then the number. Advances the
// cursor past what was read; nullopt when nothing could be read. Infinities and NaN are read as numbers here.
template <typename T>
std::optional<T> ExtractAny(std::string_view& cursor)
{
  size_t i = 0;
  while (i < cursor.size() && IsSpace(cursor[i])) ++i;
  // from_chars takes a minus but no plus, so the plus is skipped by hand. "+-5" is refused here,
  // as it would otherwise read as -5.
  if (i < cursor.size() && cursor[i] == '+') {
    ++i;
    if (i < cursor.size() && cursor[i] == '-') return std::nullopt;
  }
  T value{};
  const char* first = cursor.data() + i;
  const char* last = cursor.data() + cursor.size();
  std::from_chars_result r;
  if constexpr (std::is_floating_point_v<T>)
    r = std::from_chars(first, last, value, std::chars_format::general);
  else
    r = std::from_chars(first, last, value);
  // A number out of range, such as 1e999, also ends here. The cursor has not moved yet.
  if (r.ec != std::errc()) return std::nullopt;
  // The cursor stops at the first unread character, so repeated calls walk through a list: "3 -1
  // 24" gives 3, then -1, then 24.
  cursor.remove_prefix(size_t(r.ptr - cursor.data()));
  return value;
}

// As ExtractAny, but a non-finite double counts as unreadable: it would poison gains and positions.
template <typename T>
std::optional<T> Extract(std::string_view& cursor)
{
  const auto v = ExtractAny<T>(cursor);
  if constexpr (std::is_floating_point_v<T>) {
    // The cursor has already moved past the refused number, so callers must stop at the first
    // failure instead of reading on.
    if (v && !std::isfinite(*v)) return std::nullopt;
  }
  return v;
}

// atol: white space, a sign and the digits at the front; 0 when there are none, saturated to 32 bits.
int32_t ReadLeadingInt(std::string_view s)
{
  size_t i = 0;
  while (i < s.size() && IsSpace(s[i])) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  int64_t value = 0;
  // The cap at 2^32 keeps the next multiplication far from 64-bit overflow and still lies outside
  // the 32-bit range: "99999999999" stops at 4294967296 and is clamped to 2147483647 below.
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) value = std::min<int64_t>(value * 10 + (s[i] - '0'), 1LL << 32);
  value = negative ? -value : value;
  return int32_t(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// The number before the first '|' stored under the path after it; the stored value, or nothing for a line without
// '|' or with a number that is not finite (ignored rather than stored as a poisoned offset or trim).
double* ReadPathNumber(std::string_view value, std::map<std::string, double>& target)
{
  const size_t bar = value.find('|');
  if (value.empty() || bar == std::string_view::npos) return nullptr;
  std::string_view numberText = value.substr(0, bar);
  const auto number = ExtractAny<double>(numberText);
  if (number && !std::isfinite(*number)) return nullptr;
  // Only the first '|' separates, so the path may contain more of them. A path listed twice keeps
  // its last number.
  double& stored = target[std::string(value.substr(bar + 1))];
  // Text that is no number still creates an entry, with 0. The returned pointer lets the caller
  // limit the value in place.
  stored = number.value_or(0.0);
  return &stored;
}

void PutLine(std::string& out, std::string_view key, std::string_view value)
{
  out.append(key);
  out.push_back('=');
  out.append(value);
  out.push_back('\n');
}

std::string WithoutLineBreaks(std::string_view s)
{
  std::string out;
  for (char c : s)
    if (c != '\r' && c != '\n') out.push_back(c);
  return out;
}

}  // namespace

std::string FormatRoundTrip(double value) { return FormatGeneral(value, 17); }

double ClampOffsetSeconds(double seconds)
{
  // NaN needs its own test because std::clamp would pass it through; infinities end at the limits.
  return std::isnan(seconds) ? 0.0 : std::clamp(seconds, -kMaxOffsetSeconds, kMaxOffsetSeconds);
}

namespace {

// What a frequency becomes when written with the text's 10 digits and read back: taken in that form, a setting read
// from a text is written out exactly as it was read.
double AsWritten(double hz)
{
  // For example, 1234.567890123 becomes "1234.56789" and reads back as 1234.56789, which formats
  // to the same text again.
  const std::string text = FormatGeneral(hz, 10);
  double value = hz;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

}  // namespace

// Nine numbers in fixed order: mode, band, slope, frequency, five edges. The defaults give "0 -1
// 24 1000 60 200 500 2000 6000".
std::string FilterSettingsToText(const ListeningFilterSettings& s)
{
  std::string out = std::to_string(s.mode);
  for (int32_t v : {s.band, s.slope}) out.append(" ").append(std::to_string(v));
  out.append(" ").append(FormatGeneral(s.frequency, 10));
  for (double e : s.edges) out.append(" ").append(FormatGeneral(e, 10));
  return out;
}

// All nine numbers must be readable; otherwise the result is false and the target keeps its old
// values. Text after the ninth is ignored.
bool FilterSettingsFromText(std::string_view text, ListeningFilterSettings& target)
{
  std::string_view cursor = text;
  const auto mode = Extract<int32_t>(cursor);
  // Each read depends on the one before, so a single test of the frequency covers all four.
  const auto band = mode ? Extract<int32_t>(cursor) : std::nullopt;
  const auto slope = band ? Extract<int32_t>(cursor) : std::nullopt;
  auto frequency = slope ? Extract<double>(cursor) : std::nullopt;
  if (!frequency) return false;
  ListeningFilterSettings s;
  // Edges are frequencies too: kept within 20 Hz .. 20 kHz, and ascending as they will be written.
  for (double& e : s.edges) {
    const auto v = Extract<double>(cursor);
    if (!v) return false;
    e = AsWritten(std::clamp(*v, kMinFilterHz, kMaxFilterHz));
  }
  // Compared after clamping and rounding, since those can make edges equal: 5 and 10 both become
  // 20, and the text is refused.
  for (size_t i = 1; i < s.edges.size(); ++i)
    if (!(s.edges[i - 1] < s.edges[i])) return false;
  s.mode = std::clamp(*mode, 0, 3);
  s.band = std::clamp(*band, -1, 5);
  // Rounded up to the next offered slope, with 48 as the ceiling: 13 gives 24, 30 gives 36, 100
  // gives 48.
  s.slope = *slope <= 12 ? 12 : *slope <= 24 ? 24 : *slope <= 36 ? 36 : 48;
  s.frequency = AsWritten(std::clamp(*frequency, kMinFilterHz, kMaxFilterHz));
  target = s;
  return true;
}

std::string PresetState::Format(const PresetState& s)
{
  // A value holding a line break would split into lines of its own: paths are left out, names lose the breaks.
  auto single = [](std::string_view v) { return HasLineBreak(v) ? std::string_view() : v; };
  std::string out;
  out.append(kMagic).append(" 1\n");
  PutLine(out, "a", single(s.referencePath));
  PutLine(out, "folder", single(s.versionFolder));
  PutLine(out, "b", single(s.selectedVersion));
  for (const std::string& f : s.versionFiles)
    if (!f.empty() && !HasLineBreak(f)) PutLine(out, "file", f);
  // Number first, path last: the number never contains '|', so the first one found on reading is
  // the separator.
  for (const auto& [path, value] : s.offsets)
    if (!HasLineBreak(path) && std::isfinite(value)) PutLine(out, "offset", FormatRoundTrip(value) + '|' + path);
  for (const auto& [path, value] : s.fileTrims)
    if (!HasLineBreak(path) && std::isfinite(value)) PutLine(out, "filetrim", FormatRoundTrip(value) + '|' + path);
  for (const Bank& bank : s.banks) {
    // The bank line is written even when the name ends up empty, because the bankfile lines below
    // it attach to the latest bank read.
    PutLine(out, "bank", WithoutLineBreaks(bank.name));
    for (const std::string& f : bank.files)
      if (!f.empty() && !HasLineBreak(f)) PutLine(out, "bankfile", f);
  }
  // Written even for -1 and without banks, so a text from here reads back with hasBankInfo set.
  PutLine(out, "activebank", std::to_string(s.activeBank));
  std::string cues;
  for (double c : s.cues) {
    if (!cues.empty()) cues.push_back(' ');
    // A cue that is not finite becomes -1, the unset value, instead of being left out; the later
    // cues would otherwise move up a slot.
    cues.append(FormatRoundTrip(std::isfinite(c) ? c : -1.0));
  }
  PutLine(out, "cues", cues);
  const double trimA = std::isfinite(s.trimA) ? s.trimA : 0.0;
  const double trimB = std::isfinite(s.trimB) ? s.trimB : 0.0;
  PutLine(out, "trim", FormatRoundTrip(trimA) + ' ' + FormatRoundTrip(trimB));
  PutLine(out, "matching", s.matching ? "1" : "0");
  PutLine(out, "basis", s.basis == 1 ? "short-term" : s.basis == 2 ? "momentary" : "integrated");
  PutLine(out, "mode", s.referencing ? "referencing" : "revisions");
  if (s.hasFilter) PutLine(out, "filter", FilterSettingsToText(s.filter));
  return out;
}

bool PresetState::Parse(std::string_view text, PresetState& target)
{
  const size_t firstEnd = text.find('\n');
  const std::string_view first = text.substr(0, firstEnd);
  // Only the start of the first line is compared; the number after the magic is not examined.
  if (first.size() < kMagic.size() || first.substr(0, kMagic.size()) != kMagic) return false;

  // Starting from a default state means that keys absent from the text get their defaults, not the
  // target's former values.
  PresetState s;
  std::string_view rest = firstEnd == std::string_view::npos ? std::string_view() : text.substr(firstEnd + 1);
  while (!rest.empty()) {
    const size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    // Accepts texts with CR LF line ends; a path would otherwise keep the carriage return.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Split at the first '=', so "a=x=1.wav" yields the path "x=1.wav". Unknown keys fall through
    // the chain and are ignored.
    const size_t eq = line.find('=');
    if (line.empty() || eq == std::string_view::npos) continue;
    const std::string_view key = line.substr(0, eq);
    const std::string_view value = line.substr(eq + 1);
    if (key == "a") {
      s.referencePath = value;
    } else if (key == "folder") {
      s.versionFolder = value;
    } else if (key == "b") {
      s.selectedVersion = value;
    } else if (key == "file") {
      if (!value.empty()) s.versionFiles.emplace_back(value);
    } else if (key == "offset") {
      // Limited in the map itself: 7200 is stored as 3600.
      if (double* seconds = ReadPathNumber(value, s.offsets)) *seconds = ClampOffsetSeconds(*seconds);
    } else if (key == "filetrim") {
      ReadPathNumber(value, s.fileTrims);
    } else if (key == "bank") {
      s.banks.push_back({std::string(value), {}});
    } else if (key == "bankfile") {
      // Belongs to the most recent bank line; before the first bank there is no owner and the file
      // is dropped.
      if (!value.empty() && !s.banks.empty()) s.banks.back().files.emplace_back(value);
    } else if (key == "activebank") {
      s.activeBank = ReadLeadingInt(value);
      s.hasBankInfo = true;
    } else if (key == "cues") {
      std::string_view cursor = value;
      bool failed = false;
      // After the first unreadable cue the remaining ones are unset too: "1.5 x 3 4" gives 1.5,
      // -1, -1, -1.
      for (double& c : s.cues) {
        const auto v = failed ? std::nullopt : Extract<double>(cursor);
        failed = !v;
        c = v.value_or(-1.0);
      }
    } else if (key == "matching") {
      // Exactly "0" turns matching off; anything else, even an empty value, leaves it on.
      s.matching = value.size() != 1 || value[0] != '0';
    } else if (key == "basis") {
      s.basis = value == "short-term" ? 1 : value == "momentary" ? 2 : 0;
    } else if (key == "trim") {
      std::string_view cursor = value;
      const auto a = Extract<double>(cursor);
      const auto b = a ? Extract<double>(cursor) : std::nullopt;
      // Both trims or neither: a lone "1.5" gives 0 and 0.
      s.trimA = b ? *a : 0.0;
      s.trimB = b ? *b : 0.0;
    } else if (key == "mode") {
      s.referencing = value == "referencing";
    } else if (key == "filter") {
      // An unreadable filter line counts as no filter, and the rest of the preset still loads.
      s.hasFilter = FilterSettingsFromText(value, s.filter);
    }
  }
  // Checked only after the last line, because bank lines may follow the activebank line. With two
  // banks, index 2 becomes -1.
  if (s.activeBank < -1 || s.activeBank >= int64_t(s.banks.size())) s.activeBank = -1;
  target = std::move(s);
  return true;
}

}  // namespace kelvara
