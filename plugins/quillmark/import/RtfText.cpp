/*
 * Turns RTF into plain text in one pass from left to right, collecting UTF-8 in a byte buffer. The
 * main loop handles braces, line ends and literal characters itself and hands each backslash to
 * the escape handling, which moves the shared index past what it read. Hex-escaped bytes wait in a
 * queue that is flushed before other output, so the text keeps its order. A stack with one flag
 * per open group tells whether its content is dropped. At the end the buffer goes through
 * textFromUtf8, which mends malformed bytes, and is trimmed.
 */
#include "RtfText.h"

#include <string>
#include <vector>

#include "Utf8Text.h"

namespace kelvara {

namespace {

// Windows-1252 for 0x80..0x9F; 0 marks the bytes the code page leaves undefined.
constexpr uint16_t kCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

int HexValue(char c)
{
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

class Converter {
public:
  Converter(const char* t, size_t n) : text(t), size(n) {}

  juce::String Run()
  {
    // The bottom entry stands for text outside any group. It is never popped, so Skipped can read
    // back() even after surplus closing braces.
    stack.push_back(false);
    size_t i = 0;
    while (i < size) {
      const char c = text[i];
      if (c == '\r' || c == '\n') {
        ++i;
      } else if (c == '{') {
        Flush();
        // A new group inherits the flag, so groups nested in a dropped one are dropped too, and
        // the closing brace brings back the outer state.
        stack.push_back(stack.back());
        ++i;
      } else if (c == '}') {
        Flush();
        if (stack.size() > 1) stack.pop_back();
        ++i;
      } else if (c == '\\') {
        if (i + 1 >= size) break;
        if (!Escape(i)) break;
      } else if (fallback > 0) {
        // One byte of the replacement text that follows a Unicode escape. Passing it over here
        // leaves a waiting high surrogate alone, so the next escape can still complete the pair.
        --fallback;
        ++i;
      } else {
        Flush();
        const unsigned char lead = static_cast<unsigned char>(c);
        // A raw UTF-8 sequence is copied whole, its length judged by the lead byte; the minimum
        // below keeps a sequence cut off by the end inside the input.
        const size_t len = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        const size_t take = std::min(len, size - i);
        if (!Skipped()) {
          EndSurrogate();
          out.append(text + i, take);
        }
        i += take;
      }
    }
    Flush();
    EndSurrogate();
    return textFromUtf8(out.data(), out.size()).trim();
  }

private:
  bool Skipped() const { return stack.back(); }

  void Flush()
  {
    // Every control word flushes, so an empty queue must not end a waiting high surrogate, or two
    // escapes could never join.
    if (!pending.empty()) EndSurrogate();
    for (unsigned char b : pending) {
      if (b == 0 || b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D) continue;
      // Outside 0x80..0x9F the byte is its own code point: 0xE4 gives U+00E4, while 0x93 takes
      // table entry 19, U+201C.
      appendUtf8(out, b >= 0x80 && b <= 0x9F ? kCp1252High[b - 0x80] : b);
    }
    pending.clear();
  }

  // Unicode escapes may come as UTF-16 surrogate pairs; a half without its partner becomes U+FFFD.
  void Append(uint32_t codePoint)
  {
    if (Skipped()) return;
    if (highSurrogate != 0) {
      const uint32_t high = highSurrogate;
      highSurrogate = 0;
      if (codePoint >= 0xDC00 && codePoint <= 0xDFFF) {
        // For the halves 0xD83D and 0xDE00 this is 0x10000 + 0xF400 + 0x200 = U+1F600.
        appendUtf8(out, 0x10000 + ((high - 0xD800) << 10) + (codePoint - 0xDC00));
        return;
      }
      appendUtf8(out, 0xFFFD);
    }
    if (codePoint >= 0xD800 && codePoint <= 0xDBFF)
      highSurrogate = codePoint;
    else
      appendUtf8(out, codePoint);
  }

  void EndSurrogate()
  {
    if (highSurrogate != 0) appendUtf8(out, 0xFFFD);
    highSurrogate = 0;
  }

  // Handles the escape at text[i] == '\\'; false ends the scan.
  bool Escape(size_t& i)
  {
    const char next = text[i + 1];
    if (next == '\\' || next == '{' || next == '}') {
      Flush();
      Append(static_cast<unsigned char>(next));
      i += 2;
    } else if (next == '\r' || next == '\n') {
      Flush();
      Append('\n');
      i += 2;
    } else if (next == '\'') {
      if (i + 4 > size) return false;
      const int hi = HexValue(text[i + 2]), lo = HexValue(text[i + 3]);
      // While replacement text is being passed over, the whole four-character escape counts as one
      // character of it.
      if (!Skipped() && fallback == 0 && hi >= 0 && lo >= 0)
        pending.push_back(static_cast<unsigned char>(hi * 16 + lo));
      else if (fallback > 0)
        --fallback;
      i += 4;
    } else if (next == '*') {
      stack.back() = true;
      i += 2;
    } else if (IsLetter(next)) {
      ControlWord(i);
    } else {
      i += 2;
    }
    return true;
  }

  void ControlWord(size_t& i)
  {
    size_t p = i + 1;
    const size_t wordStart = p;
    while (p < size && IsLetter(text[p])) ++p;
    const std::string word(text + wordStart, p - wordStart);
    bool hasParam = false, negative = false;
    int64_t param = 0;
    if (p < size && text[p] == '-') {
      negative = true;
      ++p;
    }
    while (p < size && text[p] >= '0' && text[p] <= '9') {
      hasParam = true;
      if (param < 100000000) param = param * 10 + (text[p] - '0');  // larger numbers are nonsense anyway
      ++p;
    }
    // A single space after a control word only ends the word and is not text; a second one would
    // be.
    if (p < size && text[p] == ' ') ++p;
    i = p;
    if (negative) param = -param;

    Flush();
    // These groups hold data rather than visible text, so the rest of the group is dropped up to
    // its closing brace.
    if (word == "fonttbl" || word == "colortbl" || word == "stylesheet" || word == "info" || word == "pict") {
      stack.back() = true;
      return;
    }
    if (Skipped()) return;
    if (word == "par" || word == "line") {
      Append('\n');
    } else if (word == "tab") {
      Append('\t');
    } else if (word == "uc" && hasParam) {
      fallbackLength = static_cast<int>(std::max<int64_t>(param, 0));
    } else if (word == "u" && hasParam) {
      // RTF writes the parameter as a signed 16-bit number, so higher code units arrive negative:
      // -3913 + 65536 = 61623, which is U+F0B7.
      int64_t cp = param < 0 ? param + 65536 : param;
      Append(cp >= 0 && cp <= 0x10FFFF ? static_cast<uint32_t>(cp) : 0xFFFD);
      fallback = fallbackLength;
    }
  }

  const char* text;
  size_t size;
  std::vector<bool> stack;
  std::vector<unsigned char> pending;
  std::string out;
  // How many replacement characters are still to be passed over, and how many follow each Unicode
  // escape until a "uc" word changes it.
  int fallback = 0, fallbackLength = 1;
  uint32_t highSurrogate = 0;
};

}  // namespace

juce::String rtfToPlainText(const char* rtf, size_t length)
{
  if (!rtf) return {};
  // A zero byte ends the input even when length claims more.
  size_t n = 0;
  while (n < length && rtf[n] != 0) ++n;
  return Converter(rtf, n).Run();
}

}  // namespace kelvara
