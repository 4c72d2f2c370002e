/*
 * Turns notes into two texts: an HTML page for one project and a plain text of list rows for the
 * clipboard. writeNotesHtml reads the project, has its channels merged and sorted by name, and
 * appends the page front to back to one TextBuilder, with the style sheet inline. Text taken from
 * the project goes in through appendHtmlEscaped, while literals and the computed bar colour go in
 * raw. clipboardText works on rows that the caller has already chosen, so it neither reads files
 * nor sorts.
 */
#include "NotesText.h"

#include <algorithm>
#include <unordered_map>

#include "import/TextBuilder.h"

namespace kelvara::reader {

namespace {

// Pairs of selector and declarations, which writeNotesHtml joins as selector{declarations}. The
// rule for .row .bar is more specific than .bar, so a channel's bar is 4px wide where the head's
// is 5px.
const char* const kStyleSheet[][2] = {
    {":root", "color-scheme:dark"},
    {"body", "margin:0;padding:22px;background:#111317;color:#d6d8dc;font:15px/1.45 -apple-system,BlinkMacSystemFont,"
             "'Segoe UI',Helvetica,Arial,sans-serif"},
    {".band", "display:flex;align-items:baseline;gap:14px;margin:0 0 16px 2px"},
    {".kind", "font-size:10.5px;letter-spacing:.22em;color:#8c8f95"},
    {".daw", "font-size:10.5px;letter-spacing:.18em;color:#8c8f95;margin-left:auto"},
    {".song", "border:1px solid #3e4146;border-radius:9px;overflow:hidden;background:#33363a"},
    {".head", "background:#1a1c1e;border-bottom:1px solid #3e4146;padding:14px 18px 14px 18px;display:flex;gap:16px"},
    {".bar", "flex:0 0 5px;border-radius:3px;background:#ffb74a"},
    {".title", "font-size:20px;font-weight:500;color:#f0f1f3"},
    {".pn", "margin:6px 0 0 12px;color:#d6d8dc"},
    {".row", "margin-left:26px;padding:11px 16px 11px 0;display:flex;gap:16px;border-top:1px solid #2a2c2f"},
    {".row:first-child", "border-top:0"},
    {".row .bar", "flex:0 0 4px;margin-left:7px"},
    {".name", "font-weight:500;color:#f0f1f3"},
    {".tag", "display:inline-block;margin-left:9px;padding:0 8px;border:1px solid rgba(62,232,242,.75);border-radius:8px;"
             "font-size:9.5px;letter-spacing:.14em;color:rgba(62,232,242,.85);vertical-align:2px"},
    {".note", "margin:3px 0 0 12px"},
    {".empty", "padding:16px 18px 16px 44px;color:#8c8f95"},
    {".foot", "margin-top:16px;font-size:11px;letter-spacing:.06em;color:#585b61"},
};

// A fully transparent colour counts as unset and gets a default: cyan mixed 30 percent towards the
// card's grey for plug-in notes, plain grey for DAW notes.
juce::String barColour(const MergedChannel& e)
{
  juce::Colour c = e.colour;
  if (c.isTransparent())
    c = e.fromPlugin ? juce::Colour(62, 232, 242).interpolatedWith(juce::Colour(51, 54, 58), 0.3f) : juce::Colour(88, 91, 97);
  // JUCE would write the alpha first, where CSS reads red, so it is left out; the plain grey
  // becomes #585B61.
  return "#" + c.toDisplayString(false);
}

// A stable sort by natural name order. A project may hold a great many notes of a few tracks, so the distinct names
// are sorted and the entries then placed by their name's rank.
std::vector<MergedChannel> sortedByName(std::vector<MergedChannel> entries)
{
  // names holds the distinct names in order of first appearance, and nameOf gives each entry's
  // place there. For Kick, Bass, Kick, names is Kick, Bass and nameOf is 0, 1, 0.
  std::unordered_map<juce::String, size_t> nameIndex;
  std::vector<juce::String> names;
  std::vector<size_t> nameOf(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    // names.size() is read before the push, so a new name gets the index it is about to take; for
    // a known name the map stays as it is and at points to the earlier index.
    const auto [at, fresh] = nameIndex.try_emplace(entries[i].name, names.size());
    if (fresh) names.push_back(entries[i].name);
    nameOf[i] = at->second;
  }
  std::vector<size_t> order(names.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Only indices are sorted, so the places in nameOf stay valid. Case is ignored, so Bass and bass
  // compare equal.
  std::stable_sort(order.begin(), order.end(),
                   [&names](size_t a, size_t b) { return names[a].compareNatural(names[b], false) < 0; });
  // Names that compare equal share a rank, so their entries keep their order among each other.
  std::vector<size_t> rank(names.size());
  // Walks the names in sorted order and raises the rank only where a name is greater than the one
  // before. In the example order is 1, 0, so Bass gets rank 0 and Kick rank 1.
  for (size_t i = 0, r = 0; i < order.size(); ++i) {
    if (i > 0 && names[order[i - 1]].compareNatural(names[order[i]], false) < 0) ++r;
    rank[order[i]] = r;
  }
  // A counting sort over the ranks. Counts go one slot up, so the running sum turns start[r] into
  // the first output place of rank r: one Bass and two Kick give 0, 1, 2 and then 0, 1, 3.
  std::vector<size_t> start(names.size() + 1, 0);
  for (size_t i = 0; i < entries.size(); ++i) ++start[rank[nameOf[i]] + 1];
  for (size_t r = 1; r < start.size(); ++r) start[r] += start[r - 1];
  std::vector<MergedChannel> sorted(entries.size());
  // Placing an entry moves its rank's start up by one, so the two Kick entries land at 1 and 2 in
  // their input order, behind Bass at 0.
  for (size_t i = 0; i < entries.size(); ++i) sorted[start[rank[nameOf[i]]]++] = std::move(entries[i]);
  return sorted;
}

}  // namespace

juce::String escapeHtml(const juce::String& text) { return TextBuilder().appendHtmlEscaped(text).toString(); }

juce::String writeNotesHtml(const juce::File& projectFile)
{
  const ProjectNotes notes = readProjectNotes(projectFile);
  const juce::String title = notes.albumSong.isNotEmpty() ? notes.albumSong : projectFile.getFileNameWithoutExtension();
  const juce::String projectNote = notes.ok ? mergedProjectNote(notes) : notes.message;
  const std::vector<MergedChannel> entries = sortedByName(mergedChannels(notes));

  TextBuilder page;
  page << "<!doctype html><html lang=\"de\"><head><meta charset=\"utf-8\"><style>";
  for (const auto& rule : kStyleSheet) page << rule[0] << "{" << rule[1] << "}";
  page << "</style></head><body>";
  page << "<div class=\"band\"><span class=\"kind\">KV QUILLMARK</span><span class=\"daw\">";
  page.appendHtmlEscaped(notes.daw.toUpperCase()) << "</span></div>";
  page << "<div class=\"song\"><div class=\"head\"><div class=\"bar\"></div><div><div class=\"title\">";
  page.appendHtmlEscaped(title) << "</div>";
  if (projectNote.isNotEmpty()) {
    page << "<div class=\"pn\">";
    page.appendHtmlEscaped(projectNote) << "</div>";
  }
  page << "</div></div><div class=\"rows\">";
  for (const MergedChannel& e : entries) {
    page << "<div class=\"row\"><div class=\"bar\" style=\"background:" << barColour(e) << "\"></div><div>"
         << "<div class=\"name\">";
    page.appendHtmlEscaped(e.name);
    if (e.fromPlugin) page << "<span class=\"tag\">KV QUILLMARK</span>";
    page << "</div>";
    if (e.note.isNotEmpty()) {
      page << "<div class=\"note\">";
      page.appendHtmlEscaped(e.note) << "</div>";
    }
    page << "</div></div>";
  }
  // Shown only after a successful read; on failure the head already carries the message.
  if (entries.empty() && notes.ok) page << "<div class=\"empty\">Keine Kanalnotizen in diesem Projekt.</div>";
  page << "</div></div>";
  page << "<div class=\"foot\">";
  // The literal is split after \x96 because a hex escape takes in all hex digits that follow, and
  // the f of the word is one.
  page.appendHtmlEscaped(juce::String::fromUTF8("Mehrere Songs zusammen ansehen: Dateien markieren, Rechtsklick \xe2\x80\xba "
                                                "\xc3\x96" "ffnen mit \xe2\x80\xba KV Quillmark Reader"))
      << "</div></body></html>";
  return page.toString();
}

juce::String clipboardText(const std::vector<NoteRow>& visibleRows)
{
  TextBuilder text;
  for (const NoteRow& row : visibleRows) {
    if (row.isSongHeader)
      text << "##### " << row.name << " #####\n";
    else
      text << "== " << row.name << " ==\n";
    if (row.note.isNotEmpty()) text << row.note << "\n";
    text << "\n";
  }
  // Drops the blank line after the last row; without rows the result is empty.
  return text.toString().trim();
}

}  // namespace kelvara::reader
