// The album panel under the "ALBUM" button: joining, creating or choosing an album table, the song's title in it,
// the save status, opening the table, the CSV export and leaving.
#include "../AlbumSync.h"
#include "../QuillmarkProcessor.h"
#include "../album/AlbumCsv.h"
#include "../import/ProjectName.h"
#include "../ui/Fonts.h"
#include "EditorText.h"
#include "QuillmarkEditor.h"
#include "platform/OpenLink.h"
#include "platform/UserFolders.h"

namespace kelvara {

using namespace colours;

namespace {

// The platform call yields UTF-8 bytes; a juce::String built straight from a char pointer expects
// ASCII and would spoil a home path with umlauts.
juce::File HomeFolder() { return juce::File(juce::String::fromUTF8(kv::platform::HomeFolder().c_str())); }

// Joining or creating over a table that exists without our readable sidecar would overwrite someone's workbook.
const char* const kForeignTableMessage =
    "Diese Tabelle ist keine KV-Quillmark-Album-Tabelle. Sie wird nicht überschrieben: bitte eine andere wählen "
    "oder einen neuen Namen eintragen.";

}  // namespace

void QuillmarkEditor::setUpAlbumPanel()
{
  // addChildComponent leaves the panel and its controls hidden: albumButton opens the panel, and
  // refreshAlbumPanel decides which controls appear.
  addChildComponent(albumPanel);
  for (juce::Component* c : std::initializer_list<juce::Component*>{&lastAlbumButton, &newAlbumButton,
                                                                     &chooseAlbumButton, &openTableButton, &csvButton,
                                                                     &detachButton, &songTitleEditor})
    albumPanel.addChildComponent(c);
  lastAlbumButton.setToggleState(true, juce::dontSendNotification);
  newAlbumButton.setTooltip(U8("Neue Album-Tabelle anlegen, z. B. „Künstler – Album.xlsx“ in iCloud Drive oder Dropbox"));
  chooseAlbumButton.setTooltip(U8("Eine schon angelegte Album-Tabelle wählen (aus einem anderen Song)"));
  csvButton.setTooltip(U8("Das ganze Album als CSV-Datei speichern"));
  detachButton.setTooltip(U8("Diesen Song vom Album lösen. Die Tabelle bleibt, der Song bleibt darin stehen."));
  songTitleEditor.setFont(sairaFont(15.0f, 0.3f));
  songTitleEditor.setIndents(8, 5);
  songTitleEditor.setTextToShowWhenEmpty(U8("Songtitel eintragen …"), disabled);
  songTitleEditor.setColour(juce::TextEditor::textColourId, textBright);
  songTitleEditor.setColour(juce::CaretComponent::caretColourId, amber);

  // The album and settings panels share the space under the header, so a click here closes the
  // settings in any case and then toggles the album panel.
  albumButton.onClick = [this] {
    settingsButton.setToggleState(false, juce::dontSendNotification);
    settingsPanel.setVisible(false);
    if (albumPanel.isVisible()) {
      albumPanel.setVisible(false);
      return;
    }
    // Refreshed while still hidden, so the panel opens with the current membership and status.
    refreshAlbumPanel();
    albumPanel.setVisible(true);
    albumPanel.toFront(false);
  };
  // The button is shown only when refreshAlbumPanel found this file; joinAlbum checks the table
  // again.
  lastAlbumButton.onClick = [this] { joinAlbum(juce::File(getSettings().getValue("lastAlbum"))); };
  newAlbumButton.onClick = [this] { chooseAlbumFile(true); };
  chooseAlbumButton.onClick = [this] { chooseAlbumFile(false); };
  songTitleEditor.onTextChange = [this] {
    album::Sync& sync = processor.getSync();
    const album::AlbumMembership m = sync.membershipOf(processor.getProjectId());
    // Each edit goes straight into the membership. The path test keeps typing from linking a song
    // that has no album, and the comparison skips edits that change nothing.
    if (m.albumPath.isNotEmpty() && songTitleEditor.getText() != m.albumSong)
      sync.setMembership(processor.getProjectId(), m.albumPath, songTitleEditor.getText());
  };
  openTableButton.onClick = [this] {
    const juce::String path = processor.getSync().membershipOf(processor.getProjectId()).albumPath;
    // If the table is not on disk, the sync is asked to write it first. The file is then tested
    // again, so nothing opens when it still does not exist.
    if (path.isEmpty() || !juce::File(path).existsAsFile()) processor.getSync().writeNow(processor.getProjectId());
    if (path.isNotEmpty() && juce::File(path).exists()) kv::platform::OpenLink(path.toStdString());
  };
  csvButton.onClick = [this] { saveAlbumAsCsv(); };
  detachButton.onClick = [this] {
    // An empty path is what refreshAlbumPanel reads as not linked, so the panel falls back to the
    // join buttons.
    processor.getSync().setMembership(processor.getProjectId(), {}, {});
    refreshAlbumPanel();
  };
}

// Pulls membership, status and the last album into the panel's fields, which layoutAlbumPanel and
// paint only read. Call it after every membership change, otherwise the panel shows the old state.
void QuillmarkEditor::refreshAlbumPanel()
{
  const album::AlbumMembership m = processor.getSync().membershipOf(processor.getProjectId());
  AlbumPanel& panel = albumPanel;
  panel.linked = m.albumPath.isNotEmpty();
  const juce::File table(m.albumPath);
  panel.albumName = panel.linked ? table.getFileNameWithoutExtension() : juce::String();
  if (panel.linked) {
    const juce::String home = HomeFolder().getFullPathName();
    // The cloud path starts with the home path, so it must be replaced first; once home had become
    // a tilde it would no longer match. Below home, Library/Mobile
    // Documents/com~apple~CloudDocs/Band reads iCloud Drive/Band, while Music/Band reads
    // ~/Music/Band.
    panel.albumFolderText = table.getParentDirectory()
                                .getFullPathName()
                                .replace(home + "/Library/Mobile Documents/com~apple~CloudDocs", "iCloud Drive")
                                .replace(home, "~");
  } else {
    panel.albumFolderText = {};
  }
  panel.albumStatusText = panel.linked ? processor.getSync().statusOf(m.albumPath) : juce::String();
  const juce::String lastPath = getSettings().getValue("lastAlbum");
  // juce::File expects an absolute path, so an empty or relative setting becomes an empty File
  // instead.
  const juce::File last = juce::File::isAbsolutePath(lastPath) ? juce::File(lastPath) : juce::File();
  // Offered only to a song without an album and only while the table still exists, so a deleted or
  // moved one drops out by itself.
  panel.hasLastAlbum = !panel.linked && lastPath.isNotEmpty() && last.existsAsFile();
  if (panel.hasLastAlbum) {
    lastAlbumButton.setButtonText(U8("ZU „") + last.getFileNameWithoutExtension() + U8("“ HINZUFÜGEN"));
    lastAlbumButton.setTooltip(last.getFullPathName());
  }
  lastAlbumButton.setVisible(panel.hasLastAlbum);
  newAlbumButton.setVisible(!panel.linked);
  chooseAlbumButton.setVisible(!panel.linked);
  for (juce::Component* c : std::initializer_list<juce::Component*>{&songTitleEditor, &openTableButton, &csvButton,
                                                                     &detachButton})
    c->setVisible(panel.linked);
  // A title being typed is left alone, since replacing it would disturb the caret. Without
  // notification the new text does not run onTextChange and write itself back into the membership.
  if (panel.linked && !songTitleEditor.hasKeyboardFocus(true) && songTitleEditor.getText() != m.albumSong)
    songTitleEditor.setText(m.albumSong, juce::dontSendNotification);
  albumButton.setToggleState(panel.linked, juce::dontSendNotification);
  // Needs the fields set above: the panel's height and button rows depend on linked and
  // hasLastAlbum.
  layoutAlbumPanel();
  panel.repaint();
}

void QuillmarkEditor::layoutAlbumPanel()
{
  const AlbumPanel& panel = albumPanel;
  // The height has to fit the rows below and the text in paint. When linked, the last button ends
  // at 202 and the status line runs from 210 to 228, inside 238.
  const int height = panel.linked ? 238 : panel.hasLastAlbum ? 190 : 180;
  // Puts the panel's right edge 40 pixels past the button's, then keeps a margin of 4 inside the
  // outer bounds. With bounds from 0 to 900, a button ending at 700 gives x = 420; one ending at
  // 880 would give 600 and is held at 576; one ending at 200 would give -80 and is held at 4.
  const int b = albumButton.getRight() - 280, c = static_cast<int>(outerBounds.getX()) + 4;
  const int x = b < c ? c : std::min(static_cast<int>(outerBounds.getRight()) - 324, b);
  albumPanel.setBounds(x, static_cast<int>(headerBounds.getBottom()) + 4, 320, height);
  lastAlbumButton.setBounds(14, 62, 292, 30);
  // Widens the gap below lastAlbumButton, which ends at 92. Hidden controls are placed too; the
  // linked and unlinked rows overlap, which works because only one set is visible at a time.
  const int shift = panel.hasLastAlbum ? 4 : 0;
  newAlbumButton.setBounds(14, 100 + shift, 292, 28);
  chooseAlbumButton.setBounds(14, 136 + shift, 292, 28);
  songTitleEditor.setBounds(14, 96, 292, 30);
  openTableButton.setBounds(14, 138, 141, 28);
  csvButton.setBounds(165, 138, 141, 28);
  detachButton.setBounds(14, 174, 141, 28);
}

// The common end of all three ways into an album: the last one, a new one or a chosen one.
void QuillmarkEditor::joinAlbum(const juce::File& table)
{
  // Tested before anything is stored, so a refusal leaves membership and settings as they were.
  if (album::isForeignTable(table)) {
    showInfoMessage("Album", U8(kForeignTableMessage));
    return;
  }
  const juce::String projectId = processor.getProjectId();
  // A title the song already has survives a change of album; only an empty one is replaced by the
  // detected project name, which may be empty as well.
  juce::String title = processor.getSync().membershipOf(projectId).albumSong;
  if (title.isEmpty()) title = detectProjectName();
  processor.getSync().setMembership(projectId, table.getFullPathName(), title);
  juce::PropertiesFile& settings = getSettings();
  // albumFolder is where chooseAlbumFile starts next time; lastAlbum feeds the quick join button
  // of a song that has no album yet.
  settings.setValue("albumFolder", table.getParentDirectory().getFullPathName());
  settings.setValue("lastAlbum", table.getFullPathName());
  settings.saveIfNeeded();
  refreshAlbumPanel();
  albumPanel.setVisible(true);
  // Focus works only on a component that is showing, so this follows the refresh, which reveals
  // the field, and the opening of the panel.
  if (title.isEmpty()) songTitleEditor.grabKeyboardFocus();
}

void QuillmarkEditor::chooseAlbumFile(bool createNew)
{
  juce::File folder(getSettings().getValue("albumFolder"));
  // A stored folder that is unset or no longer there gives way to iCloud Drive if that exists,
  // else to the documents folder.
  if (!juce::File::isAbsolutePath(folder.getFullPathName()) || !folder.isDirectory()) {
    const juce::File cloud = HomeFolder().getChildFile("Library/Mobile Documents/com~apple~CloudDocs");
    folder = cloud.isDirectory() ? cloud : juce::File::getSpecialLocation(juce::File::userDocumentsDirectory);
  }
  const juce::File start = createNew ? folder.getChildFile(U8("Künstler – Album.xlsx")) : folder;
  const juce::String title =
      createNew ? U8("Neues Album: Ordner wählen und Namen eintragen (Künstler – Album)") : U8("Album-Tabelle wählen");
  // Held in a member because launchAsync returns at once and the chooser must outlive the dialog.
  fileChooser = std::make_unique<juce::FileChooser>(title, start, "*.xlsx");
  // Save mode carries no overwrite warning here: the dialog writes nothing, picking an existing
  // album table joins it, and joinAlbum turns down a foreign one.
  const int flags = (createNew ? juce::FileBrowserComponent::saveMode : juce::FileBrowserComponent::openMode) |
                    juce::FileBrowserComponent::canSelectFiles;
  juce::Component::SafePointer<QuillmarkEditor> self(this);
  fileChooser->launchAsync(flags, [self](const juce::FileChooser& chooser) {
    // The editor may have been closed while the dialog was open, and a cancelled dialog yields an
    // empty File.
    if (!self || chooser.getResult() == juce::File()) return;
    // A name typed without an extension gets one, so Album becomes Album.xlsx.
    self->joinAlbum(chooser.getResult().withFileExtension(".xlsx"));
  });
}

void QuillmarkEditor::saveAlbumAsCsv()
{
  // Read once and captured, so the export covers the album that was linked when the dialog opened,
  // even if the song has changed albums since.
  const juce::String path = processor.getSync().membershipOf(processor.getProjectId()).albumPath;
  fileChooser = std::make_unique<juce::FileChooser>("Album als CSV speichern",
                                                    juce::File(path).withFileExtension(".csv"), "*.csv");
  juce::Component::SafePointer<QuillmarkEditor> self(this);
  fileChooser->launchAsync(juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles |
                               juce::FileBrowserComponent::warnAboutOverwriting,
                           [self, path](const juce::FileChooser& chooser) {
                             if (!self || chooser.getResult() == juce::File()) return;
                             album::Sync& sync = self->processor.getSync();
                             sync.writeNow(self->processor.getProjectId());
                             const juce::String text = withCrLfLineEnds(writeAlbumCsv(sync.songsOf(path)));
                             // The byte count excludes the terminating null, so none ends up in
                             // the file.
                             replaceFileContents(chooser.getResult().withFileExtension(".csv"), text.toRawUTF8(),
                                                 text.getNumBytesAsUTF8());
                           });
}

void QuillmarkEditor::AlbumPanel::paint(juce::Graphics& g)
{
  const float W = static_cast<float>(getWidth()), H = static_cast<float>(getHeight());
  g.setColour(juce::Colour(0x78000000u));
  // The shadow is the body's shape moved down by 3 pixels and drawn first, so only its lower edge
  // shows. The max calls keep a panel without a size from giving negative widths.
  g.fillRoundedRectangle(0.5f, 3.5f, std::max(W - 1, 0.0f), std::max(H - 1, 0.0f), 9.0f);
  // The half-pixel offset puts the one-pixel outline on pixel centres, which keeps its straight
  // edges sharp.
  const juce::Rectangle<float> body(0.5f, 0.5f, std::max(W - 1, 0.0f), std::max(H - 1, 0.0f));
  g.setGradientFill(juce::ColourGradient(juce::Colour(0xFF282A2Eu), 0, 0.5f, juce::Colour(0xFF1F2124u), 0,
                                         body.getBottom(), false));
  g.fillRoundedRectangle(body, 8.0f);
  g.setColour(cyan.withAlpha(static_cast<juce::uint8>(0x8C)));
  g.drawRoundedRectangle(body, 8.0f, 1.0f);
  drawTextIn(g, "ALBUM", sairaFont(11.0f, 2.0f), dimGrey, {14, 10, W - 28, 18}, juce::Justification::centredLeft);
  if (!linked) {
    g.setFont(sairaFont(13.0f, 0.2f));
    g.setColour(colours::text);
    if (hasLastAlbum)
      g.drawFittedText("Dieser Song ist noch in keinem Album.", juce::Rectangle<float>(14, 34, W - 28, 40).toNearestInt(),
                       juce::Justification::topLeft, 2, 1.0f);
    else
      g.drawFittedText(U8("Noch keinem Album zugeordnet.\nDie Notizen aller Songs landen in einer Excel-Tabelle, "
                          "z. B. in iCloud Drive oder Dropbox."),
                       juce::Rectangle<float>(14, 32, W - 28, 58).toNearestInt(), juce::Justification::topLeft, 4,
                       1.0f);
    // The rest needs an album: name, folder, title field and status are empty or hidden without
    // one.
    return;
  }
  drawTextIn(g, albumName, sairaFont(15.0f, 0.3f), textBright, {14, 30, W - 28, 20}, juce::Justification::centredLeft);
  drawTextIn(g, albumFolderText, sairaFont(11.0f, 0.2f), disabled, {14, 50, W - 28, 16},
             juce::Justification::centredLeft);
  drawTextIn(g, "SONGTITEL", sairaFont(11.0f, 2.0f), dimGrey, {14, 76, W - 28, 18}, juce::Justification::centredLeft);
  g.setColour(darkText);
  // Background and outline of songTitleEditor. At a width of 320 this matches the 14, 96, 292, 30
  // set in layoutAlbumPanel, so the two must change together.
  g.fillRoundedRectangle(14, 96, W - 28, 30, 6.0f);
  g.setColour(cyan.withAlpha(static_cast<juce::uint8>(0x59)));
  g.drawRoundedRectangle(14.5f, 96.5f, std::max(W - 29, 0.0f), 29.0f, 6.0f, 1.0f);
  // The colour hangs on the wording from statusOf: text starting with Gespeichert is grey, any
  // other status is amber. Changing that word there changes the colour here.
  drawTextIn(g, albumStatusText, sairaFont(11.0f, 0.4f), albumStatusText.startsWith("Gespeichert") ? dimGrey : amber,
             {14, H - 28, W - 28, 18}, juce::Justification::centredLeft);
}

}  // namespace kelvara
