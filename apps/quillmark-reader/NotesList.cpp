/*
 * Filters the note rows by a search, gives each visible row its place and paints those the clip
 * reaches. layoutRows measures the notes and, through remember, leaves both the places and the
 * note layouts for paint, which lays out again only when the width or the row array has changed.
 * Places refer to rows by index in visibleRows, so a layout is valid only for the rows it was made
 * from. The margins in layoutRows and paint are two halves of one calculation and must be changed
 * together.
 */
#include "NotesList.h"

#include <algorithm>
#include <map>

#include "ui/DrawingOrder.h"
#include "ui/Fonts.h"

namespace kelvara::reader {

namespace {

// Every term must be found, ignoring case, but one may be in the name and another in the note.
// Empty terms are passed over, and no terms at all match every row.
bool rowMatches(const NoteRow& row, const juce::StringArray& terms)
{
  for (const juce::String& term : terms)
    if (term.isNotEmpty() && !row.name.containsIgnoreCase(term) && !row.note.containsIgnoreCase(term)) return false;
  return true;
}

const juce::Colour kRowDark = juce::Colour(35, 37, 40).darker(0.25f);

}  // namespace

SearchResult filterRows(const std::vector<NoteRow>& allRows, const juce::String& searchText)
{
  const juce::String text = searchText.trim();
  const bool active = text.isNotEmpty();
  juce::StringArray terms;
  terms.addTokens(text, " ", "\"");
  SearchResult result;
  for (size_t i = 0; i < allRows.size();) {
    const NoteRow& row = allRows[i];
    // A row that no song header precedes is judged by itself.
    if (!row.isSongHeader) {
      if (!active || rowMatches(row, terms)) {
        result.visibleRows.push_back(row);
        ++result.hitCount;
      }
      ++i;
      continue;
    }
    // The channels are collected before the header is added, because the header's own place in the
    // result depends on whether any of them match.
    std::vector<NoteRow> channels;
    size_t j = i + 1;
    for (; j < allRows.size() && !allRows[j].isSongHeader; ++j)
      if (!active || rowMatches(allRows[j], terms)) channels.push_back(allRows[j]);
    const bool headerMatches = active && rowMatches(row, terms);
    if (!active || !channels.empty() || headerMatches) {
      result.visibleRows.push_back(row);
      result.visibleRows.insert(result.visibleRows.end(), channels.begin(), channels.end());
      // A header shown only for its channels is no hit: two matching channels count 2, or 3 if the
      // header matches as well. A header matching alone is listed without its channels.
      result.hitCount += int(channels.size()) + (headerMatches ? 1 : 0);
    }
    i = j;
  }
  return result;
}

const NoteLayout& NotesList::layoutOf(NoteLayouts& layouts, const juce::String& note, float wrap)
{
  // The quick way: the address of the text together with the wrap width, without reading the note.
  // The cache must therefore not outlive the rows whose text it was filled from.
  const auto copy = std::make_pair(static_cast<const void*>(note.getCharPointer().getAddress()), wrap);
  if (const auto known = layouts.byCopy.find(copy); known != layouts.byCopy.end()) return *known->second;
  auto& sameHash = layouts.byHash[{size_t(note.hashCode64()), wrap}];
  // Equal hashes are settled by comparing the texts, so different notes never share a layout,
  // while equal notes stored apart share one.
  const auto same = std::find_if(sameHash.begin(), sameHash.end(), [&note](const auto& l) { return l->getNote() == note; });
  const std::shared_ptr<const NoteLayout> layout =
      same != sameHash.end() ? *same : sameHash.emplace_back(std::make_shared<const NoteLayout>(note, wrap));
  return *layouts.byCopy.emplace(copy, layout).first->second;
}

float textWidth(const juce::Font& font, const juce::String& text)
{
  juce::GlyphArrangement glyphs;
  glyphs.addLineOfText(font, forDrawing(text), 0.0f, 0.0f);
  // The last argument includes white space in the measured width.
  return glyphs.getBoundingBox(0, -1, true).getWidth();
}

ListLayout NotesList::layoutRows(float width) const
{
  ListLayout layout;
  // Starts empty on each call, so layouts for earlier widths do not pile up.
  NoteLayouts notes;
  const auto noteHeight = [&notes](const juce::String& note, float wrap) {
    return note.isEmpty() ? 0.0f : layoutOf(notes, note, wrap).getHeight() + 6.0f;
  };
  const float w = width - 8.0f;
  // Also true for an empty list, which then gets a total height of 4.
  const bool oneSong = std::none_of(visibleRows.begin(), visibleRows.end(), [](const NoteRow& r) { return r.isSongHeader; });
  float y = 4.0f;
  if (oneSong) {
    for (size_t i = 0; i < visibleRows.size(); ++i) {
      // The height adds up what paint uses: 8 above and below, 20 for the name and a gap of 4. The
      // wrap must equal paint's too: at a width of 408, w is 400, and paint's 400 - 38 - 12 is the
      // same 350. Otherwise its lookup would miss and the note might not fit its row.
      const float height = 24.0f + 16.0f + noteHeight(visibleRows[i].note, w - 50.0f);
      layout.placements.push_back({RowPlacement::Kind::plain, i, 4.0f, y, w, height, false});
      y += height + 10.0f;
    }
    layout.totalHeight = y;
    return remember(layout, std::move(notes), width);
  }
  for (size_t i = 0; i < visibleRows.size();) {
    float headerHeight = 0.0f;
    if (visibleRows[i].isSongHeader) {
      // A header has 12 above and below, 24 for the name and a gap of 4.
      headerHeight = 28.0f + 24.0f + noteHeight(visibleRows[i].note, w - 50.0f);
      layout.placements.push_back({RowPlacement::Kind::songHeader, i, 4.0f, y, w, headerHeight, false});
      ++i;
    }
    float yy = y + headerHeight;
    bool first = true;
    for (; i < visibleRows.size() && !visibleRows[i].isSongHeader; ++i) {
      // The channel is 27 narrower than the card, so its note wraps at w - 77: 373 - 38 - 12 = 323
      // for a w of 400.
      const float height = 24.0f + 16.0f + noteHeight(visibleRows[i].note, w - 77.0f);
      layout.placements.push_back({RowPlacement::Kind::channel, i, 30.0f, yy, w - 27.0f, height, !first});
      first = false;
      yy += height;
    }
    if (!first) yy += 4.0f;
    // Without notes, a header and two channels starting at y 4 give 52 + 40 + 40 + 4 = 136, and
    // the next card starts at 4 + 136 + 18 = 158. Channels before the first header get a card with
    // a header height of 0.
    layout.boxes.push_back({4.0f, y, w, yy - y, headerHeight});
    y = yy + 18.0f;
  }
  layout.totalHeight = y;
  return remember(layout, std::move(notes), width);
}

const ListLayout& NotesList::remember(const ListLayout& layout, NoteLayouts notes, float width) const
{
  lastLayout = layout;
  lastNoteLayouts = std::move(notes);
  lastWidth = width;
  // The rows are recognised by address and count alone, so a row changed in place needs a new call
  // of layoutRows before paint shows it at the right height.
  lastRows = visibleRows.data();
  lastRowCount = visibleRows.size();
  return lastLayout;
}

void NotesList::paint(juce::Graphics& g)
{
  if (lastWidth != float(getWidth()) || lastRows != visibleRows.data() || lastRowCount != visibleRows.size())
    layoutRows(float(getWidth()));
  const ListLayout& layout = lastLayout;
  const juce::Rectangle<float> clip = g.getClipBounds().toFloat();
  const auto outside = [&clip](float y, float height) { return y + height < clip.getY() || y > clip.getBottom(); };
  // A tall row or card is cut to the part near the clip, its cut edges lying outside what is drawn: the renderer's
  // coordinates do not reach as far as a long note does.
  const juce::Rectangle<float> near = clip.expanded(24.0f);
  // The margin of 24 is wider than any corner radius used here, so the rounded corners of a cut
  // edge stay out of sight.
  const auto cut = [&near](juce::Rectangle<float> r) { return r.getIntersection(near); };
  for (const SongBox& box : layout.boxes) {
    if (outside(box.y, box.height)) continue;
    const juce::Rectangle<float> r(box.x, box.y, box.width, box.height);
    g.setColour(juce::Colour(45, 47, 51).brighter(0.06f));
    g.fillRoundedRectangle(cut(r), 8.0f);
    juce::Path band;
    const juce::Rectangle<float> head = cut({box.x, box.y, box.width, box.headerHeight});
    band.addRoundedRectangle(head.getX(), head.getY(), head.getWidth(), head.getHeight(), 8.0f, 8.0f, true, true, false,
                             false);
    g.setColour(kRowDark);
    g.fillPath(band);
    g.setColour(juce::Colour(62, 65, 70));
    g.fillRect(juce::Rectangle<float>(box.x, box.y + box.headerHeight - 1.0f, box.width, 1.0f));
    g.drawRoundedRectangle(
        cut({box.x + 0.5f, box.y + 0.5f, juce::jmax(0.0f, box.width - 1.0f), juce::jmax(0.0f, box.height - 1.0f)}), 8.0f,
        1.0f);
  }
  // Rows stand in order of y: only those the clip shows are laid out and drawn.
  const auto first = std::partition_point(layout.placements.begin(), layout.placements.end(),
                                          [&clip](const RowPlacement& p) { return p.y + p.height < clip.getY(); });
  for (auto it = first; it != layout.placements.end() && it->y <= clip.getBottom(); ++it) {
    const RowPlacement& p = *it;
    const NoteRow& row = visibleRows[p.index];
    const bool header = p.kind == RowPlacement::Kind::songHeader, channel = p.kind == RowPlacement::Kind::channel;
    if (p.kind == RowPlacement::Kind::plain) {
      g.setColour(kRowDark);
      g.fillRoundedRectangle(cut({p.x, p.y, p.width, p.height}), 7.0f);
    }
    if (channel && p.separatorAbove) {
      g.setColour(juce::Colour(35, 37, 40).darker(0.1f));
      g.fillRect(juce::Rectangle<float>(p.x, p.y, p.width, 1.0f));
    }
    g.setColour(row.colour);
    g.fillRoundedRectangle(cut({p.x + 7.0f, p.y + 8.0f, channel ? 4.0f : 5.0f, p.height - 16.0f}), 2.0f);

    const float left = p.x + 24.0f, d = juce::jmax(0.0f, p.width - 38.0f), f = header ? 12.0f : 8.0f;
    // What is left of the row's inner height; the name and then the gap are taken from it, never
    // below zero.
    float t = juce::jmax(0.0f, p.height - 2.0f * f);
    const juce::Font nameFont = sairaFont(header ? 19.0f : 15.0f, 0.5f);
    const float nameHeight = juce::jmin(t, header ? 24.0f : 20.0f);
    g.setColour(juce::Colour(240, 241, 243));
    g.setFont(nameFont);
    g.drawText(forDrawing(row.name), juce::Rectangle<float>(left, p.y + f, d, nameHeight),
               juce::Justification::centredLeft, true);
    t -= nameHeight;
    if (row.label.isNotEmpty()) {
      const juce::Font tagFont = sairaFont(9.5f, 1.4f);
      const float tagWidth = textWidth(tagFont, row.label) + 16.0f;
      const float nameWidth = textWidth(nameFont, row.name);
      // The tag follows the name but is held back at the right: with d at 300 and a tag 50 wide, a
      // name of 100 puts it at left + 109, and a name of 400 at left + 251.
      const juce::Rectangle<float> tag(left + juce::jmin(d - tagWidth - 8.0f, nameWidth) + 9.0f,
                                       p.y + f + nameHeight / 2.0f - 7.5f, tagWidth, 15.0f);
      g.setColour(row.pillColour);
      g.drawRoundedRectangle(tag, 7.5f, 1.0f);
      g.setFont(tagFont);
      g.drawText(row.label, tag, juce::Justification::centred, false);
    }
    if (row.note.isNotEmpty()) {
      const float v = juce::jmin(d, 12.0f), gap = juce::jmin(t, 4.0f);
      // Normally finds the layout that layoutRows already made, since the text and the wrap are
      // the same.
      layoutOf(lastNoteLayouts, row.note, d - v).draw(g, {left + v, p.y + f + nameHeight + gap, d - v, t - gap});
    }
  }
}

}  // namespace kelvara::reader
