#include "NotesText.h"

#include <algorithm>

namespace kelvara::reader {

namespace {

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

struct Entry {
  juce::String name, note;
  bool fromPlugin = false;
  juce::Colour colour;
};

juce::String barColour(const Entry& e)
{
  juce::Colour c = e.colour;
  if (c.isTransparent())
    c = e.fromPlugin ? juce::Colour(62, 232, 242).interpolatedWith(juce::Colour(51, 54, 58), 0.3f) : juce::Colour(88, 91, 97);
  return "#" + c.toDisplayString(false);
}

}  // namespace

juce::String escapeHtml(const juce::String& text)
{
  return text.replace("&", "&amp;")
      .replace("<", "&lt;")
      .replace(">", "&gt;")
      .replace("\"", "&quot;")
      .replace("\r\n", "\n")
      .replace("\n", "<br>");
}

juce::String writeNotesHtml(const juce::File& projectFile)
{
  const ProjectNotes notes = readProjectNotes(projectFile);
  const juce::String title = notes.albumSong.isNotEmpty() ? notes.albumSong : projectFile.getFileNameWithoutExtension();
  const juce::String projectNote = notes.ok ? mergedProjectNote(notes) : notes.message;

  std::vector<ChannelNote> channels = notes.channels;
  std::stable_partition(channels.begin(), channels.end(), [](const ChannelNote& c) { return c.fromPlugin; });
  std::vector<Entry> entries;
  for (const ChannelNote& c : channels) {
    if (c.name.isNotEmpty() && !c.fromPlugin) {
      const auto last = std::find_if(entries.rbegin(), entries.rend(), [&](const Entry& e) { return e.name == c.name; });
      if (last != entries.rend() && last->fromPlugin) {
        last->note += dawNoteSuffix(notes.daw, c.note);
        continue;
      }
    }
    entries.push_back({c.name.isNotEmpty() ? c.name : juce::String(kUnnamedChannel), c.note.trim(), c.fromPlugin, c.colour});
  }
  std::stable_sort(entries.begin(), entries.end(),
                   [](const Entry& a, const Entry& b) { return a.name.compareNatural(b.name, false) < 0; });

  juce::String page;
  page << "<!doctype html><html lang=\"de\"><head><meta charset=\"utf-8\"><style>";
  for (const auto& rule : kStyleSheet) page << rule[0] << "{" << rule[1] << "}";
  page << "</style></head><body>";
  page << "<div class=\"band\"><span class=\"kind\">KV QUILLMARK</span><span class=\"daw\">"
       << escapeHtml(notes.daw.toUpperCase()) << "</span></div>";
  page << "<div class=\"song\"><div class=\"head\"><div class=\"bar\"></div><div><div class=\"title\">" << escapeHtml(title)
       << "</div>";
  if (projectNote.isNotEmpty()) page << "<div class=\"pn\">" << escapeHtml(projectNote) << "</div>";
  page << "</div></div><div class=\"rows\">";
  for (const Entry& e : entries) {
    page << "<div class=\"row\"><div class=\"bar\" style=\"background:" << barColour(e) << "\"></div><div>"
         << "<div class=\"name\">" << escapeHtml(e.name);
    if (e.fromPlugin) page << "<span class=\"tag\">KV QUILLMARK</span>";
    page << "</div>";
    if (e.note.isNotEmpty()) page << "<div class=\"note\">" << escapeHtml(e.note) << "</div>";
    page << "</div></div>";
  }
  if (entries.empty() && notes.ok)
    page << "<div class=\"empty\">" << escapeHtml("Keine Kanalnotizen in diesem Projekt.") << "</div>";
  page << "</div></div>";
  page << "<div class=\"foot\">"
       << escapeHtml(juce::String::fromUTF8("Mehrere Songs zusammen ansehen: Dateien markieren, Rechtsklick \xe2\x80\xba "
                                            "\xc3\x96" "ffnen mit \xe2\x80\xba KV Quillmark Reader"))
       << "</div></body></html>";
  return page;
}

juce::String clipboardText(const std::vector<NoteRow>& visibleRows)
{
  juce::String text;
  for (const NoteRow& row : visibleRows) {
    text << (row.isSongHeader ? "##### " + row.name + " #####" : "== " + row.name + " ==") << "\n";
    if (row.note.isNotEmpty()) text << row.note << "\n";
    text << "\n";
  }
  return text.trim();
}

}  // namespace kelvara::reader
