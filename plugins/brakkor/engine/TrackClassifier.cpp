/*
 * Derives a drum class, mic position, tom number and trigger flag from a track's name. The name is
 * normalised to lower-case words first, then a chain of keyword tests picks the class, and later
 * steps fill in the position and number unless the first match already settled them. The result
 * feeds TargetGroupId, which maps it to a group, while FocusForClass maps the class alone.
 */
#include "TrackClassifier.h"

#include <algorithm>
#include <initializer_list>
#include <span>

#include "shared/Keywords.h"

namespace brakkor {

const char* DrumClassText(int32_t c)
{
  // The order must follow the DrumClass enum, with kRoom last, because the class is used as the
  // index.
  static const char* const texts[] = {"", "KICK", "SNARE", "TOM", "HI-HAT", "OVERHEADS", "ROOM"};
  return c >= 0 && c <= kRoom ? texts[c] : "";
}

const char* MicPositionText(int32_t p)
{
  static const char* const texts[] = {"", "TOP", "BOTTOM", "SIDE", "IN", "OUT", "SUB"};
  return p >= 0 && p <= kSub ? texts[p] : "";
}

namespace {
bool IsLower(unsigned char b) { return b >= 'a' && b <= 'z'; }
bool IsUpper(unsigned char b) { return b >= 'A' && b <= 'Z'; }
bool IsDigit(unsigned char b) { return b >= '0' && b <= '9'; }
bool IsLetter(unsigned char b) { return IsLower(b) || IsUpper(b); }
}  // namespace

// "SnareTop2" becomes "snare top 2". The first pass adds the word breaks while the upper case is
// still there to show them, and the second folds case and spells out umlauts. Breaks go between
// ASCII letters and digits, so a two-byte UTF-8 character is never split.
std::string NormalizeTrackName(std::string_view name)
{
  std::string broken;
  broken.reserve(name.size() * 2);
  for (size_t i = 0; i < name.size(); ++i) {
    const auto b = static_cast<unsigned char>(name[i]);
    if (i >= 1) {
      const auto a = static_cast<unsigned char>(name[i - 1]);
      if ((IsLower(a) && IsUpper(b)) || (IsDigit(a) && IsLetter(b)) || (IsLetter(a) && IsDigit(b))) broken += ' ';
    }
    broken += char(b);
  }
  std::string out;
  out.reserve(broken.size());
  for (size_t i = 0; i < broken.size(); ++i) {
    const auto b = static_cast<unsigned char>(broken[i]);
    const bool hasNext = i + 1 < broken.size();
    const auto n = hasNext ? static_cast<unsigned char>(broken[i + 1]) : 0;
    // 0xC3 leads the two-byte UTF-8 form of the umlauts and the sharp s. Other characters with
    // this lead byte fall through, and both their bytes become spaces.
    if (b == 0xC3 && hasNext) {
      const char* spelled = n == 0x84 || n == 0xA4 ? "ae" : n == 0x96 || n == 0xB6 ? "oe"
                            : n == 0x9C || n == 0xBC ? "ue" : n == 0x9F ? "ss" : nullptr;
      if (spelled) {
        out += spelled;
        ++i;
        continue;
      }
    }
    // A combining mark: a diaeresis after a letter spells its umlaut. A lone 0xCC at the end is only a space.
    if (b == 0xCC && hasNext) {
      if (n == 0x88 && !out.empty()) out += 'e';
      ++i;
      continue;
    }
    if (IsLetter(b) || IsDigit(b))
      out += char(IsUpper(b) ? b - 'A' + 'a' : b);
    else
      out += ' ';
  }
  return out;
}

// Runs of spaces yield no empty words, so callers may read word[0] of any result.
std::vector<std::string> SplitWords(std::string_view text)
{
  std::vector<std::string> words;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t end = std::min(text.find(' ', start), text.size());
    if (end > start) words.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

namespace {

using List = std::initializer_list<const char*>;

// Tests whole words, so "in" does not match inside "ring". It refers to the caller's vector, which
// must outlive it.
struct Words {
  const std::vector<std::string>& words;
  bool Any(List list) const
  {
    for (const std::string& w : words)
      for (const char* k : list)
        if (w == k) return true;
    return false;
  }
};

// For phrases such as "floor tom", which can't equal a single word. The name comes in with a space
// at each end, so that a keyword ending in a space, like "tom ", can also fit at the end of the
// name.
bool NameHas(const std::string& padded, List list)
{
  return kelvara::ContainsAnyKeyword(padded, std::span<const char* const>(list.begin(), list.size()));
}

}  // namespace

// The first matching test decides, so the order is part of the rules: "Snare Room" is a snare, not
// a room. A null or blank name returns the defaults.
TrackClassification ClassifyTrackName(const char* name, size_t length)
{
  TrackClassification r;
  if (!name) return r;
  const std::string normalized = NormalizeTrackName(std::string_view(name, length));
  std::string padded;
  padded.reserve(normalized.size() + 2);
  padded.append(1, ' ').append(normalized).append(1, ' ');
  const std::vector<std::string> words = SplitWords(padded);
  if (words.empty()) return r;
  const Words w{words};

  // What is still open after the class is chosen. Trigger leaves class and position as decided,
  // Position looks for a position word, and DigitsAndPosition looks for a "t" plus digit pair
  // first. It does not set the trigger flag.
  enum class Then { Trigger, Position, DigitsAndPosition };
  Then then = Then::Position;
  const auto decide = [&](int32_t drumClass, int32_t position, Then next) {
    r.drumClass = drumClass;
    r.micPosition = position;
    then = next;
  };

  // Abbreviations that carry the position in one word come first. "kickin" is settled here, while
  // "KickIn" arrives as "kick in" and gets its position further down. Bass is tested ahead of the
  // kick words so that a bass track isn't taken for a bass drum, and names with "bass drum" are
  // let through to the kick test.
  if (w.Any({"snt", "sntop", "sntp", "sdt", "snrt", "snaretop"}))
    decide(kSnare, kTop, Then::Trigger);
  else if (w.Any({"snb", "snbot", "snbt", "sdb", "snrb", "snarebottom", "snbtm"}))
    decide(kSnare, kBottom, Then::Trigger);
  else if (w.Any({"bdin", "kin", "kikin", "kickin"}))
    decide(kKick, kIn, Then::Trigger);
  else if (w.Any({"bdout", "kout", "kikout", "kickout"}))
    decide(kKick, kOut, Then::Trigger);
  else if (w.Any({"subkick", "kicksub", "subkik"}) || NameHas(padded, {"sub kick", "kick sub", "kik sub"}))
    decide(kKick, kSub, Then::Trigger);
  else if (w.Any({"kickbass", "bass", "bassdi", "basssynth", "synthbass"}) && !NameHas(padded, {"bass drum", "bassdrum"}))
    decide(kNoClass, kNoPosition, Then::DigitsAndPosition);
  else if (w.Any({"kick", "kik", "kck", "bd", "kd", "kicks", "bassdrum", "basstrommel"}) ||
           NameHas(padded, {"bass drum", "grosse trommel", "kick"}))
    decide(kKick, kNoPosition, Then::Position);
  else if (w.Any({"sn", "snr", "sd", "snare", "snares", "sna", "rim", "xstick", "sidestick"}) ||
           NameHas(padded, {"snare", "kleine trommel", "cross stick", "rimshot"}))
    decide(kSnare, kNoPosition, Then::Position);
  else if (w.Any({"hh", "hat", "hats", "hihat", "hihats", "hhat", "chh", "ohh"}) || NameHas(padded, {"hi hat", "hihat"}))
    decide(kHiHat, kNoPosition, Then::Position);
  else if (w.Any({"tom", "toms", "tt", "ft", "flt", "floor", "rt", "rack", "hitom", "midtom", "lotom", "lowtom",
                  "floortom", "racktom", "standtom", "haengetom", "bodentom", "ftom", "rtom", "htom", "mtom", "ltom",
                  "t1", "t2", "t3", "t4", "lt", "mt", "ht"}) ||
           NameHas(padded, {"floor tom", "rack tom", "hi tom", "mid tom", "low tom", "stand tom", "tom "}))
    decide(kTom, kNoPosition, Then::DigitsAndPosition);
  else if (w.Any({"oh", "ohs", "ohl", "ohr", "overhead", "overheads", "ovh", "ovhd", "overs", "cym", "cymbals",
                  "becken", "ride", "crash"}) ||
           NameHas(padded, {"overhead"}))
    decide(kOverheads, kNoPosition, Then::Position);
  else if (w.Any({"room", "rooms", "rm", "amb", "ambience", "raum", "trash", "crush", "smash"}) ||
           NameHas(padded, {"room", "ambien"}))
    decide(kRoom, kNoPosition, Then::Position);
  else
    decide(kNoClass, kNoPosition, Then::DigitsAndPosition);

  bool digitPair = false;
  if (then == Then::DigitsAndPosition) {
    for (size_t i = 0; i + 1 < words.size(); ++i) {
      // "T2" has been split into "t" and "2" by now. The pair makes the track tom 2, and digitPair
      // then keeps the "t" from being read as "top".
      if (words[i] == "t" && words[i + 1].size() == 1 && IsDigit(static_cast<unsigned char>(words[i + 1][0]))) {
        r.drumClass = kTom;
        r.number = words[i + 1][0] - '0';
        digitPair = true;
      }
    }
  }
  if (then != Then::Trigger && !digitPair) {
    // For toms, short or ambiguous words such as "b" and "low" don't mean the bottom mic, because
    // "Low Tom" names the drum. The clear words, such as "bottom", still do.
    if (w.Any({"top", "tp", "t", "up", "upper", "oben", "ob"}))
      r.micPosition = kTop;
    else if (r.drumClass != kTom && w.Any({"bottom", "bot", "btm", "bt", "b", "bo", "under", "unten", "unter", "low", "lower"}))
      r.micPosition = kBottom;
    else if (w.Any({"bottom", "bot", "btm", "unten", "under"}))
      r.micPosition = kBottom;
    else if (w.Any({"in", "inside", "innen", "port"}))
      r.micPosition = kIn;
    else if (w.Any({"out", "outside", "aussen", "front", "fr", "reso"}))
      r.micPosition = kOut;
    else if (w.Any({"sub", "nsub", "subk"}))
      r.micPosition = kSub;
    else if (w.Any({"side", "seite"}))
      r.micPosition = kSide;
  }
  // Independent of the class: a "Kick Trig" track is a kick and a trigger.
  r.trigger = w.Any({"trig", "trigger", "smp", "sample", "samples", "sampled", "replace", "slate", "midi"});

  if (r.drumClass == kTom && !digitPair) {
    // The first number of one or two digits counts, so a year such as 2024 is passed over. The
    // length limit also keeps std::stoi in range.
    int32_t k = 0;
    for (const std::string& word : words) {
      if (IsDigit(static_cast<unsigned char>(word[0])) && word.size() <= 2) {
        k = std::stoi(word);  // normalised words are all digits or all letters
        break;
      }
    }
    if (w.Any({"t1"}))
      r.number = 1;
    else if (w.Any({"t2"}))
      r.number = 2;
    else if (w.Any({"t3"}))
      r.number = 3;
    else if (w.Any({"t4"}))
      r.number = 4;
    else if (w.Any({"ft", "flt", "floor", "floortom", "standtom", "bodentom", "lotom", "lowtom", "lt", "ftom", "ltom",
                    "lo", "low"}) ||
             NameHas(padded, {"floor tom", "low tom", "stand tom"}))
      r.number = k < 2 ? 3 : k + 2;
    else if (w.Any({"midtom", "mt", "mtom", "mid"}) || NameHas(padded, {"mid tom"}))
      r.number = 2;
    else if (w.Any({"hitom", "ht", "htom", "hi", "high"}) || NameHas(padded, {"hi tom", "high tom"}))
      r.number = 1;
    else
      r.number = k > 0 ? k : 0;
  }
  return r;
}

int32_t TargetGroupId(const TrackClassification& c)
{
  if (c.trigger) return 0;
  switch (c.drumClass) {
    case kKick: return 1;
    case kSnare: return 2;
    // Toms 1 to 4 take groups 3 to 6 and higher numbers share group 6. A tom without a number
    // joins no group.
    case kTom: return c.number > 0 ? std::min(c.number + 2, 6) : 0;
    case kRoom: return 7;
    case kOverheads: return 8;
    default: return 0;
  }
}

int32_t FocusForClass(int32_t drumClass)
{
  switch (drumClass) {
    case kKick: return 1;
    case kSnare: return 2;
    case kTom: return 3;
    case kHiHat: return 4;
    default: return 0;
  }
}

}  // namespace brakkor
