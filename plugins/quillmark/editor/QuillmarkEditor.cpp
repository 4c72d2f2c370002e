/*
 * Builds the plug-in's window, ties its fields to the registry and the processors, and lays out
 * and paints everything around them. viewKey says whose note is in the large field: an instance
 * id, or projectKey for the project note. Typing writes straight to that target, and registry
 * broadcasts come back through changeListenerCallback to rebuild the list. resized works out the
 * rectangles that paint later draws into, so the two have to change together. Repaint requests
 * pass through RepaintRequests to one asynchronous update, which asks for the picture at once and
 * tries again shortly if it cannot go out yet.
 */
#include "QuillmarkEditor.h"

#include "../AlbumSync.h"
#include "../QuillmarkProcessor.h"
#include "../ui/Fonts.h"
#include "../ui/Surfaces.h"
#include "../vst3/WrapperMessageThread.h"
#include "DisplayConnection.h"
#include "EditorText.h"

namespace kelvara {

using namespace colours;

// The window opens on this instance's own note. Children and panels are set up before setSize,
// because that runs resized, which places them all. Style, list and viewed note come last, when
// everything they touch exists.
QuillmarkEditor::QuillmarkEditor(QuillmarkProcessor& p)
    : juce::AudioProcessorEditor(p), processor(p), viewKey(p.instanceId)
{
  vst3::editorOpened();  // a host's run loop may watch JUCE's descriptors from now on (VST3)
  setLookAndFeel(&lookAndFeel);
  juce::PropertiesFile& settings = getSettings();
  postItStyle = settings.getBoolValue("postItStyle", true);
  tint = static_cast<float>(settings.getDoubleValue("tint", 0.5));
  // Restored without notification, so that loading a setting does not act like a click on the
  // toggle.
  onlyWithNotesToggle.setToggleState(settings.getBoolValue("onlyWithNotes", true), juce::dontSendNotification);

  channelNameEditor.setFont(sairaFont(21.0f, 0.4f));
  channelNameEditor.setIndents(0, 4);
  channelNameEditor.setTooltip(U8("Kanalname. Liefert die DAW keinen, kannst du ihn hier eintragen."));
  // The row is looked up at every change, since the viewed channel may belong to another instance.
  // With no row or no live processor, as for the project note, the typed name goes nowhere.
  channelNameEditor.onTextChange = [this] {
    const InstanceInfo* row = findViewedRow();
    if (QuillmarkProcessor* target = row ? liveProcessorOf(*row) : nullptr)
      target->setTrackName(channelNameEditor.getText());
  };
  channelNameEditor.onReturnKey = [this] { noteEditor.grabKeyboardFocus(); };
  addAndMakeVisible(channelNameEditor);

  noteEditor.setMultiLine(true, true);
  noteEditor.setReturnKeyStartsNewLine(true);
  noteEditor.setScrollbarsShown(true);
  // The target is chosen by viewKey at the moment of the change. viewKey must therefore already
  // match the field's content whenever a change is notified, or the text is stored under the wrong
  // key.
  noteEditor.onTextChange = [this] {
    if (viewKey != projectKey)
      NotesRegistry::instance().setInstanceNote(viewKey, noteEditor.getText());
    else
      NotesRegistry::instance().setProjectNote(processor.getProjectId(), noteEditor.getText());
  };
  addAndMakeVisible(noteEditor);

  listBox.setRowHeight(60);
  listBox.setOutlineThickness(0);
  listBox.getViewport()->setSingleStepSizes(20, 60);
  addAndMakeVisible(listBox);

  searchEditor.setFont(sairaFont(13.0f, 0.3f));
  searchEditor.setIndents(26, 5);
  searchEditor.setTextToShowWhenEmpty(U8("Suchen …"), disabled);
  searchEditor.setColour(juce::TextEditor::textColourId, textBright);
  searchEditor.setColour(juce::CaretComponent::caretColourId, amber);
  searchEditor.onTextChange = [this] { rebuildList(); };
  // clear() does not call onTextChange, so the list has to be rebuilt here.
  searchEditor.onEscapeKey = [this] {
    searchEditor.clear();
    rebuildList();
  };
  addAndMakeVisible(searchEditor);

  copyButton.setTooltip(U8("Alle Notizen als Text in die Zwischenablage, z.B. zum Weitergeben"));
  copyButton.onClick = [this] { juce::SystemClipboard::copyTextToClipboard(allNotesText()); };
  projectButton.setTooltip(U8("Notiz für das ganze Projekt, nicht nur für diesen Kanal"));
  // Leaving the project note leads back to this instance's own channel, not to the one viewed
  // before: from another channel, two clicks end at the own one. viewKey changes first because
  // both calls after it depend on it.
  projectButton.onClick = [this] {
    viewKey = viewKey != projectKey ? projectKey : processor.instanceId;
    rebuildList();
    showViewedRow();
    noteEditor.grabKeyboardFocus();
  };
  albumButton.setTooltip(
      U8("Album: die Notizen aller Songs eines Albums in einer Excel-Datei (iCloud Drive, Dropbox …)"));
  addAndMakeVisible(copyButton);
  addAndMakeVisible(projectButton);
  addAndMakeVisible(albumButton);
  setUpAlbumPanel();

  settingsButton.setClickingTogglesState(true);
  settingsButton.setTooltip("Einstellungen");
  addAndMakeVisible(settingsButton);
  setUpSettingsPanel();

  // The true includes nested children, so mouseDown, mouseEnter and mouseExit also hear events
  // that land on a button, a field or the list.
  addMouseListener(this, true);
  NotesRegistry::instance().addChangeListener(this);
  // The component takes ownership of this object and deletes it when another one, or null, is set.
  setCachedComponentImage(new RepaintRequests(*this));

  setResizable(true, true);
  setResizeLimits(560, 360, 1600, 1200);
  setSize(760, 470);

  applyNoteStyle();
  rebuildList();
  showViewedRow();
}

QuillmarkEditor::~QuillmarkEditor()
{
  // Removed first, so that repaints caused by the rest of the teardown no longer ask for updates.
  setCachedComponentImage(nullptr);
  tooltipWindow.reset();
  NotesRegistry::instance().removeChangeListener(this);
  removeMouseListener(this);
  // lookAndFeel is a member and is destroyed before the component base class, which must not keep
  // pointing to it.
  setLookAndFeel(nullptr);
  vst3::editorClosed();
  x11::editorClosed();
}

void QuillmarkEditor::changeListenerCallback(juce::ChangeBroadcaster*) { rebuildList(); }

void QuillmarkEditor::mouseDown(const juce::MouseEvent& event)
{
  juce::Component* pressed = event.eventComponent;
  // True for the panel itself and for anything nested in it, so using a panel's controls does not
  // close it.
  auto inside = [pressed](juce::Component& panel) {
    return pressed == &panel || (pressed && panel.isParentOf(pressed));
  };
  // A press on the gear is left to the gear itself; closing the panel here would interfere with
  // the click that follows.
  if (settingsPanel.isVisible() && pressed != &settingsButton && !inside(settingsPanel)) {
    // The gear is a toggle, so its state has to follow the panel when the panel is closed from
    // elsewhere.
    settingsButton.setToggleState(false, juce::dontSendNotification);
    settingsPanel.setVisible(false);
  }
  if (albumPanel.isVisible() && pressed != &albumButton && !inside(albumPanel)) albumPanel.setVisible(false);
}

// The first paint after the editor lands in a window goes out with the next message, as every later one does.
void QuillmarkEditor::parentHierarchyChanged()
{
  // Also called when the editor is taken out of a window; there is no peer then and nothing to do.
  if (auto* peer = getPeer()) {
    x11::followClicksForKeyboardFocus(peer->getNativeHandle());
    triggerAsyncUpdate();
  }
}

bool QuillmarkEditor::RepaintRequests::invalidateAll()
{
  // Many requests before the next message collapse into one update. Returning true lets JUCE carry
  // on with the normal invalidation; false would swallow the repaint.
  editor.triggerAsyncUpdate();
  return true;
}

void QuillmarkEditor::handleAsyncUpdate()
{
  // An update may arrive when the window is already gone. It is dropped, and
  // parentHierarchyChanged asks again once there is a new one.
  auto* peer = getPeer();
  if (!peer) return;
  x11::slowDownRepaintTimers();  // again, should JUCE have looked at the displays anew
  // A picture still on its way to the server holds the next one back for the moment it takes.
  if (!x11::paintWaitingNow(*peer)) paintRetry.startTimer(2);
}

QuillmarkEditor::CaretsFollowFocus::CaretsFollowFocus(QuillmarkEditor& e) : editor(e)
{
  // The constructor already reaches into the four text fields, so this member has to stay declared
  // after them in the editor. The call with null hides all carets until a field gets the keyboard.
  juce::Desktop::getInstance().addFocusChangeListener(this);
  globalFocusChanged(nullptr);
}

QuillmarkEditor::CaretsFollowFocus::~CaretsFollowFocus() { juce::Desktop::getInstance().removeFocusChangeListener(this); }

void QuillmarkEditor::CaretsFollowFocus::globalFocusChanged(juce::Component* focused)
{
  for (juce::TextEditor* field :
       {&editor.channelNameEditor, &editor.noteEditor, &editor.searchEditor, &editor.songTitleEditor})
    field->setCaretVisible(focused != nullptr && (focused == field || field->isParentOf(focused)));
}

void QuillmarkEditor::mouseEnter(const juce::MouseEvent&)
{
  if (!tooltipWindow) tooltipWindow.emplace(this, 600);
}

void QuillmarkEditor::mouseExit(const juce::MouseEvent& event)
{
  // Moving from the editor onto one of its children is an exit too, hence the check that includes
  // children. Events from the tooltip window itself are ignored, as the reset would destroy the
  // component they come from.
  if (tooltipWindow && event.eventComponent != &*tooltipWindow && !isMouseOver(true)) tooltipWindow.reset();
}

void QuillmarkEditor::resized()
{
  const float W = static_cast<float>(getWidth()), H = static_cast<float>(getHeight());
  outerBounds = {8.0f, 8.0f, std::max(W - 16.0f, 0.0f), std::max(H - 16.0f, 0.0f)};
  headerBounds = {outerBounds.getX() + 1.0f, 9.0f, std::max(outerBounds.getWidth() - 2.0f, 0.0f), 46.0f};
  footerLineY = outerBounds.getBottom() - 24.0f;

  const int cy = static_cast<int>(headerBounds.getY() + headerBounds.getHeight() / 2.0f);
  // The header is laid out from the right, each button placed from its neighbour. At 760 wide the
  // gear starts at 711, the album button at 432 and the project button at 326, which leaves the
  // name field 213. The 236 between gear and album button makes room for the counter that paint
  // draws there.
  settingsButton.setBounds(juce::Rectangle<int>(28, 28).withCentre({static_cast<int>(headerBounds.getRight() - 26), cy}));
  albumButton.setBounds(juce::Rectangle<int>(86, 26).withCentre({settingsButton.getX() - 236, cy}));
  projectButton.setBounds(juce::Rectangle<int>(96, 26).withCentre({albumButton.getX() - 58, cy}));
  const float nameX = headerBounds.getX() + 92.0f;
  channelNameEditor.setBounds(juce::Rectangle<float>(nameX, headerBounds.getY() + 8.0f,
                                                     projectButton.getX() - 12.0f - nameX,
                                                     headerBounds.getHeight() - 16.0f)
                                  .toNearestInt());

  settingsPanel.setBounds(static_cast<int>(headerBounds.getRight()) - 300, static_cast<int>(headerBounds.getBottom()) + 4,
                          292, 286);
  layoutAlbumPanel();

  const float m = outerBounds.getWidth() - 28.0f;
  const float top = headerBounds.getBottom() + 14.0f;
  const float h = footerLineY - 12.0f - top;
  const float left = outerBounds.getX() + 14.0f;
  // The list takes a third of the width, held between 190 and 300. At 760 wide, m is 716 and L
  // about 236; after the gap of 18, about 462 remain for the note.
  const float L = std::min(m, juce::jlimit(190.0f, 300.0f, 0.33f * m));
  const float listX = left + m - L;
  const float gap = std::min(m - L, 18.0f);
  const float N = m - L - gap;
  noteBounds = postItStyle ? juce::Rectangle<float>(left + 4, top + 2, std::max(N - 8, 0.0f), std::max(h - 4, 0.0f))
                           : juce::Rectangle<float>(left, top, N, h);
  const float B = std::min(L, 86.0f), v = std::min(h, 24.0f);
  listHeaderBounds = {listX, top, L - B, v};
  copyButton.setBounds(juce::Rectangle<float>(listX + L - B, top + 1, B, std::max(v - 2, 0.0f)).toNearestInt());
  // Each height is capped by what is left, so the list gets the rest. At 470 high, h is 357: 24
  // for the heading, 4 gap, 26 search, 6 gap and 297 for the list.
  const float d = std::min(h - v, 4.0f), h2 = h - v - d, e = std::min(h2, 26.0f), top2 = top + v + d;
  searchBounds = {listX, top2, L, e};
  searchEditor.setBounds(juce::Rectangle<float>(listX, top2, std::max(L - 8, 0.0f), e).toNearestInt());
  const float f = std::min(h2 - e, 6.0f);
  listBox.setBounds(juce::Rectangle<float>(listX, top2 + e + f, L, h2 - e - f).toNearestInt());

  if (postItStyle) {
    noteEditor.setTransform({});
    noteEditor.setBounds(juce::Rectangle<float>(noteBounds.getX(), noteBounds.getY() + 6, noteBounds.getWidth(),
                                                std::max(std::max(noteBounds.getHeight() - 26, 0.0f) - 6, 0.0f))
                             .toNearestInt());
    // Angle and pivot must equal those in paint, or the text would no longer lie straight on the
    // drawn note. The tilt is slight: about 3.6 pixels over a width of 454.
    noteEditor.setTransform(juce::AffineTransform::rotation(-0.008f, noteBounds.getCentreX(), noteBounds.getCentreY()));
  } else {
    // Clears the tilt left over from the post-it style.
    noteEditor.setTransform({});
    noteEditor.setBounds(noteBounds.reduced(4.0f).toNearestInt());
  }
}

void QuillmarkEditor::applyNoteStyle()
{
  const juce::String placeholder = U8("Hier klicken und Notiz schreiben …");
  if (postItStyle) {
    noteEditor.setColour(juce::TextEditor::textColourId, ink);
    noteEditor.setColour(juce::CaretComponent::caretColourId, ink);
    noteEditor.setColour(juce::TextEditor::highlightColourId, ink.withAlpha(static_cast<juce::uint8>(0x2E)));
    noteEditor.setColour(juce::TextEditor::highlightedTextColourId, ink);
    noteEditor.setTextToShowWhenEmpty(placeholder, postItPlaceholder);
    noteEditor.setFont(caveatFont(30.0f));
    noteEditor.setIndents(26, 26);
  } else {
    noteEditor.setColour(juce::TextEditor::textColourId, colours::text);
    noteEditor.setColour(juce::CaretComponent::caretColourId, amber);
    noteEditor.setColour(juce::TextEditor::highlightColourId, cyan.withAlpha(static_cast<juce::uint8>(0x40)));
    noteEditor.setColour(juce::TextEditor::highlightedTextColourId, colours::text);
    noteEditor.setTextToShowWhenEmpty(placeholder, disabled);
    noteEditor.setFont(sairaFont(16.0f, 0.0f));
    noteEditor.setIndents(14, 12);
  }
  // setFont and setColour affect only text entered later; what is already in the field has to be
  // restyled explicitly.
  noteEditor.applyFontToAllText(noteEditor.getFont());
  noteEditor.applyColourToAllText(noteEditor.findColour(juce::TextEditor::textColourId));
  // The field's bounds and tilt depend on postItStyle, so a change of style needs a new layout.
  resized();
  repaint();
}

void QuillmarkEditor::updateHeaderColours()
{
  const InstanceInfo* row = findViewedRow();
  juce::Colour t = textBright;
  if (row && row->colour.getAlpha() != 0) {
    const float s = juce::jlimit(0.0f, 0.92f, 1.4f * tint);
    // Estimates how bright the tinted header will look, the untinted share counting as 0.16. At
    // tint 0.5, s is 0.7: white gives 0.748 and dark text, pure blue about 0.1 and bright text. At
    // tint 0 the text is always bright.
    const float lum = 0.2126f * row->colour.getFloatRed() + 0.7152f * row->colour.getFloatGreen() +
                      0.0722f * row->colour.getFloatBlue();
    const float mix = lum * s + (1.0f - s) * 0.16f;
    t = mix > 0.58f ? darkText : textBright;
  }
  headerTextColour = t;
  channelNameEditor.setColour(juce::TextEditor::textColourId, t);
  channelNameEditor.setColour(juce::CaretComponent::caretColourId, t);
  channelNameEditor.setColour(juce::TextEditor::highlightColourId, t.withAlpha(static_cast<juce::uint8>(0x40)));
  channelNameEditor.applyColourToAllText(t);
  QuillmarkProcessor* target = row ? liveProcessorOf(*row) : nullptr;
  // A target implies a row, so the access is valid. A name supplied by the host appears in full
  // colour, the prompt to enter one is fainter.
  if (target && target->hasHostTrackName())
    channelNameEditor.setTextToShowWhenEmpty(row->displayName, t);
  else
    channelNameEditor.setTextToShowWhenEmpty(channelNamePlaceholder, t.withAlpha(static_cast<juce::uint8>(0x73)));
  channelNameEditor.repaint();
}

void QuillmarkEditor::paint(juce::Graphics& g)
{
  g.fillAll(background);
  paintCard(g, outerBounds);

  const InstanceInfo* row = findViewedRow();
  const std::optional<juce::Colour> c =
      row && row->colour.getAlpha() != 0 ? std::optional<juce::Colour>(row->colour) : std::nullopt;
  // Must be the same formula as in updateHeaderColours, which picks the text colour for this
  // strength. The cap of 0.92 is reached at a tint of about 0.66.
  const float s = juce::jlimit(0.0f, 0.92f, 1.4f * tint);
  if (c && s > 0.005f) {
    juce::Path header;
    const float corner = std::min({headerBounds.getWidth() / 2, headerBounds.getHeight() / 2, 9.0f});
    header.addRoundedRectangle(headerBounds.getX(), headerBounds.getY(), headerBounds.getWidth(),
                               headerBounds.getHeight(), corner, corner, true, true, false, false);
    g.setGradientFill(juce::ColourGradient(c->withAlpha(s), 0, headerBounds.getY(), c->withAlpha(0.78f * s), 0,
                                           headerBounds.getBottom(), false));
    g.fillPath(header);
  }
  // The channel's colour shows in this line even at tint 0, when the header itself stays unfilled.
  g.setColour(c ? *c : headerLine);
  g.fillRect(headerBounds.getX(), headerBounds.getBottom() - 1, headerBounds.getWidth(), c ? 3.0f : 1.0f);

  drawTextIn(g, viewKey == projectKey ? "PROJEKT" : "KANAL", sairaFont(10.5f, 2.2f),
             headerTextColour.withAlpha(static_cast<juce::uint8>(0xBF)),
             {headerBounds.getX() + 18, headerBounds.getY(), 120, headerBounds.getHeight()},
             juce::Justification::centredLeft);
  drawTextIn(g, juce::String(notedChannelCount) + " / " + juce::String(channelCount) + " MIT NOTIZ",
             sairaFont(10.5f, 1.8f), headerTextColour.withAlpha(static_cast<juce::uint8>(0xB2)),
             {settingsButton.getX() - 180.0f, headerBounds.getY(), 168, headerBounds.getHeight()},
             juce::Justification::centredRight);

  if (postItStyle) {
    // Ends the rotation with this block, so the list and footer drawn afterwards stay level.
    juce::Graphics::ScopedSaveState saved(g);
    g.addTransform(juce::AffineTransform::rotation(-0.008f, noteBounds.getCentreX(), noteBounds.getCentreY()));
    paintPostItNote(g, noteBounds);
  } else {
    paintWell(g, noteBounds);
  }

  drawTextIn(g, "ALLE NOTIZEN", sairaFont(10.5f, 2.2f), dimGrey, listHeaderBounds, juce::Justification::centredLeft);

  g.setColour(darkText);
  g.fillRoundedRectangle(searchBounds, 13.0f);
  // A filter still in force keeps the bright outline even after the keyboard focus has moved on.
  const bool active = searchEditor.hasKeyboardFocus(true) || searchEditor.getText().isNotEmpty();
  g.setColour(active ? cyan : cyan.withAlpha(static_cast<juce::uint8>(0x59)));
  g.drawRoundedRectangle(searchBounds.reduced(0.5f), 13.0f, 1.0f);
  // The magnifier ends about 19 pixels from the left edge, inside the indent of 26 that the
  // constructor gives the search field.
  const float mx = searchBounds.getX() + 13, my = searchBounds.getCentreY() - 1;
  g.setColour(dimGrey);
  g.drawEllipse(mx - 4.5f, my - 4.5f, 9.0f, 9.0f, 1.4f);
  g.drawLine(mx + 3.2f, my + 3.2f, mx + 6.3f, my + 6.3f, 1.6f);
  // Shown only for a search without hits; a list that is empty for other reasons stays blank.
  if (listRows.empty() && searchEditor.getText().trim().isNotEmpty())
    drawTextIn(g, "Nichts gefunden", sairaFont(12.0f, 0.4f), textDim,
               {static_cast<float>(listBox.getX()), static_cast<float>(listBox.getY()),
                static_cast<float>(listBox.getWidth()), 40.0f},
               juce::Justification::centred);

  if (outerBounds.getRight() - 1 > outerBounds.getX() + 1) {
    g.setColour(headerLine);
    g.fillRect(outerBounds.getX() + 1, std::floor(footerLineY), outerBounds.getWidth() - 2, 1.0f);
  }
  const float fy = (outerBounds.getBottom() + footerLineY) / 2.0f;
  const juce::Font brand = michromaFont(9.0f, 0.9f), small = michromaFont(8.5f, 0.9f);
  const float w1 = textWidth("KV", brand);
  drawTextIn(g, "KV", brand, textBright, {outerBounds.getX() + 16, fy - 8, w1 + 4, 16}, juce::Justification::centredLeft);
  drawTextIn(g, "QUILLMARK", brand, textDim,
             {outerBounds.getX() + 21 + w1, fy - 8, textWidth("QUILLMARK", brand) + 6, 16},
             juce::Justification::centredLeft);
  // This side is measured from the right edge inwards: version, company name, logo. A wider
  // version text pushes the other two to the left.
  const float r = outerBounds.getRight() - 16;
  const float wv = textWidth("v1.0.3", small), wm = textWidth("KELVARA AUDIO", small);
  drawTextIn(g, "v1.0.3", small, dimGrey, {r - wv - 2, fy - 8, wv + 4, 16}, juce::Justification::centredRight);
  drawTextIn(g, "KELVARA AUDIO", small, textDim, {r - wv - 10 - wm - 2, fy - 8, wm + 6, 16},
             juce::Justification::centredLeft);
  paintLogoMark(g, (r - wv - 10 - wm) - 13.578125f - 7.0f, fy, 11.0f, textDim,
                amber.withAlpha(static_cast<juce::uint8>(0xDB)));
}

}  // namespace kelvara
