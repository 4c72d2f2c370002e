/*
 * Guesses from track names what each track records, and from that builds groups, microphone roles
 * and left/right pairs. A name is first normalised to lower-case words, which are matched against
 * word and phrase lists in a fixed order, drums before other instruments unless a bass word rules
 * drums out. ClassifyTrackNames then compares the results of all tracks: matching keys share a
 * group, and names with opposite side markers and the same remaining words form a pair.
 */
#include "TrackClassifier.h"

#include <algorithm>
#include <numeric>

#include "shared/Keywords.h"

namespace zendrel {

namespace {

using List = std::vector<const char*>;

// Phrase lists are searched in the padded text, word lists are compared with whole words. Entries
// of both must be lower case with umlauts spelled out, since they meet normalised names.
const List kBassDrumPhrases{"bass drum", "bassdrum", "basstrommel", "grosse trommel"};
const List kBassWords{"bass", "bs", "bassdi", "basssynth", "synthbass", "subbass", "kontrabass", "upright", "ebass",
                      "bassamp", "bassgtr"};
const List kSnarePositionWords{"snt", "sntop", "sntp", "sdt", "snrt", "snaretop", "snb",
                               "snbot", "snbt", "sdb", "snrb", "snarebottom", "snbtm"};
const List kKickPositionWords{"bdin", "kin", "kikin", "kickin", "bdout", "kout", "kikout", "kickout", "subkick",
                              "kicksub", "subkik"};
const List kKickWords{"kick", "kik", "kck", "bd", "kd", "kicks"};
const List kKickPhrases{"kick"};
const List kSnareWords{"sn", "snr", "sd", "snare", "snares", "sna", "rim", "xstick", "sidestick"};
const List kSnarePhrases{"snare", "kleine trommel", "cross stick", "rimshot"};
const List kHiHatWords{"hh", "hat", "hats", "hihat", "hihats", "hhat", "chh", "ohh"};
const List kHiHatPhrases{"hi hat", "hihat"};
const List kTomWords{"tom", "toms", "tt", "ft", "flt", "floor", "rack", "hitom", "midtom", "lotom", "lowtom",
                     "floortom", "racktom", "standtom", "haengetom", "bodentom", "ftom", "rtom", "htom", "mtom",
                     "ltom"};
const List kTomPhrases{"floor tom", "rack tom", "hi tom", "mid tom", "low tom", "stand tom", "tom "};
const List kFloorSideWords{"ft", "flt", "floor", "floortom", "standtom", "bodentom", "lotom", "lowtom", "ftom",
                           "ltom", "lo", "low"};
const List kFloorSidePhrases{"floor tom", "low tom", "stand tom"};
const List kMidTomWords{"midtom", "mtom", "mid"};
const List kMidTomPhrases{"mid tom"};
const List kHighTomWords{"hitom", "htom", "hi", "high"};
const List kHighTomPhrases{"hi tom", "high tom"};
const List kOverheadWords{"oh", "ohs", "ohl", "ohr", "overhead", "overheads", "ovh", "ovhd", "overs", "cym",
                          "cymbals", "becken", "ride", "crash"};
const List kOverheadPhrases{"overhead"};
const List kRoomWords{"room", "rooms", "rm", "amb", "ambience", "raum", "trash", "crush", "smash"};
const List kRoomPhrases{"room", "ambien"};
const List kGuitarWords{"gtr", "gtrs", "guitar", "guitars", "git", "gitarre", "gitarren", "eg", "ag", "egtr", "agtr",
                        "acoustic", "akustik", "elec", "electric"};
const List kVocalsWords{"vox", "vocal", "vocals", "voc", "vcl", "vo", "gesang", "stimme", "voice", "sing", "singer"};
const List kKeysWords{"piano", "pno", "pn", "keys", "key", "rhodes", "wurli", "wurlitzer", "organ", "orgel",
                      "hammond", "leslie", "klavier", "fluegel", "flugel", "epiano", "ep", "clav", "synth", "synths"};
const List kStringsWords{"strings", "str", "violin", "vln", "viola", "vla", "cello", "vc", "geige", "streicher",
                         "harp", "harfe"};
const List kBrassWords{"sax", "saxophone", "tenor", "alto", "bari", "trumpet", "trp", "tpt", "trompete", "trombone",
                       "tbn", "posaune", "horn", "horns", "brass", "blaeser", "flute", "fl", "floete", "clarinet",
                       "klarinette"};
const List kPercWords{"perc", "percussion", "conga", "congas", "bongo", "bongos", "shaker", "tamb", "tambourine",
                      "tamburin", "cajon", "cowbell", "clap", "claps", "timbales", "djembe"};
// Words that tell how or where a source was recorded; JoinOtherWords drops them so they do not
// split a group. Letters and digits stand as separate entries, such as "sm" and "57", because
// normalising puts a space between them.
const List kPositionWords{"di", "dry", "direct", "direkt", "line", "clean", "amp", "amped", "cab", "box", "speaker",
                          "mic", "mik", "mikro", "in", "out", "inside", "outside", "top", "bottom", "bot", "btm",
                          "unten", "oben", "close", "far", "near", "nah", "fern", "front", "back", "rear", "sm", "57",
                          "421", "md", "e", "906", "u", "47", "67", "87", "c", "414", "km", "184", "ribbon", "dyn",
                          "dynamic", "cond", "condenser", "fet", "tube", "svt", "ampeg", "reamp", "re", "verstaerker",
                          "port", "reso", "sub", "up", "under", "t", "b", "dist", "room", "amb"};
// "ohl" and "ohr" carry the side and the source in one word; SplitSideAndStem puts the "oh" back.
const List kLeftMarkers{"l", "left", "links", "li", "ohl", "lt"};
const List kRightMarkers{"r", "right", "rechts", "re", "ohr", "rt"};

struct InstrumentEntry {
  TrackCategory category;
  const char* key;
  const char* label;
  int32_t order;
  const List* words;
};
// The order of rows matters, as the first row with a matching word decides: "bass guitar" becomes
// bass with the key "bass guitar".
const InstrumentEntry kInstruments[] = {
    {Bass, "bass", "BASS", 10, &kBassWords},          {Guitar, "guitar", "GUITAR", 11, &kGuitarWords},
    {Vocals, "vocals", "VOCALS", 13, &kVocalsWords},  {Keys, "keys", "KEYS", 12, &kKeysWords},
    {Strings, "strings", "STRINGS", 14, &kStringsWords}, {Brass, "brass", "BRASS", 15, &kBrassWords},
    {Perc, "perc", "PERC", 16, &kPercWords},
};

struct DrumEntry {
  const char* key;
  const char* label;
  int32_t order;
};
// The order numbers leave 3 to 6 for toms 1 to 4, with 3 shared by toms without a number; the
// other instruments start at 10.
DrumEntry DrumKeys(TrackCategory c)
{
  switch (c) {
  case Kick: return {"kick", "KICK", 1};
  case Snare: return {"snare", "SNARE", 2};
  case Toms: return {"toms", "TOMS", 3};
  case HiHat: return {"hihat", "HI-HAT", 9};
  case Overheads: return {"overheads", "OVERHEADS", 8};
  case Room: return {"room", "ROOM", 7};
  default: return {"", "", 0};
  }
}

bool InList(const std::string& word, const List& list)
{
  return std::any_of(list.begin(), list.end(), [&](const char* k) { return word == k; });
}

bool AnyWordIn(const std::vector<std::string>& words, const List& list)
{
  return std::any_of(words.begin(), words.end(), [&](const std::string& w) { return InList(w, list); });
}

// Expects the text with a space at both ends, so that a phrase such as "tom " also matches at the
// end of a name.
bool Contains(const std::string& padded, const List& phrases)
{
  return kelvara::ContainsAnyKeyword(padded, std::span<const char* const>(phrases.data(), phrases.size()));
}

// These tests cover ASCII alone and ignore the locale; bytes of multi-byte characters count as
// neither letter nor digit.
bool IsLower(unsigned char c) { return c >= 'a' && c <= 'z'; }
bool IsUpper(unsigned char c) { return c >= 'A' && c <= 'Z'; }
bool IsLetter(unsigned char c) { return IsLower(c) || IsUpper(c); }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

std::string Upper(std::string s)
{
  for (char& c : s)
    if (IsLower(static_cast<unsigned char>(c))) c = char(c - 'a' + 'A');
  return s;
}

}  // namespace

// Works in two passes: the first puts spaces at word boundaries while the case is still there to
// see, the second folds to lower-case ASCII. "KickIn2" becomes "kick in 2".
std::string NormalizeTrackName(const std::string& name)
{
  std::string split;
  split.reserve(name.size() * 2);
  for (size_t i = 0; i < name.size(); ++i) {
    const auto b = static_cast<unsigned char>(name[i]);
    if (i > 0) {
      const auto a = static_cast<unsigned char>(name[i - 1]);
      // A run of capitals is not split, so "OHL" stays one word and can match its list entry.
      if ((IsLower(a) && IsUpper(b)) || (IsDigit(a) && IsLetter(b)) || (IsLetter(a) && IsDigit(b))) split += ' ';
    }
    split += char(b);
  }

  std::string out;
  out.reserve(split.size() * 2);
  for (size_t i = 0; i < split.size(); ++i) {
    const auto b = static_cast<unsigned char>(split[i]);
    // A lead byte at the very end has no second byte: it folds like any other byte.
    const bool hasNext = i + 1 < split.size();
    const auto next = hasNext ? static_cast<unsigned char>(split[i + 1]) : 0;
    // The umlauts and sharp s are two-byte UTF-8 sequences starting with 0xC3, so "Flügel" becomes
    // "fluegel". Other letters with this lead byte fall through and end as two spaces, which
    // breaks the word there.
    if (b == 0xC3 && hasNext) {
      const char* folded = next == 0x84 || next == 0xA4   ? "ae"
                           : next == 0x96 || next == 0xB6 ? "oe"
                           : next == 0x9C || next == 0xBC ? "ue"
                           : next == 0x9F                 ? "ss"
                                                          : nullptr;
      if (folded) {
        out += folded;
        ++i;
        continue;
      }
    }
    // 0xCC starts a combining mark that follows its base letter. The diaeresis adds an "e", so a
    // decomposed "ü" also gives "ue"; other marks are dropped and the base letter stays.
    if (b == 0xCC && hasNext) {
      if (next == 0x88 && !out.empty()) out += 'e';
      ++i;
      continue;
    }
    if (IsUpper(b)) out += char(b - 'A' + 'a');
    else if (IsLower(b) || IsDigit(b)) out += char(b);
    else out += ' ';
  }
  return out;
}

// Runs of spaces give no empty words, which lets callers read the first character of a word
// without a check.
std::vector<std::string> SplitWords(const std::string& text)
{
  std::vector<std::string> words;
  std::string current;
  for (char c : text) {
    if (c == ' ') {
      if (!current.empty()) words.push_back(std::move(current));
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) words.push_back(std::move(current));
  return words;
}

bool IsPositionWord(const std::string& word) { return InList(word, kPositionWords); }

// Leaves what tells two sources apart: "bass di" and "bass amp" both come out empty and so share
// one key.
std::string JoinOtherWords(const std::vector<std::string>& words, const std::vector<const char*>& keywords)
{
  std::string out;
  for (const std::string& w : words) {
    if (IsPositionWord(w) || InList(w, keywords)) continue;
    if (!out.empty()) out += ' ';
    out += w;
  }
  return out;
}

// Tries drums first, then the instrument table, and last falls back on the name's own words. A
// name without letters or digits returns the default result.
TrackClassification ClassifyTrackName(const std::string& name)
{
  TrackClassification r;
  const std::string n = NormalizeTrackName(name);
  const std::string padded = " " + n + " ";
  const std::vector<std::string> words = SplitWords(padded);
  if (words.empty()) return r;

  // Tested before the bass words, as "bass drum" contains the word "bass" but is a kick.
  const bool bassDrum = Contains(padded, kBassDrumPhrases);
  TrackCategory c = None;
  bool instrumentOnly = false;
  // The first match wins, so "Kick Room" is a kick. A bass word skips the drum part altogether,
  // which keeps "Bass Room" with the bass.
  if (!bassDrum && AnyWordIn(words, kBassWords)) instrumentOnly = true;
  else if (AnyWordIn(words, kSnarePositionWords)) c = Snare;
  else if (AnyWordIn(words, kKickPositionWords)) c = Kick;
  else if (bassDrum) c = Kick;
  else if (AnyWordIn(words, kKickWords) || Contains(padded, kKickPhrases)) c = Kick;
  else if (AnyWordIn(words, kSnareWords) || Contains(padded, kSnarePhrases)) c = Snare;
  else if (AnyWordIn(words, kHiHatWords) || Contains(padded, kHiHatPhrases)) c = HiHat;
  else if (AnyWordIn(words, kTomWords) || Contains(padded, kTomPhrases)) c = Toms;
  else if (AnyWordIn(words, kOverheadWords) || Contains(padded, {"overhead"})) c = Overheads;
  else if (AnyWordIn(words, kRoomWords) || Contains(padded, kRoomPhrases)) c = Room;

  if (!instrumentOnly) {
    // "T1" arrives here as the words "t" and "1". The pair makes a tom of a name that no list
    // matched, but does not override another drum.
    int32_t tom = 0;
    if (words.size() >= 2)
      for (size_t i = 0; i + 1 < words.size() && (c == None || c == Toms); ++i)
        if (words[i] == "t" && words[i + 1].size() == 1 && IsDigit(static_cast<unsigned char>(words[i + 1][0]))) {
          c = Toms;
          tom = words[i + 1][0] - '0';
        }

    if (c == Toms && tom == 0) {
      int d = 0;
      // Takes the first word of at most two characters that starts with a digit, so "Tom 421 2"
      // skips the longer number and gives 2.
      for (const std::string& w : words)
        if (w.size() <= 2 && IsDigit(static_cast<unsigned char>(w[0]))) {
          d = 0;
          for (char ch : w)
            if (IsDigit(static_cast<unsigned char>(ch))) d = d * 10 + (ch - '0');
            else break;
          break;
        }
      // Floor toms are numbered after two rack toms: "Floor Tom" and "Floor Tom 1" give 3, "Floor
      // Tom 2" gives 4. Mid and high words fix the number at 2 and 1 whatever digit follows.
      if (AnyWordIn(words, kFloorSideWords) || Contains(padded, kFloorSidePhrases)) tom = d < 2 ? 3 : d + 2;
      else if (AnyWordIn(words, kMidTomWords) || Contains(padded, kMidTomPhrases)) tom = 2;
      else if (AnyWordIn(words, kHighTomWords) || Contains(padded, kHighTomPhrases)) tom = 1;
      else if (d > 0) tom = d;
    }

    if (c != None) {
      r.category = c;
      const DrumEntry e = DrumKeys(c);
      r.key = e.key;
      r.label = e.label;
      r.order = e.order;
      if (c == Toms && tom > 0) {
        // Higher numbers share tom 4, which keeps the order at 6 or below, ahead of the room's 7.
        r.tomNumber = std::min(tom, 4);
        r.key = "tom" + std::to_string(r.tomNumber);
        r.label = "TOM " + std::to_string(r.tomNumber);
        r.order = r.tomNumber + 2;
      }
      return r;
    }
  }

  for (const InstrumentEntry& e : kInstruments) {
    if (!AnyWordIn(words, *e.words)) continue;
    r.category = e.category;
    r.order = e.order;
    r.key = e.key;
    r.label = e.label;
    // The remaining words become part of the key: "Lead Vox" gets "vocals lead" and so does not
    // share a group with plain "Vox".
    const std::string suffix = JoinOtherWords(words, *e.words);
    if (!suffix.empty()) {
      r.key.append(1, ' ').append(suffix);
      r.label.append(1, ' ').append(Upper(suffix));
    }
    return r;
  }

  r.key = JoinOtherWords(words, {});
  // A name made up of position words alone, such as "Amp", would otherwise have an empty key.
  if (r.key.empty()) r.key = n;
  r.label = Upper(r.key);
  return r;
}

// Removes the side markers and joins the rest: "Gtr L" gives side 1 and "gtr", "Gtr R" side 2 and
// the same stem. With several markers the last one sets the side.
SideAndStem SplitSideAndStem(const std::string& name)
{
  SideAndStem r;
  auto append = [&](const std::string& w) {
    if (!r.stem.empty()) r.stem += ' ';
    r.stem += w;
  };
  for (const std::string& w : SplitWords(NormalizeTrackName(name))) {
    if (InList(w, kLeftMarkers)) {
      r.side = 1;
      if (w == "ohl") append("oh");
    } else if (InList(w, kRightMarkers)) {
      r.side = 2;
      if (w == "ohr") append("oh");
    } else {
      append(w);
    }
  }
  return r;
}

// Classifies each name alone, then groups and pairs the tracks by comparing them with each other.
// The per-track arrays of the result are indexed like names.
TrackGrouping ClassifyTrackNames(const std::vector<std::string>& names)
{
  const size_t n = names.size();
  std::vector<TrackClassification> c(n);
  for (size_t i = 0; i < n; ++i) c[i] = ClassifyTrackName(names[i]);

  // An uncategorised track whose key no other uncategorised track shares goes into the common
  // "other" group. Two takes of the same unknown name keep a group of their own.
  std::vector<bool> lone(n, false);
  for (size_t i = 0; i < n; ++i) {
    if (c[i].category != None) continue;
    bool shared = false;
    for (size_t j = 0; j < n && !shared; ++j) shared = j != i && c[j].category == None && c[j].key == c[i].key;
    lone[i] = !shared;
  }
  for (size_t i = 0; i < n; ++i)
    if (lone[i]) {
      c[i].key = "other";
      c[i].label = "OTHER";
    }

  // The tom number is at most 4, so it sorts toms within their category without reaching the next
  // one. The stable sort keeps the track order among equals.
  auto rank = [&](size_t i) { return c[i].key == "other" ? 1000 : 10 * int(c[i].category) + c[i].tomNumber; };
  std::vector<size_t> order(n);
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return rank(a) < rank(b); });

  TrackGrouping g;
  g.groupOfTrack.assign(n, 0);
  g.pairOfTrack.assign(n, 0);
  g.micRole.assign(n, 0);
  g.drumPart.assign(n, 0);
  for (size_t i : order) {
    auto it = std::find_if(g.groups.begin(), g.groups.end(), [&](const NameGroup& x) { return x.key == c[i].key; });
    if (it == g.groups.end()) {
      NameGroup ng;
      ng.key = c[i].key;
      ng.label = c[i].label;
      ng.order = c[i].key == "other" ? 0 : c[i].order;
      ng.notOther = c[i].key != "other";
      g.groups.push_back(std::move(ng));
      // Adding a group may move the vector's storage, so the iterator is taken anew.
      it = g.groups.end() - 1;
    }
    it->members.push_back(int32_t(i));
    // The index stays valid because groups are appended and not reordered afterwards.
    g.groupOfTrack[i] = int32_t(it - g.groups.begin());
  }
  for (NameGroup& ng : g.groups) std::sort(ng.members.begin(), ng.members.end());

  for (size_t i = 0; i < n; ++i) {
    switch (c[i].category) {
    case Kick: g.micRole[i] = 1; g.drumPart[i] = 1; break;
    case Snare: g.micRole[i] = 1; g.drumPart[i] = 2; break;
    case HiHat: g.micRole[i] = 1; g.drumPart[i] = 3; break;
    case Toms:
      g.micRole[i] = 1;
      // Toms with the same number share a part, 11 to 14. A tom without one gets a part of its own
      // from its track index, so two unnumbered toms are not taken for the same drum.
      g.drumPart[i] = c[i].tomNumber > 0 ? 10 + c[i].tomNumber : 100 + int32_t(i);
      break;
    case Perc: g.micRole[i] = 1; break;
    case Overheads: g.micRole[i] = 2; break;
    case Room: g.micRole[i] = 3; break;
    default: break;
    }
  }

  std::vector<SideAndStem> sides(n);
  for (size_t i = 0; i < n; ++i) sides[i] = SplitSideAndStem(names[i]);
  // Pair numbers start at 1, since 0 means unpaired.
  int32_t e = 1;
  for (size_t i = 0; i < n; ++i) {
    // A track named just "L" has no stem to compare and stays unpaired.
    if (g.pairOfTrack[i] != 0 || sides[i].side == 0 || sides[i].stem.empty()) continue;
    for (size_t j = i + 1; j < n; ++j) {
      if (g.pairOfTrack[j] != 0 || sides[j].side == 0 || sides[j].side == sides[i].side) continue;
      if (sides[j].stem != sides[i].stem) continue;
      // Each track joins at most one pair, with the first later match: "Gtr L", "Gtr R", "Gtr L"
      // give 1, 1, 0.
      g.pairOfTrack[i] = g.pairOfTrack[j] = e++;
      break;
    }
  }
  return g;
}

}  // namespace zendrel
