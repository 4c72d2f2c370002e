// The editor's list of channels: rebuilt from the registry's snapshot, filtered, searched, painted as cards.
#include <algorithm>

#include "../AlbumSync.h"
#include "../QuillmarkProcessor.h"
#include "../ui/Fonts.h"
#include "EditorText.h"
#include "QuillmarkEditor.h"

namespace kelvara {

using namespace colours;

namespace {

// Tokens split at spaces, except between double quotes (the quotes stay in the token).
juce::StringArray SearchTokens(const juce::String& text)
{
  // Runs of spaces give no empty tokens, and a quote left open runs to the end of the text: a "b c
  // gives two tokens, a and "b c.
  juce::StringArray tokens;
  juce::String current;
  bool quoted = false;
  for (auto p = text.getCharPointer(); !p.isEmpty();) {
    const juce::juce_wchar c = p.getAndAdvance();
    if (c == '"') quoted = !quoted;
    if (c == ' ' && !quoted) {
      if (current.isNotEmpty()) tokens.add(current);
      current.clear();
    } else {
      current += juce::String::charToString(c);
    }
  }
  if (current.isNotEmpty()) tokens.add(current);
  return tokens;
}

}  // namespace

// Rows are copies, so their processor pointer may outlive the processor. It is compared with a
// fresh snapshot before use, together with the id, because a new processor can get the address of
// a deleted one. The project row has no processor and gives null.
QuillmarkProcessor* QuillmarkEditor::liveProcessorOf(const InstanceInfo& row) const
{
  if (!row.processor) return nullptr;
  for (const InstanceInfo& live : NotesRegistry::instance().snapshot())
    if (live.processor == row.processor && live.instanceId == row.instanceId) return row.processor;
  return nullptr;
}

// The pointer leads into listRows and is void once rebuildList clears the list; null when the
// viewed row is not listed.
const InstanceInfo* QuillmarkEditor::findViewedRow() const
{
  for (const InstanceInfo& row : listRows)
    if (row.instanceId == viewKey) return &row;
  return nullptr;
}

juce::String QuillmarkEditor::rowLabel(const InstanceInfo& row) const
{
  return row.displayName.isNotEmpty() ? row.displayName : "Kanal ohne Namen (" + row.instanceId.substring(0, 4) + ")";
}

// Each token must occur in the label or the note, not necessarily in the same one. An empty search
// has no tokens and matches.
bool QuillmarkEditor::matchesSearch(const InstanceInfo& row) const
{
  const juce::String label = rowLabel(row);
  for (const juce::String& token : SearchTokens(searchEditor.getText().trim()))
    if (!label.containsIgnoreCase(token) && !row.note.containsIgnoreCase(token)) return false;
  return true;
}

void QuillmarkEditor::rebuildList()
{
  if (albumPanel.isVisible()) {
    refreshAlbumPanel();
  } else {
    // With the panel hidden, it is refreshed only when the button no longer agrees with the
    // project's album link.
    const bool linked = processor.getSync().membershipOf(processor.getProjectId()).albumPath.isNotEmpty();
    if (linked != albumButton.getToggleState()) refreshAlbumPanel();
  }
  const juce::String projectId = processor.getProjectId();
  const bool onlyWithNotes = onlyWithNotesToggle.getToggleState();
  listRows.clear();
  channelCount = notedChannelCount = 0;
  NotesRegistry& registry = NotesRegistry::instance();
  for (const InstanceInfo& e : registry.snapshot()) {
    if (!allProjects && e.projectId != projectId) continue;
    // Counted before the filters, so the totals include channels that the toggle or the search
    // hides.
    ++channelCount;
    const bool hasNote = e.note.trim().isNotEmpty();
    if (hasNote) ++notedChannelCount;
    // The toggle spares the own channel and the viewed one; the search below spares just the
    // viewed one, so typing a search does not take away the row being edited.
    const bool hidden = onlyWithNotes && !hasNote && e.processor != &processor && e.instanceId != viewKey;
    if (!hidden && (matchesSearch(e) || e.instanceId == viewKey)) listRows.push_back(e);
  }
  // The own channel comes first, the rest by label with numbers compared as numbers: "Spur 2"
  // before "Spur 10".
  std::stable_sort(listRows.begin(), listRows.end(), [this](const InstanceInfo& a, const InstanceInfo& b) {
    const bool ownA = a.processor == &processor, ownB = b.processor == &processor;
    if (ownA != ownB) return ownA;
    return rowLabel(a).compareNatural(rowLabel(b), false) < 0;
  });
  // Inserted after the sort, so it stands above the own channel, and left out of both counts.
  InstanceInfo project{nullptr, projectKey, projectId, "Projekt", amber, registry.projectNote(projectId)};
  if (matchesSearch(project) || viewKey == projectKey) listRows.insert(listRows.begin(), project);
  // The viewed channel may have gone or changed project; the view then falls back to the own
  // channel.
  if (!findViewedRow()) viewKey = processor.instanceId;

  // The list box has to learn the new row count before a row is selected by its new index.
  listBox.updateContent();
  for (size_t i = 0; i < listRows.size(); ++i)
    if (listRows[i].instanceId == viewKey)
      listBox.selectRow(static_cast<int>(i), true, true);
  // A note or colour can change while row count and selection stay the same, so the rows are
  // painted anew regardless.
  listBox.repaint();

  if (const InstanceInfo* r = findViewedRow()) {
    // A field with the keyboard is left alone, or a rebuild would overwrite what is being typed.
    // Equal text is not set again, which would disturb the caret.
    if (!noteEditor.hasKeyboardFocus(true) && noteEditor.getText() != r->note)
      noteEditor.setText(r->note, juce::dontSendNotification);
    QuillmarkProcessor* target = liveProcessorOf(*r);
    const juce::String name = r->instanceId == projectKey ? "Ganzes Projekt" : target ? target->getTrackName() : "";
    if (!channelNameEditor.hasKeyboardFocus(true) && channelNameEditor.getText() != name)
      channelNameEditor.setText(name, juce::dontSendNotification);
  }
  channelNameEditor.setReadOnly(viewKey == projectKey);
  projectButton.setToggleState(viewKey == projectKey, juce::dontSendNotification);
  updateHeaderColours();
  repaint();
}

// Unlike rebuildList, this replaces the texts even in a focused field, since they belong to the
// row viewed before.
void QuillmarkEditor::showViewedRow()
{
  if (const InstanceInfo* r = findViewedRow()) {
    noteEditor.setText(r->note, juce::dontSendNotification);
    QuillmarkProcessor* target = liveProcessorOf(*r);
    channelNameEditor.setText(r->instanceId == projectKey ? "Ganzes Projekt" : target ? target->getTrackName() : "",
                              juce::dontSendNotification);
  }
  channelNameEditor.setReadOnly(viewKey == projectKey);
  projectButton.setToggleState(viewKey == projectKey, juce::dontSendNotification);
  updateHeaderColours();
  repaint();
}

int QuillmarkEditor::getNumRows() { return static_cast<int>(listRows.size()); }

void QuillmarkEditor::selectedRowsChanged(int last)
{
  // Without a selection the index is -1. The test against viewKey also ends the callback that
  // rebuildList's own selectRow sets off.
  if (last < 0 || last >= getNumRows() || listRows[static_cast<size_t>(last)].instanceId == viewKey) return;
  viewKey = listRows[static_cast<size_t>(last)].instanceId;
  showViewedRow();
}

void QuillmarkEditor::listBoxItemClicked(int row, const juce::MouseEvent& event)
{
  if (event.mods.isPopupMenu() && row >= 0 && row < getNumRows()) showListMenu(&listRows[static_cast<size_t>(row)]);
}

void QuillmarkEditor::backgroundClicked(const juce::MouseEvent& event)
{
  if (event.mods.isPopupMenu()) showListMenu(nullptr);
}

void QuillmarkEditor::showListMenu(const InstanceInfo* row)
{
  juce::PopupMenu menu;
  if (row) {
    menu.addItem(1, "Diesem Projekt zuordnen", row->processor && row->projectId != processor.getProjectId());
    menu.addSeparator();
  }
  menu.addItem(2, "Notizen aus allen offenen Projekten zeigen", true, allProjects);
  // The menu answers later, when a rebuild may have emptied listRows, so the row is copied rather
  // than pointed to; the SafePointer covers an editor deleted meanwhile.
  const InstanceInfo clicked = row ? *row : InstanceInfo{};
  juce::Component::SafePointer<QuillmarkEditor> self(this);
  // Inside the editor, so it paints as the editor does, not on JUCE's slow repaint timer.
  const auto options = juce::PopupMenu::Options().withMousePosition().withParentComponent(this);
  // A menu dismissed without a choice gives 0 and changes nothing.
  menu.showMenuAsync(options, [self, clicked](int result) {
    if (!self) return;
    if (result == 1) {
      if (QuillmarkProcessor* target = self->liveProcessorOf(clicked))
        target->setProjectId(self->processor.getProjectId());
    } else if (result == 2) {
      self->allProjects = !self->allProjects;
      // Set without a notification, hence the explicit rebuild after it.
      self->allProjectsToggle.setToggleState(self->allProjects, juce::dontSendNotification);
      self->rebuildList();
    }
  });
}

void QuillmarkEditor::paintListBoxItem(int index, juce::Graphics& g, int width, int height, bool selected)
{
  if (index < 0 || index >= getNumRows()) return;
  const InstanceInfo& row = listRows[static_cast<size_t>(index)];
  // A row of 200 by 60 gives a card of 188 by 50 at (6, 5); the clamps keep tiny rows from
  // negative sizes.
  const juce::Rectangle<float> card(6, 5, std::max(width - 12.0f, 0.0f), std::max(height - 10.0f, 0.0f));
  const juce::Colour base(0xFF1C1D20);
  g.setColour(base);
  g.fillRoundedRectangle(card, 7.0f);
  if (selected) {
    // Alpha 0 stands for a channel without a colour, which glows in the dim text colour instead.
    const juce::Colour glow = row.colour.getAlpha() != 0 ? row.colour : textDim;
    juce::Path outline;
    outline.addRoundedRectangle(card, 7.0f);
    juce::DropShadow(glow.withAlpha(static_cast<juce::uint8>(0x8C)), 10, {}).drawForPath(g, outline);
    // The shadow also darkens the card's inside, so the base is filled again before the tint goes
    // on.
    g.setColour(base);
    g.fillRoundedRectangle(card, 7.0f);
    if (tint > 0.005f) {
      g.setColour(glow.withAlpha(std::min(tint, 0.9f)));
      g.fillRoundedRectangle(card, 7.0f);
    }
    g.setColour(glow);
    g.drawRoundedRectangle(6.5f, 5.5f, std::max(card.getWidth() - 1, 0.0f), std::max(card.getHeight() - 1, 0.0f), 7.0f,
                           1.5f);
  }
  g.setColour(row.colour.getAlpha() != 0 ? row.colour : disabled.withAlpha(static_cast<juce::uint8>(0x99)));
  g.fillRoundedRectangle(13.0f, 13.0f, 5.0f, card.getHeight() - 16.0f, 2.5f);

  // For the 200 by 60 row: tw is 156, ch is 38 and nh is 18, which leaves 20 pixels of height for
  // the note.
  const float tw = std::max(width - 44.0f, 0.0f), ch = std::max(card.getHeight() - 12.0f, 0.0f), nh = std::min(ch, 18.0f);
  const juce::String label = rowLabel(row);
  const juce::Font labelFont = sairaFont(14.0f, 0.5f);
  const bool own = row.processor == &processor;
  // The own row's label ends where its badge begins, a long name with an ellipsis before it.
  const float labelWidth = own ? std::max(tw - 52, 0.0f) : tw;
  drawTextIn(g, label, labelFont, selected ? textBright : colours::text, {28, 11, labelWidth, nh},
             juce::Justification::centredLeft);
  if (own) {
    // The badge follows the label but stops at the room reserved for it: with tw 156, a label 60
    // wide puts it at 95, one of 104 or more at 139.
    const float bx = 28 + std::min(tw - 52, textWidth(label, labelFont)) + 7, by = 11 + nh / 2 - 7;
    g.setColour(cyan.withAlpha(static_cast<juce::uint8>(0xBF)));
    g.drawRoundedRectangle(bx, by, 46, 14, 7.0f, 1.0f);
    drawTextIn(g, "HIER", sairaFont(9.0f, 1.4f), cyan, {bx, by, 46, 14}, juce::Justification::centred);
  }
  // Each line break character becomes a space, so a note of several lines is painted as one.
  const juce::String note = row.note.trim().replaceCharacters("\r\n", "  ");
  g.setFont(sairaFont(12.5f, 0.0f));
  g.setColour(note.isEmpty() ? dimGrey : textDim);
  // One line at a minimum scale of 1 means a long note is cut short, not squeezed.
  g.drawFittedText(note.isEmpty() ? juce::String("keine Notiz") : forDrawing(note),
                   juce::Rectangle<float>(28, 11 + nh, tw, ch - nh).toNearestInt(), juce::Justification::topLeft, 1,
                   1.0f);
}

// Built from listRows, so the current filter, search and order apply to the text as well; rows
// with blank notes are skipped.
juce::String QuillmarkEditor::allNotesText() const
{
  juce::String text;
  for (const InstanceInfo& row : listRows)
    if (row.note.trim().isNotEmpty()) text << "== " << rowLabel(row) << " ==\n" << row.note.trim() << "\n\n";
  return text.isEmpty() ? juce::String("(keine Notizen)") : text;
}

}  // namespace kelvara
