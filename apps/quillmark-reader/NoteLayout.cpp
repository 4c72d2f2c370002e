/*
 * Measures a note at a wrap width and draws the part of it that the clip shows. The constructor
 * chooses between JUCE's layout and its own line breaking; the latter walks the note's tokens once
 * and keeps only byte ranges and line tops. Drawing then reads those ranges again, with the same
 * font and the same tokens, so that what is drawn fits the measured height. Lines holding
 * right-to-left text leave the word-by-word path and are drawn whole by the typeface.
 */
#include "NoteLayout.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

#include "ui/DrawingOrder.h"
#include "ui/Fonts.h"

namespace kelvara::reader {

namespace {

// Below both, JUCE's own layout costs little.
constexpr size_t kDirectNoteBytes = 64 * 1024, kDirectWordBytes = 4096;

// Colour and font serve both paths, so a note looks the same whichever one breaks it.
const juce::Colour kNoteColour{214, 216, 220};
juce::Font noteFont() { return sairaFont(15.0f, 0.2f); }

struct Token {
  enum class Kind { lineBreak, space, word };
  size_t begin = 0, end = 0;
  Kind kind = Kind::word;
};

// JUCE's tokens: runs of word or of space characters, and every line break (CR LF as one) a token of its own.
class Tokens {
public:
  // Both offsets are in bytes and must lie on character boundaries, since advance decodes whole
  // UTF-8 characters.
  Tokens(const char* text, size_t begin, size_t end) : text(text), at(begin), end(end) {}

  bool done() const { return at >= end; }
  // The tokens cover the range without gaps: "ab  c\r\n" gives a word 0-2, a space 2-4, a word 4-5
  // and a line break 5-7. At the end it returns false and leaves the token as it was.
  bool next(Token& token)
  {
    if (at >= end) return false;
    token.begin = at;
    const juce::juce_wchar first = advance();
    token.kind = kindOf(first);
    if (token.kind == Token::Kind::lineBreak) {
      if (first == '\r' && at < end && text[at] == '\n') ++at;
    } else {
      while (at < end) {
        const size_t before = at;
        if (kindOf(advance()) != token.kind) {
          // The character that ended the run belongs to the next token, so the position goes back
          // before it.
          at = before;
          break;
        }
      }
    }
    token.end = at;
    return true;
  }

private:
  static Token::Kind kindOf(juce::juce_wchar c)
  {
    if (c == '\r' || c == '\n') return Token::Kind::lineBreak;
    return juce::CharacterFunctions::isWhitespace(c) ? Token::Kind::space : Token::Kind::word;
  }
  juce::juce_wchar advance()
  {
    juce::CharPointer_UTF8 p(text + at);
    const juce::juce_wchar c = p.getAndAdvance();
    at = size_t(p.getAddress() - text);
    return c;
  }

  const char* text;
  size_t at, end;
};

juce::String textOf(const char* text, const Token& token)
{
  return juce::String(juce::CharPointer_UTF8(text + token.begin), juce::CharPointer_UTF8(text + token.end));
}

// Widths of the tokens of one note by their text: a long note repeats few words.
class TokenWidths {
public:
  TokenWidths(const char* text, const juce::Font& font) : text(text), font(font) {}
  float operator()(const Token& token)
  {
    // The key points into the note's bytes instead of copying them, so the text must stay
    // unchanged for as long as this object lives. The font is held by reference too.
    const std::string_view key(text + token.begin, token.end - token.begin);
    if (const auto known = widths.find(key); known != widths.end()) return known->second;
    return widths.emplace(key, font.getStringWidthFloat(textOf(text, token))).first->second;
  }

private:
  const char* text;
  const juce::Font& font;
  std::unordered_map<std::string_view, float> widths;
};

// One line left-aligned from its baseline's start, the typeface putting it in drawing order; only what the clip shows.
void drawInDrawingOrder(juce::LowLevelGraphicsContext& context, const juce::Font& font, const juce::String& line,
                        juce::Point<float> baseline, juce::Rectangle<float> clip)
{
  juce::Array<int> glyphs;
  juce::Array<float> offsets;
  // JUCE gives one offset more than glyphs, the end of the last one, so offsets[i + 1] is valid
  // for every glyph.
  font.getGlyphPositions(line, glyphs, offsets);
  context.setFont(font);
  for (int i = 0; i < glyphs.size(); ++i) {
    const float x = baseline.x + offsets[i];
    if (x > clip.getRight()) break;
    if (baseline.x + offsets[i + 1] >= clip.getX())
      context.drawGlyph(glyphs[i], juce::AffineTransform::translation(x, baseline.y));
  }
}

}  // namespace

juce::TextLayout noteTextLayout(const juce::String& note, float wrapWidth)
{
  juce::AttributedString text;
  text.append(note, noteFont(), kNoteColour);
  text.setJustification(juce::Justification::left);
  text.setWordWrap(juce::AttributedString::byWord);
  juce::TextLayout layout;
  // A width of zero or less is raised to 1, here as in NoteLayout's constructor.
  layout.createLayout(text, juce::jmax(1.0f, wrapWidth));
  return layout;
}

NoteLayout::NoteLayout(const juce::String& text, float wrapWidth) : note(text), wrap(juce::jmax(1.0f, wrapWidth))
{
  const char* bytes = note.toRawUTF8();
  const size_t size = note.getNumBytesAsUTF8();
  // The size alone can decide: 65536 bytes still go to JUCE, 65537 are broken here. Otherwise the
  // scan below stops at the first token over 4096 bytes, a run of spaces included.
  brokenHere = size > kDirectNoteBytes;
  Token token;
  for (Tokens tokens(bytes, 0, size); !brokenHere && tokens.next(token);)
    brokenHere = token.end - token.begin > kDirectWordBytes;
  if (!brokenHere) {
    height = note.isEmpty() ? 0.0f : noteTextLayout(note, wrap).getHeight();
    return;
  }

  // JUCE's rule: a line break ends the line, and a token that is not white space goes to the next line when it
  // would pass the wrap width; white space never wraps. Its last token counts as white space only for spaces.
  const juce::Font font = noteFont();
  TokenWidths width(bytes, font);
  const float lineHeight = font.getHeight();
  Tokens tokens(bytes, 0, size);
  Token current, next;
  // Always finds a token, because this path is reached only with a note that is not empty.
  tokens.next(current);
  // The end is provisional: it is corrected when the next line starts, and the last line keeps it.
  lines.push_back({current.begin, size, 0.0f});
  float x = 0, y = 0;
  while (true) {
    x += width(current);
    if (!tokens.next(next)) break;
    // tokens.done() is asked after next was read, so it tells whether next is the note's last
    // token.
    const bool nextIsSpace = next.kind == Token::Kind::space || (next.kind == Token::Kind::lineBreak && !tokens.done());
    // With a wrap of 100 and x at 80, a word 30 wide starts a new line; a space 30 wide stays,
    // takes x to 110 and sends the following word down. A word wider than the wrap is never split
    // and runs past the edge.
    if (current.kind == Token::Kind::lineBreak || (!nextIsSpace && x + width(next) > wrap)) {
      // Each line ends where the next begins, so the lines together cover every byte, trailing
      // spaces and line breaks included.
      lines.back().end = next.begin;
      y += lineHeight;
      lines.push_back({next.begin, size, y});
      x = 0;
    }
    current = next;
  }
  // As JUCE's layout measures itself: from the first line's top to the last line's bottom.
  const float ascent = font.getAscent();
  // y is the top of the last line: for three lines it is two line heights, to which one ascent and
  // descent are added.
  height = ((y + ascent) + font.getDescent()) - ((0.0f + ascent) - ascent);
}

void NoteLayout::draw(juce::Graphics& g, juce::Rectangle<float> area) const
{
  if (!brokenHere) {
    // Only the height was kept from the constructor, so JUCE's layout is built again for each
    // draw.
    if (note.isNotEmpty()) drawClipped(g, noteTextLayout(note, wrap), area, note);
    return;
  }
  const juce::Font font = noteFont();
  const float lineHeight = font.getHeight(), ascent = font.getAscent();
  const juce::Rectangle<float> clip = g.getClipBounds().toFloat();
  const char* bytes = note.toRawUTF8();
  TokenWidths width(bytes, font);
  auto& context = g.getInternalContext();
  // Font and fill are set on the context directly, past the Graphics object, so the state is saved
  // here and restored at the end.
  context.saveState();
  context.setFont(font);
  context.setFill(kNoteColour);
  // Line tops only grow, which allows a binary search for the first line reaching the clip; a long
  // note scrolled far down costs no walk through the lines above.
  const auto first = std::partition_point(lines.begin(), lines.end(), [&](const Line& line) {
    return area.getY() + line.y + lineHeight < clip.getY();
  });
  juce::Array<int> glyphs;
  juce::Array<float> offsets;
  for (auto line = first; line != lines.end() && area.getY() + line->y <= clip.getBottom(); ++line) {
    const float baseline = area.getY() + line->y + ascent;
    float x = area.getX();
    // The line's break and trailing spaces are cut off, as they leave no mark.
    const juce::String lineText = juce::String::fromUTF8(bytes + line->begin, int(line->end - line->begin)).trimEnd();
    if (needsDrawingOrder(lineText)) {
      drawInDrawingOrder(context, font, lineText, {x, baseline}, clip);
      continue;
    }
    Token token;
    for (Tokens tokens(bytes, line->begin, line->end); tokens.next(token) && x <= clip.getRight();) {
      const float w = width(token);
      // Spaces and words left of the clip still move x on by their width, but no glyphs are looked
      // up for them.
      if (token.kind == Token::Kind::word && x + w >= clip.getX()) {
        // Emptied without freeing, so the two arrays are reused from word to word.
        glyphs.clearQuick();
        offsets.clearQuick();
        font.getGlyphPositions(textOf(bytes, token), glyphs, offsets);
        for (int i = 0; i < glyphs.size(); ++i) {
          const float gx = x + offsets[i];
          if (gx > clip.getRight()) break;
          if (x + offsets[i + 1] >= clip.getX())
            context.drawGlyph(glyphs[i], juce::AffineTransform::translation(gx, baseline));
        }
      }
      x += w;
    }
  }
  context.restoreState();
}

// The text must be the very string the layout was made from, because the lines' ranges index into
// it.
void drawClipped(juce::Graphics& g, const juce::TextLayout& layout, juce::Rectangle<float> area, const juce::String& text)
{
  const juce::Point<float> origin = area.getPosition();  // noteTextLayout's notes are left-aligned from the top
  auto& context = g.getInternalContext();
  context.saveState();
  // The clip is moved into the layout's coordinates: with the area's top at 300, a clip starting
  // at 350 starts at 50 here.
  const juce::Rectangle<float> clip = context.getClipBounds().toFloat().translated(-origin.x, -origin.y);
  for (const juce::TextLayout::Line& line : layout) {
    const juce::Range<float> lineY = line.getLineBoundsY();
    if (lineY.getEnd() < clip.getY()) continue;
    if (lineY.getStart() > clip.getBottom()) break;
    const juce::Point<float> lineOrigin = origin + line.lineOrigin;
    // JUCE lays each word out alone: a line with right-to-left text is drawn whole, in its drawing order.
    const juce::String lineText = text.substring(line.stringRange.getStart(), line.stringRange.getEnd()).trimEnd();
    if (!line.runs.isEmpty() && needsDrawingOrder(lineText)) {
      context.setFill(line.runs.getFirst()->colour);
      // This helper works in the target's coordinates, so the clip is moved back. The first run's
      // font and colour stand for the whole line, which holds for notes from noteTextLayout with
      // their single font and colour.
      drawInDrawingOrder(context, line.runs.getFirst()->font, lineText, lineOrigin, clip.translated(origin.x, origin.y));
      continue;
    }
    for (const juce::TextLayout::Run* run : line.runs) {
      context.setFont(run->font);
      context.setFill(run->colour);
      for (const juce::TextLayout::Glyph& glyph : run->glyphs) {
        const float x = line.lineOrigin.x + glyph.anchor.x;
        if (x + glyph.width < clip.getX()) continue;
        if (x > clip.getRight()) break;  // left-aligned: a run's glyphs go rightwards
        context.drawGlyph(glyph.glyphCode,
                          juce::AffineTransform::translation(lineOrigin.x + glyph.anchor.x, lineOrigin.y + glyph.anchor.y));
      }
    }
  }
  context.restoreState();
}

}  // namespace kelvara::reader
