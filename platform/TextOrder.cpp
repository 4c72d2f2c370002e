/*
 * Turns logical text into drawing order, finds the typed letters behind a drawn one, and converts
 * between UTF-8 and code points. ToVisualOrder splits the text at line breaks and has FriBidi
 * resolve levels, shape Arabic letters and reorder each paragraph, while an index map leads every
 * drawn character back to its logical place. TypedLetters inverts the shaping with a table that it
 * builds by running ToVisualOrder itself, so the two agree on the forms.
 */
#include "TextOrder.h"

#include <fribidi/fribidi.h>

#include <algorithm>
#include <unordered_map>

namespace kv::platform {
namespace {

// 1,048,576 characters, which keeps every paragraph's length well inside FriBidi's signed index
// type.
constexpr size_t kMaxCharacters = size_t(1) << 20;

bool IsLineBreak(char32_t c) { return c == U'\n' || c == U'\r' || c == U'\u2029'; }

// Characters the layout consumes that no face draws.
bool IsLeftOut(char32_t c)
{
  // Shaping lam and alef puts the ligature in one place and the fill character in the other;
  // dropping the fill leaves one drawn character for the two letters.
  return c == FRIBIDI_CHAR_FILL || c == U'\u200E' || c == U'\u200F' || (c >= U'\u202A' && c <= U'\u202E') ||
         (c >= U'\u2066' && c <= U'\u2069');
}

// One paragraph [begin, end) of the text, appended in drawing order.
void AppendParagraph(std::u32string_view text, size_t begin, size_t end, VisualText& out)
{
  const auto n = FriBidiStrIndex(end - begin);
  if (n == 0) return;
  std::vector<FriBidiChar> chars(text.begin() + std::ptrdiff_t(begin), text.begin() + std::ptrdiff_t(end));
  const size_t count = end - begin;
  std::vector<FriBidiCharType> types(count);
  std::vector<FriBidiBracketType> brackets(count);
  std::vector<FriBidiLevel> levels(count);
  std::vector<FriBidiJoiningType> joining(count);
  std::vector<FriBidiArabicProp> arabic(count);
  std::vector<FriBidiStrIndex> map(count);
  fribidi_get_bidi_types(chars.data(), n, types.data());
  fribidi_get_bracket_types(chars.data(), n, types.data(), brackets.data());
  FriBidiParType direction = FRIBIDI_PAR_ON;
  const bool laidOut = fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), n, &direction, levels.data()) != 0;
  // The reordering permutes whatever the map holds, so it must start as the identity; it stays
  // that way when no levels could be had.
  for (FriBidiStrIndex i = 0; i < n; ++i) map[size_t(i)] = i;
  if (laidOut) {
    fribidi_get_joining_types(chars.data(), n, joining.data());
    // fribidi_join_arabic works in place: it expects the joining types on entry and leaves the
    // joined properties that fribidi_shape reads.
    std::copy(joining.begin(), joining.end(), arabic.begin());
    fribidi_join_arabic(types.data(), n, levels.data(), arabic.data());
    fribidi_shape(FRIBIDI_FLAG_SHAPE_MIRRORING | FRIBIDI_FLAGS_ARABIC, levels.data(), n, arabic.data(), chars.data());
    if (fribidi_reorder_line(FRIBIDI_FLAGS_DEFAULT, types.data(), n, 0, direction, levels.data(), chars.data(),
                             map.data()) == 0)
      for (FriBidiStrIndex i = 0; i < n; ++i) map[size_t(i)] = i;
  }
  for (FriBidiStrIndex v = 0; v < n; ++v) {
    const char32_t c = char32_t(chars[size_t(v)]);
    if (IsLeftOut(c)) continue;
    out.text += c;
    // The map counts from the paragraph's start. For "ab", a line break and two Hebrew letters,
    // begin is 3; the letter drawn first has map value 1, so its logical index is 4.
    out.logical.push_back(begin + size_t(map[size_t(v)]));
  }
}

}  // namespace

std::u32string TypedLetters(char32_t drawn)
{
  // Built once by shaping every Arabic letter in each of its positions (the tatweel joins on either side), and lam
  // with each alef.
  static const std::unordered_map<char32_t, std::u32string> forms = [] {
    std::unordered_map<char32_t, std::u32string> table;
    const auto note = [&](const std::u32string& text, const std::u32string& letters) {
      // Tatweel and letters that come out unshaped get no entry, and emplace keeps the first
      // letters noted for a form.
      for (char32_t c : ToVisualOrder(text).text)
        if (c != U'\u0640' && letters.find(c) == std::u32string::npos) table.emplace(c, letters);
    };
    for (char32_t letter = 0x0620; letter <= 0x06FF; ++letter) {
      const std::u32string one(1, letter);
      // Alone, then joined to what follows, to both sides and to what precedes: the four positions
      // of an Arabic letter.
      for (const std::u32string& text : {one, one + U"\u0640", U"\u0640" + one + U"\u0640", U"\u0640" + one})
        note(text, one);
    }
    for (char32_t alef : {U'\u0622', U'\u0623', U'\u0625', U'\u0627'}) {
      const std::u32string pair = std::u32string(U"\u0644") + alef;
      note(pair, pair);
      note(U"\u0640" + pair, pair);
    }
    return table;
  }();
  const auto found = forms.find(drawn);
  return found != forms.end() ? found->second : std::u32string(1, drawn);
}

bool NeedsVisualOrder(std::u32string_view logical)
{
  for (char32_t c : logical) {
    // The first right-to-left block, Hebrew, starts at U+0590, so Latin, Greek and Cyrillic
    // letters skip the type lookup.
    if (c < 0x0590) continue;
    const FriBidiCharType type = fribidi_get_bidi_type(FriBidiChar(c));
    if (FRIBIDI_IS_RTL(type) || type == FRIBIDI_TYPE_AN || type == FRIBIDI_TYPE_RLI) return true;
  }
  return false;
}

VisualText ToVisualOrder(std::u32string_view logical)
{
  VisualText out;
  if (logical.size() > kMaxCharacters || !NeedsVisualOrder(logical)) {
    out.text = logical;
    out.logical.resize(logical.size());
    for (size_t i = 0; i < logical.size(); ++i) out.logical[i] = i;
    return out;
  }
  out.text.reserve(logical.size());
  out.logical.reserve(logical.size());
  size_t begin = 0;
  // The index runs one past the end so that the last paragraph is laid out without a closing
  // break. An empty paragraph, as between CR and LF, adds nothing but the break after it.
  for (size_t i = 0; i <= logical.size(); ++i) {
    if (i < logical.size() && !IsLineBreak(logical[i])) continue;
    AppendParagraph(logical, begin, i, out);
    if (i < logical.size()) {
      out.text += logical[i];
      out.logical.push_back(i);
    }
    begin = i + 1;
  }
  return out;
}

std::u32string DecodeUtf8Text(std::string_view utf8, std::vector<size_t>* offsets)
{
  std::u32string out;
  out.reserve(utf8.size());
  if (offsets) offsets->clear();
  for (size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    // C0 and C1 could only begin overlong two-byte forms and F5 upwards only values past U+10FFFF,
    // so they get length 0 like a stray continuation byte. That is why the range test below needs
    // no case for two bytes.
    const size_t length = b < 0x80 ? 1 : b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
    if (length == 0 || i + length > utf8.size()) break;
    // The first byte gives its low bits and each later byte six more: E2 82 AC starts as 2,
    // becomes 0x82, then 0x20AC.
    char32_t c = length == 1 ? b : length == 2 ? (b & 0x1F) : length == 3 ? (b & 0x0F) : (b & 0x07);
    bool valid = true;
    for (size_t k = 1; k < length; ++k) {
      const auto t = static_cast<unsigned char>(utf8[i + k]);
      valid = valid && (t & 0xC0) == 0x80;
      c = (c << 6) | (t & 0x3F);
    }
    // Overlong forms, surrogates and characters past U+10FFFF are no UTF-8.
    if (!valid || (length == 3 && c < 0x800) || (length == 4 && (c < 0x10000 || c > 0x10FFFF)) ||
        (c >= 0xD800 && c <= 0xDFFF))
      break;
    if (offsets) offsets->push_back(i);
    out += c;
    i += length;
  }
  return out;
}

// The caller passes a valid code point, as nothing is checked here. U+20AC takes the three-byte
// branch and gives E2 82 AC.
void AppendUtf8(std::string& out, char32_t c)
{
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | (c >> 18));
    out += char(0x80 | ((c >> 12) & 0x3F));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

}  // namespace kv::platform
