/*
 * Guesses from a track's name which source it is, and which tracks are microphones of the same
 * sound. A name is first normalized, which separates run-together words and folds case and
 * umlauts, and is then cut into words. ClassifyTrackName takes the first matching entry of an
 * ordered keyword table and refines vocals, bass, kick and snare with further word lists.
 * GroupSimilarTrackNames combines given source numbers with the name stems from ParseTrackName.
 * The shared data is constant: the word lists, and the keyword table built on first use.
 */
#include "TrackNames.h"

#include <algorithm>
#include <initializer_list>

#include "Tables.h"

namespace levora {

namespace {

using List = std::vector<std::string>;

// These tests cover ASCII only and do not depend on the locale. They take unsigned char so that
// UTF-8 bytes from 0x80 up do not turn negative.
bool IsLower(unsigned char c) { return c >= 'a' && c <= 'z'; }
bool IsUpper(unsigned char c) { return c >= 'A' && c <= 'Z'; }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool IsLetter(unsigned char c) { return IsLower(c) || IsUpper(c); }
// Bytes from 0x80 up count as part of a word, so a character of several UTF-8 bytes does not split
// it.
bool IsWordByte(unsigned char c) { return IsLetter(c) || IsDigit(c) || c >= 0x80; }

// Compares whole words exactly. The lists must therefore be in the form NormalizeTrackName
// produces: lower case, with ae, oe, ue and ss.
bool Contains(const List& list, const std::string& w) { return std::find(list.begin(), list.end(), w) != list.end(); }

// Tried only on names that came out as Lead Vocal or matched nothing, so a doubled guitar stays a
// guitar.
const List kDoubleWords = {"dbl", "dbls", "double", "doubles", "dt", "dub", "doppel", "dopplung", "doppelung",
                           "gedoppelt", "zweitspur", "triple", "tpl", "quad"};
// This list and the next one separate DI from amp, and only after a name has been recognised as
// bass. That is why words as general as "line" or "box" can stand here.
const List kDiWords = {"di", "dry", "direct", "line", "clean", "trocken", "direkt", "sansamp", "d.i"};
const List kAmpWords = {"amp", "amped", "cab", "mic", "mik", "mikro", "svt", "ampeg", "box", "speaker", "verstaerker",
                        "amp1", "amp2"};
// Single letters such as "i" and "o" are acceptable because these lists are consulted only for a
// kick. Words like "bdin" name drum and position at once, so they also appear among the Kick
// keywords.
const List kKickInWords = {"in", "i", "inside", "innen", "inner", "int", "bdin", "kin", "kickin", "beta91", "b91", "91"};
const List kKickOutWords = {"out", "o", "outside", "aussen", "outer", "ext", "bdout", "kout", "kickout", "front",
                            "reso", "fet", "d112", "112"};
// Consulted only for a snare. Short forms such as "snt" are Snare keywords as well, so "SNT" first
// gives 3 and then 41.
const List kSnareTopWords = {"top", "t", "tp", "up", "upper", "oben", "snt", "sdt", "sntop", "sntp", "snaretop"};
const List kSnareBottomWords = {"bottom", "b", "bot", "btm", "bt", "bttm", "down", "under", "lower", "unten", "snb",
                                "sdb", "snbot", "snbt", "snarebottom", "snarebot"};
// Words that tell how a sound was picked up rather than what it is. ParseTrackName removes them,
// so adding a word here lets more track names share a stem.
const List kMicWords = {"di", "d.i", "dry", "direct", "direkt", "line", "clean", "amp", "amped", "cab", "box",
                        "speaker", "mic", "mik", "mikro", "in", "out", "inside", "outside", "top", "bottom", "bot",
                        "btm", "unten", "oben", "close", "far", "near", "nah", "fern", "front", "back", "rear", "sm57",
                        "57", "md421", "421", "e906", "u47", "u67", "u87", "c414", "414", "km184", "ribbon", "dyn",
                        "dynamic", "cond", "condenser", "fet", "tube", "svt", "ampeg", "reamp", "re-amp",
                        "verstaerker"};
// A narrower choice than kMicWords, used only by NameMarksCloseMic: "top" is in it, "bottom" is
// not.
const List kCloseMicWords = {"di", "d.i", "direct", "direkt", "line", "in", "top", "oben", "close", "near", "nah",
                             "inside"};

// Needs the exact spelling used in kSourceTable; any difference gives -1.
int SourceIndex(const std::string& name)
{
  for (int i = 0; i < kNumSources; ++i)
    if (name == kSourceTable[i].name) return i;
  return -1;
}

// The order of the entries is part of the logic, because the first match wins. Narrow meanings
// stand before wide ones: "background vocal bus" before "vocal bus" before "vocal", and "bass
// drum" under Kick before "bass" under Bass Sum. A source may have several entries, as Brass does:
// an early one for "bass trombone", which Bass Sum would otherwise take, and a later one for its
// general words.
std::vector<SourceKeywords> BuildKeywords()
{
  // The entries below list phrases first and words second, while the struct is filled with words
  // before phrases. Phrases match anywhere in the name, words only as a whole, so short forms like
  // "sd" belong in the second list.
  auto e = [](const char* source, List phrases, List words) { return SourceKeywords{source, words, phrases}; };
  return {
      e("Background Vocal Bus",
        {"bv bus", "bvs bus", "bgv bus", "bgvs bus", "backing bus", "backings bus", "backing vocal bus",
         "backing vocals bus", "background vocal bus", "background vocals bus", "bv grp", "bv group", "bgv grp",
         "bgv group", "backing group", "chor bus", "chor gruppe", "choir bus", "backvox bus", "bv summe",
         "chor summe"},
        {}),
      e("Acoustic Guitar Bus",
        {"acoustic bus", "acoustics bus", "acoustic guitar bus", "acoustic guitars bus", "acoustic grp",
         "acoustic group", "ag bus", "ags bus", "agtr bus", "a-gtr bus", "a gtr bus", "ac gtr bus", "akustik bus",
         "akustikgitarren bus", "akustikgitarre bus", "akustik gitarren bus", "akustik gruppe",
         "akustikgitarren gruppe", "westerngitarren bus"},
        {}),
      e("Guitar Bus",
        {"guitar bus", "guitars bus", "gtr bus", "gtrs bus", "guitar grp", "guitars grp", "gtr grp", "gtrs grp",
         "guitar group", "guitars group", "gtr group", "gitarren bus", "gitarre bus", "git bus", "gitarren gruppe",
         "gitarren summe", "all guitars", "gtr mix", "gtrs mix", "guitar mix", "guitars mix", "gtr sub",
         "guitar sub", "alle gitarren"},
        {}),
      e("Keys Bus",
        {"keys bus", "key bus", "keys grp", "keys group", "keyboard bus", "keyboards bus", "keys summe", "tasten bus",
         "all keys"},
        {}),
      e("Brass Bus",
        {"brass bus", "horn bus", "horns bus", "blaeser bus", "blaeser gruppe", "blaeser summe", "brass grp",
         "brass group", "horns grp", "horns group", "horn section"},
        {}),
      e("Drum Bus",
        {"drum bus", "drums bus", "drumbus", "drum grp", "drums grp", "drum group", "drums group", "drumgroup",
         "drum sum", "drums sum", "drumsumme", "schlagzeug bus", "schlagzeug gruppe", "schlagzeug summe", "tr-808",
         "tr 808", "tr808", "tr-909", "tr 909", "drum sub", "drums sub", "drum submix", "drums submix", "drum mix",
         "drums mix", "dr bus", "drm bus", "drms bus", "kit bus", "all drums"},
        {}),
      e("Vocal Bus",
        {"vocal bus", "vocals bus", "vox bus", "vocbus", "voxbus", "vocal grp", "vocals grp", "vocal group",
         "vocals group", "vox grp", "vox group", "vox sum", "vocal sum", "vocals sum", "gesang bus", "gesang gruppe",
         "gesang summe", "gesangssumme", "voc bus", "voc grp", "vox sub", "vocal sub", "vocals sub", "vocal mix",
         "vocals mix", "vox mix", "all vocals", "all vox"},
        {}),
      e("Instrument Bus",
        {"music bus", "inst bus", "instrument bus", "instr bus", "band bus", "musicbus", "music sum", "band summe",
         "musik summe"},
        {"playback", "instrumental", "instr", "instruments"}),
      e("Master Bus",
        {"master", "mixbus", "mix bus", "stereo out", "main out", "stereo bus", "sum bus", "summenbus", "summen bus",
         "sumbus", "printbus", "print bus", "2 bus", "2-bus", "two bus", "stereo output", "stereo summe", "main mix",
         "final mix", "full mix", "stereo mix", "mix out", "master out", "main bus", "summen kanal", "summenkanal"},
        {"master", "2bus", "mainout", "summe", "mains", "stereosumme", "gesamtsumme", "summenbus", "sumbus",
         "printbus", "stereoout", "mainmix", "mixbuss", "masterbus", "mastersumme"}),
      e("Reverb / Delay Return", {"reverb", "delay", "plate", "room verb", "return", "tape echo", "federhall"},
        {"verb", "rev", "rvb", "rvrb", "dly", "hall", "echo", "ret", "rtn", "aux", "send", "slapback", "chamber",
         "spring", "effekt", "effekte"}),
      e("Brass",
        {"harmonica", "mundharmonika", "blues harp", "bassoon", "fagott", "bass trombone", "bassposaune",
         "bass clarinet", "bassklarinette", "bass sax", "baritone sax", "bari sax"},
        {}),
      e("Piano / Keys", {"harmonium", "harpsichord", "cembalo"}, {}),
      e("Strings", {"harfe"}, {"harp"}),
      e("Guitar Solo",
        {"guitar solo", "gtr solo", "git solo", "gitarren solo", "gitarre solo", "gitarrensolo", "guitarsolo",
         "solo guitar", "solo gtr", "solo git", "solo gitarre", "solo e-gitarre"},
        {"gtrsolo", "gitsolo", "gitarrensolo", "guitarsolo"}),
      e("Electric Guitar", {"ac30", "ac15", "vox ac", "marshall"}, {}),
      e("Acoustic Guitar", {"12 string", "12-string", "westerngit"}, {}),
      e("Kick", {"kick", "bass drum", "bassdrum", "basstrommel", "grosse trommel"},
        {"kick", "kik", "bd", "kck", "kd", "bdin", "bdout"}),
      e("Snare", {"snare", "rimshot", "kleine trommel", "cross stick", "crossstick"},
        {"sn", "snr", "sd", "snare", "snt", "snb", "sdt", "sdb", "sntop", "snbot", "sntp", "snbt", "rim", "xstick",
         "sidestick"}),
      e("Toms", {"floor tom", "rack tom", "hi tom", "mid tom", "low tom", "stand tom"},
        {"tom", "toms", "tt", "ft", "floor", "flt", "rt", "hitom", "midtom", "lotom", "lowtom", "floortom",
         "racktom", "standtom", "haengetom", "bodentom", "rack", "racks", "lt", "mt", "lft"}),
      e("Hi-Hat", {"hihat", "hi-hat", "hi hat"}, {"hh", "hat", "hihat", "hats", "hhat", "hihats", "chh", "ohh"}),
      e("Overheads", {"overhead", "o/h", "becken"},
        {"oh", "ohs", "ohl", "ohr", "overhead", "overheads", "cymbals", "cymbal", "cym", "ride", "crash", "becken",
         "ovh", "ovhd", "overs", "china", "splash", "spl"}),
      e("Claps", {"clap", "klatsch", "fingerschnip", "fingersnap"},
        {"clap", "claps", "clp", "handclap", "handclaps", "snap", "snaps", "snips", "fingersnap", "schnipser"}),
      e("Low Percussion", {"conga", "bongo", "djembe", "cajon", "frame drum", "rahmentrommel"},
        {"conga", "congas", "bongo", "bongos", "djembe", "cajon", "timbales", "surdo", "taiko", "tabla", "darbuka",
         "doumbek", "udu", "bodhran", "pauke", "pauken", "timpani"}),
      e("Percussion", {"percussion", "perkussion", "schlagwerk", "shaker", "tambourine", "klanghoelz"},
        {"perc", "percs", "prc", "shaker", "tamb", "tambo", "tamburin", "schellenkranz", "cowbell", "maracas",
         "rassel", "guiro", "claves", "woodblock", "triangle", "triangel", "cabasa", "agogo", "chimes", "bells",
         "kuhglocke", "vibraslap", "glockenspiel", "vibes", "vibraphone", "marimba", "xylophon", "xylophone"}),
      e("Synth Lead", {"synth lead", "lead synth", "synthlead"}, {}),
      e("Background Vocal",
        {"backing", "background", "harmon", "choir", "chor ", "backvox", "back vox", "back vocal", "backvocal",
         "back-up", "bk vox", "gang vox", "gang vocal", "group vox", "zweitstimm", "2. stimme", "2.stimme",
         "chorstimm", "begleitstimm", "nebenstimm", "harmoniestimm", "oberstimm", "unterstimm", "bass vox",
         "bass voc"},
        {"bv", "bvs", "bgv", "bgvs", "bkg", "bck", "bkv", "bvox", "bgvox", "choir", "chor", "choere", "backing",
         "backings", "backs", "harmony", "harm", "ooh", "aah", "oohs", "aahs", "ahs", "oos", "bg", "bgs", "backup",
         "bkvox", "bkvx", "gang", "shouts", "crowd", "terz", "terzen"}),
      e("Lead Vocal", {"vocal", "vox", "gesang", "stimme"},
        {"vox", "vocal", "vocals", "voc", "vocs", "vo", "vx", "lv", "lvox", "gesang", "stimme", "sing", "singer",
         "saenger", "saengerin", "voice", "vce", "rap", "rapper", "mc", "spoken", "sprecher", "adlib", "adlibs"}),
      e("Bass Sum", {"bass"}, {"bass", "bs", "808", "basse"}),
      e("Acoustic Guitar",
        {"acoustic", "akust", "acc gtr", "ac gtr", "a-gtr", "a gtr", "a-git", "a git", "a-gitarre", "konzertgit",
         "nylon", "steel string", "ukulele", "mandolin"},
        {"ag", "ac", "acgtr", "agtr", "agit", "akustik", "western", "ukulele", "uke", "mandolin", "mandoline",
         "banjo", "dobro", "resonator", "klampfe"}),
      e("Electric Guitar", {"guitar", "gitarre", "gtr"},
        {"gtr", "gtrs", "eg", "egtr", "egit", "guitar", "guitars", "git", "gits", "gitarre", "gitarren", "riff",
         "guit", "gtar", "gt", "rhythm", "rhy"}),
      e("Piano / Keys",
        {"piano", "keys", "keyboard", "rhodes", "wurlitzer", "organ", "orgel", "klavier", "hammond", "clavinet",
         "mellotron", "akkordeon", "accordion"},
        {"pno", "pn", "keys", "key", "kbd", "kbds", "keyboard", "keyboards", "rhodes", "wurli", "organ", "org",
         "orgel", "klavier", "fluegel", "ep", "b3", "hammond", "leslie", "clav", "clavinet", "mellotron", "celesta",
         "akkordeon", "accordion"}),
      e("Synth Pad", {"pad", "flaeche", "synth string", "string machine", "solina"},
        {"pad", "pads", "atmo", "texture", "flaeche", "flaechen", "drone", "swell", "wash", "klangteppich"}),
      e("Synth Lead", {"synth", "arp"},
        {"synth", "syn", "arp", "pluck", "saw", "vocoder", "talkbox", "seq", "sequenz", "stab", "stabs",
         "retrologue", "serum", "sylenth", "massive", "vital", "diva", "juno", "prophet", "moog"}),
      e("Strings", {"string", "violin", "cello", "streicher", "bratsche", "geige", "pizzicato", "orchest"},
        {"str", "strings", "vln", "violin", "viola", "vla", "cello", "vc", "streicher", "geige", "geigen", "celli",
         "vl", "vn", "vlns", "vcs", "vlc", "cb", "strgs", "stgs", "pizz", "pizzicato", "quartett", "orchester",
         "orch"}),
      e("Brass",
        {"brass", "trumpet", "trombone", "horn", "sax", "blaeser", "trompete", "posaune", "hoerner", "floete",
         "klarinett", "woodwind"},
        {"brass", "tpt", "trp", "trumpet", "tbn", "trombone", "horn", "horns", "sax", "tuba", "blaeser", "tp", "tpts",
         "trpt", "trb", "trbn", "bone", "bones", "hn", "hrn", "flute", "floete", "querfloete", "clarinet",
         "klarinette", "oboe", "woodwind", "woodwinds"}),
      e("Room Mics",
        {"room", "raummikro", "ambien", "trash mic", "kit fet", "kit mic", "drum atmo", "drums atmo"},
        {"room", "rooms", "rm", "amb", "ambi", "ambience", "ambient", "raum", "trash", "crush", "smash"}),
      e("Drum Bus", {"groove agent", "superior drummer", "addictive drum", "drum machine"},
        {"drums", "drum", "schlagzeug", "drumkit", "kit", "drm", "drms", "drumset", "bfd", "ezdrummer", "909"}),
  };
}

// The first word found in one of two lists decides; the first list wins for a word in both.
int FirstOf(const List& words, const List& a, int ra, const List& b, int rb, int fallback)
{
  // The outer loop runs over the name, so the earliest word decides and not the order of the
  // lists: for a kick, "out in" gives the result for "out".
  for (const std::string& w : words) {
    if (Contains(a, w)) return ra;
    if (Contains(b, w)) return rb;
  }
  return fallback;
}

}  // namespace

const std::vector<SourceKeywords>& TrackNameKeywords()
{
  // Built at the first call; the language makes this initialization happen once even with several
  // threads. The reference stays valid until the process ends.
  static const std::vector<SourceKeywords> table = BuildKeywords();
  return table;
}

// Works in two passes. The first inserts blanks at word breaks, which it recognises by upper and
// lower case, so it has to run before the second pass folds the case away.
std::string NormalizeTrackName(const std::string& s)
{
  std::string t;
  t.reserve(s.size() + 8);
  for (size_t i = 0; i < s.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (i >= 1) {
      const unsigned char p = static_cast<unsigned char>(s[i - 1]);
      // "BassDI" becomes "Bass DI".
      const bool caseBreak = IsLower(p) && IsUpper(c);
      // "2Bus" becomes "2 Bus". A letter followed by a digit is not split, so model names such as
      // "D112" stay whole.
      const bool digitBreak = IsDigit(p) && IsLetter(c);
      // Separates capitals from a capitalised word after them: in "DIBass" the break falls before
      // the B, which has two capitals in front and a small letter behind. Two capitals are
      // required so that "EGtr" stays together and matches the keyword "egtr".
      const bool acronymBreak = IsUpper(c) && IsUpper(p) && i >= 2 &&
                                IsUpper(static_cast<unsigned char>(s[i - 2])) && i + 1 < s.size() &&
                                IsLower(static_cast<unsigned char>(s[i + 1]));
      if (caseBreak || digitBreak || acronymBreak) t += ' ';
    }
    t += char(c);
  }
  std::string out;
  out.reserve(t.size() + 8);
  for (size_t i = 0; i < t.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(t[i]);
    // 0xC3 leads the two-byte UTF-8 characters from U+00C0 to U+00FF, which include the accented
    // Latin letters and the German umlauts.
    if (c == 0xC3 && i + 1 < t.size()) {
      const unsigned char d = static_cast<unsigned char>(t[i + 1]);
      // A small letter's second byte lies 0x20 above the capital's. For a small a-umlaut 0xA4
      // becomes 0x84, which maps to "ae".
      const unsigned char l = d >= 0xA0 ? d - 0x20 : d;  // upper and lower case share a mapping
      const char* m = nullptr;
      if (l >= 0x80 && l <= 0x82) m = "a";
      else if (l == 0x84) m = "ae";
      else if (l == 0x87) m = "c";
      else if (l >= 0x88 && l <= 0x8A) m = "e";
      else if (l >= 0x8C && l <= 0x8E) m = "i";
      else if (l == 0x91) m = "n";
      else if (l >= 0x92 && l <= 0x94) m = "o";
      else if (l == 0x96) m = "oe";
      else if (l >= 0x99 && l <= 0x9B) m = "u";
      else if (l == 0x9C) m = "ue";
      // Tests d and not l, because y with diaeresis (0xBF) also folds to 0x9F and must not become
      // "ss".
      if (d == 0x9F) m = "ss";
      if (m) {
        out += m;
      } else {
        // Characters without a mapping keep both bytes, so the text remains valid UTF-8. Their
        // case is not folded.
        out += char(c);
        out += char(d);
      }
      // The second byte has been used, so the loop must not see it again.
      ++i;
    } else if (c == 0xCC && i + 1 < t.size()) {
      const unsigned char d = static_cast<unsigned char>(t[i + 1]);
      // 0xCC leads combining marks, which follow their base letter in decomposed text. 0x88 is the
      // diaeresis, so "u" plus the mark gives "ue", like the single character. Other marks with
      // this lead byte are dropped, leaving the plain letter. The base letter is already lower
      // case in out, so three comparisons are enough.
      if (d == 0x88 && !out.empty() && (out.back() == 'a' || out.back() == 'o' || out.back() == 'u')) out += 'e';
      ++i;
    } else {
      out += IsUpper(c) ? char(c - 'A' + 'a') : char(c);
    }
  }
  return out;
}

// Returns the words in the order of the name, followed by the variants without trailing digits:
// "tom1 mic" gives "tom1", "mic", "tom". Because the variants come last, the first element is
// still the first word of the name, and FirstOf tries the written words first.
std::vector<std::string> SplitWords(const std::string& t)
{
  std::vector<std::string> words;
  std::string cur;
  for (unsigned char c : t) {
    if (IsWordByte(c)) {
      cur += char(c);
    } else if (!cur.empty()) {
      words.push_back(cur);
      cur.clear();
    }
  }
  if (!cur.empty()) words.push_back(cur);
  // Fixed before the loop, since the loop appends to the same vector and must not visit its own
  // additions.
  const size_t n = words.size();
  for (size_t i = 0; i < n; ++i) {
    // A copy, because push_back may move the vector's elements.
    std::string w = words[i];
    while (!w.empty() && IsDigit(static_cast<unsigned char>(w.back()))) w.pop_back();
    // A word of digits alone, such as "808", shrinks to nothing and adds no variant.
    if (!w.empty() && w != words[i]) words.push_back(w);
  }
  return words;
}

// Returns a row of kSourceTable, or -1 when the name has no words or nothing matches. "SnareTop 2"
// becomes "snare top 2", the Snare entry gives 3, and the word "top" turns that into 41.
int32_t ClassifyTrackName(const std::string& name)
{
  const std::string norm = NormalizeTrackName(name);
  const List words = SplitWords(norm);
  if (words.empty()) return -1;
  const std::string& first = words.front();
  // Accepts "fx" alone or followed by digits, and only as the first word: "FX 1" and "FX12" are
  // effect returns here, while "Guitar FX" goes on to the keyword table.
  if (first.size() >= 2 && first.compare(0, 2, "fx") == 0 &&
      std::all_of(first.begin() + 2, first.end(), [](char c) { return IsDigit(static_cast<unsigned char>(c)); }))
    return 20;

  // A second form of the name in which each run of separators is one blank, so "Drum_Bus" also
  // contains the phrase "drum bus". Leading separators are dropped.
  std::string spaced;
  bool inSeparator = false;
  for (unsigned char c : norm) {
    if (IsWordByte(c)) {
      if (inSeparator && !spaced.empty()) spaced += ' ';
      inSeparator = false;
      spaced += char(c);
    } else {
      inSeparator = true;
    }
  }
  // Keeps one blank for separators at the end, so a phrase that ends in a blank can match there:
  // "Chor_" gives "chor ", which contains the phrase "chor ".
  if (inSeparator && !spaced.empty()) spaced += ' ';

  int b = -1;
  for (const SourceKeywords& entry : TrackNameKeywords()) {
    bool match = false;
    // Both forms are searched, because some phrases contain punctuation, such as "o/h" or
    // "hi-hat", that only norm still has.
    for (const std::string& p : entry.phrases)
      if (norm.find(p) != std::string::npos || spaced.find(p) != std::string::npos) {
        match = true;
        break;
      }
    // Words are compared whole, including the variants without digits, so "bd2" is found through
    // "bd".
    if (!match)
      for (const std::string& w : entry.words)
        if (Contains(words, w)) {
          match = true;
          break;
        }
    if (match) {
      b = SourceIndex(entry.source);
      // Later entries must not be looked at, or a general keyword would replace the narrower
      // match.
      break;
    }
  }

  // 17 is Lead Vocal. A name that matched nothing is included, so "Dbl Left" becomes 18, Doubled
  // Lead Vocal, while a background vocal keeps its own source.
  if (b == 17 || b == -1) {
    for (const std::string& w : words)
      if (Contains(kDoubleWords, w)) return 18;
    // Catches forms that are not in the word list, such as "doubled" or "doubling".
    if (norm.find("doubl") != std::string::npos || norm.find("dopplung") != std::string::npos) return 18;
  }
  if (b == 9) {
    // 0 can serve as "neither found" because the two possible results are 37 and 38.
    const int r = FirstOf(words, kDiWords, 37, kAmpWords, 38, 0);
    if (r) return r;
    // Finds names written together in small letters: "bassdi" has no case break to split at, so
    // its single word is in neither list.
    if (norm.find("bassdi") != std::string::npos || norm.find("bass di") != std::string::npos) return 37;
    if (norm.find("bassamp") != std::string::npos || norm.find("bass amp") != std::string::npos) return 38;
    return 9;
  }
  // Without a position word the summed source stays, so plain "Kick" gives 2 while "Kick Out"
  // gives 40.
  if (b == 2) return FirstOf(words, kKickInWords, 39, kKickOutWords, 40, 2);
  if (b == 3) return FirstOf(words, kSnareTopWords, 41, kSnareBottomWords, 42, 3);
  return b;
}

// Yields the name without its microphone words and whether there were any: "Snare Top" gives
// "snare" and true, "Snare" gives "snare" and false. A name made only of such words, like "DI",
// has an empty stem.
TrackNameStem ParseTrackName(const std::string& name)
{
  const std::string norm = NormalizeTrackName(name);
  // Only the words themselves, not their digit-stripped variants.
  std::vector<std::string> words;
  std::string cur;
  for (unsigned char c : norm) {
    if (IsWordByte(c)) {
      cur += char(c);
    } else if (!cur.empty()) {
      words.push_back(cur);
      cur.clear();
    }
  }
  if (!cur.empty()) words.push_back(cur);
  TrackNameStem r;
  for (const std::string& w : words) {
    if (Contains(kMicWords, w)) {
      r.hadMicWord = true;
      continue;
    }
    if (!r.stem.empty()) r.stem += ' ';
    r.stem += w;
  }
  return r;
}

// Returns one group number per name, with 0 for a track that belongs to no group. Sources 39, 40,
// 37, 38 (Kick In, Kick Out, Bass DI, Bass Amp) give 1, 1, 2, 2.
std::vector<int32_t> GroupSimilarTrackNames(const std::vector<std::string>& names, const std::vector<int32_t>& sources)
{
  // With lists of unequal length only the common part is compared; surplus names keep 0.
  const size_t n = std::min(names.size(), sources.size());
  std::vector<int32_t> group(names.size(), 0);
  std::vector<TrackNameStem> stems;
  stems.reserve(n);
  for (size_t i = 0; i < n; ++i) stems.push_back(ParseTrackName(names[i]));
  // Asks whether both are single microphones from the same row. The summed source in pair[0] is
  // left out, so "Kick" joins "Kick In" only through the shared stem.
  auto micPartners = [](int a, int b) {
    for (const auto& pair : kMicPairs)
      if ((a == pair[1] || a == pair[2]) && (b == pair[1] || b == pair[2])) return true;
    return false;
  };
  // Here the sum counts too: Bass Sum, Bass DI and Bass Amp link with one another whatever the
  // names say.
  auto isBass = [](int s) { return s == 9 || s == 37 || s == 38; };
  int32_t next = 1;
  for (size_t i = 0; i < n; ++i)
    for (size_t j = i + 1; j < n; ++j) {
      bool linked = false;
      // Only different sources link this way. Two tracks that are both Kick In need matching
      // stems.
      if (sources[i] != sources[j]) linked = (isBass(sources[i]) && isBass(sources[j])) || micPartners(sources[i], sources[j]);
      // The stems must be equal and at least one name must have had a microphone word, otherwise
      // two tracks both called "Gtr" would be joined. Numbers belong to the stem, so "Gtr 1 DI"
      // and "Gtr 2 Amp" stay apart.
      if (!linked)
        linked = !stems[i].stem.empty() && stems[i].stem == stems[j].stem && (stems[i].hadMicWord || stems[j].hadMicWord);
      if (!linked) continue;
      // Copies, because the merge below rewrites entries of group while it compares with them.
      const int32_t d = group[i], g = group[j];
      if (d == 0 && g == 0) {
        group[i] = group[j] = next++;
      } else if (d == 0) {
        group[i] = g;
      } else if (g == 0) {
        group[j] = d;
      } else if (d != g) {
        // Two existing groups meet, so every member of g moves to d. If tracks 0 and 2 form group
        // 1 and tracks 1 and 3 form group 2, a link between 2 and 3 puts all four into group 1.
        // The number g is not used again, so the result may have gaps.
        for (int32_t& x : group)
          if (x == g) x = d;
      }
    }
  return group;
}

// Uses SplitWords, so a numbered word counts as well: "DI2" is found through its variant "di".
// "Kick In" gives true, "Kick Out" false.
bool NameMarksCloseMic(const std::string& name)
{
  for (const std::string& w : SplitWords(NormalizeTrackName(name)))
    if (Contains(kCloseMicWords, w)) return true;
  return false;
}

}  // namespace levora
