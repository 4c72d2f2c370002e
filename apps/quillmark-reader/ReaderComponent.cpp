/*
 * Draws the main window's content and turns user actions into loads, searches and exports. A load
 * replaces or extends songs, derives allRows from them and ends in applySearch, which filters
 * allRows into the list's visibleRows and then calls resized, because the list's height follows
 * from its rows. resized also sets the areas that paint draws into. The clipboard gets the
 * filtered rows, while CSV and Excel are built from songs. File dialogs run asynchronously and
 * come back through a SafePointer.
 */
#include "ReaderComponent.h"

#include "NotesText.h"
#include "album/AlbumCsv.h"
#include "album/AlbumXlsx.h"
#include "ui/DrawingOrder.h"
#include "ui/Fonts.h"
#include "ui/Surfaces.h"

namespace kelvara::reader {

namespace {

// For literals with UTF-8 bytes; juce::String's plain constructor expects ASCII.
juce::String u8(const char* text) { return juce::String::fromUTF8(text); }

const juce::Colour kBackground{17, 19, 23}, kBright{240, 241, 243}, kDim{140, 143, 149}, kMid{176, 179, 185},
    kAmber{255, 183, 74}, kCyan{62, 232, 242}, kGrey{88, 91, 97}, kLine{52, 54, 58};
const char* const kDot = "  \xc2\xb7  ";

// Draws one line into the area; the last argument of drawText shortens text that is too wide with
// an ellipsis.
void drawLine(juce::Graphics& g, const juce::String& text, const juce::Font& font, juce::Colour colour,
              juce::Rectangle<float> area, juce::Justification justification = juce::Justification::centredLeft)
{
  g.setColour(colour);
  g.setFont(font);
  g.drawText(forDrawing(text), area, justification, true);
}

}  // namespace

ReaderComponent::ReaderComponent()
{
  setLookAndFeel(&lookAndFeel);
  // The literal is split so that the F, a hex digit, is not read as part of the escape before it.
  openButton.setButtonText(u8("\xc3\x96" "FFNEN \xe2\x80\xa6"));
  copyButton.setButtonText("KOPIEREN");
  csvButton.setButtonText("CSV");
  excelButton.setButtonText("EXCEL");
  for (juce::TextButton* b : {&openButton, &copyButton, &csvButton, &excelButton}) addAndMakeVisible(*b);
  copyButton.setTooltip("Alle Notizen als Text in die Zwischenablage");
  openButton.onClick = [this] { openProjects(); };
  copyButton.onClick = [this] { copyAllNotes(); };
  csvButton.onClick = [this] { exportNotes("csv"); };
  excelButton.onClick = [this] { exportNotes("xlsx"); };

  searchField.setFont(sairaFont(15.0f, 0.3f));
  // The left indent of 30 keeps the text clear of the magnifying glass, which paint draws up to 22
  // px from the field's left edge.
  searchField.setIndents(30, 7);
  searchField.setTextToShowWhenEmpty(u8("Suchen \xe2\x80\xa6"), kGrey);
  searchField.setColour(juce::TextEditor::textColourId, kBright);
  searchField.setColour(juce::CaretComponent::caretColourId, kAmber);
  searchField.onTextChange = [this] { applySearch(); };
  // clear() sends no change message, so the filter has to be run by hand.
  searchField.onEscapeKey = [this] {
    searchField.clear();
    applySearch();
  };
  addAndMakeVisible(searchField);
  // The false leaves ownership here: notesList is a member and must not be deleted by the
  // viewport.
  viewport.setViewedComponent(&notesList, false);
  viewport.setScrollBarsShown(true, false);
  addAndMakeVisible(viewport);
  // Triggers resized, so it comes after the children are set up. The application's window takes
  // its first size from here.
  setSize(860, 580);
  for (juce::TextButton* b : {&copyButton, &csvButton, &excelButton}) b->setEnabled(!notesList.visibleRows.empty());
}

// JUCE requires a look-and-feel to be detached before it is destroyed, and the member goes right
// after this body.
ReaderComponent::~ReaderComponent() { setLookAndFeel(nullptr); }

juce::TextButton& ReaderComponent::getButton(int index)
{
  juce::TextButton* buttons[] = {&openButton, &copyButton, &csvButton, &excelButton};
  // An index outside 0 to 3 is clamped: -1 gives the open button and 9 the Excel button.
  return *buttons[juce::jlimit(0, 3, index)];
}

// The order matters: the title and allRows are derived from songs, and applySearch filters
// allRows, so the current search text also holds for newly loaded files.
void ReaderComponent::loadFiles(const juce::Array<juce::File>& files, bool append)
{
  addSongs(songs, files, append);
  title = titleOf(songs, files);
  // Stays true once set, so a later load that finds no project shows the info line rather than the
  // first invitation to drop files.
  if (!files.isEmpty()) loaded = true;
  // Taken after addSongs has returned, so the time spent reading does not count towards the gap
  // before the next start's files.
  lastLoadCounter = juce::Time::getMillisecondCounter();
  allRows = allRowsOf(songs);
  applySearch();
}

void ReaderComponent::setSearchText(const juce::String& text) { searchField.setText(text, false); }

void ReaderComponent::applySearch()
{
  SearchResult result = filterRows(allRows, searchField.getText());
  notesList.visibleRows = std::move(result.visibleRows);
  hitCount = result.hitCount;
  // The buttons follow the filtered rows, so a search without hits disables the exports too,
  // although those are built from songs.
  for (juce::TextButton* b : {&copyButton, &csvButton, &excelButton}) b->setEnabled(!notesList.visibleRows.empty());
  // Called directly because the rows have changed and not the window's size; without it the list
  // would keep its old height.
  resized();
  repaint();
}

// Works from the outside in: frame, header, info line with the search field, and the viewport in
// what is left above the footer. At 860 by 580 the frame is 844 by 564 at 8, 8, the header ends at
// y 61, the info line starts at 71, the viewport runs from 107 to 538 and the footer line lies at
// 548.
void ReaderComponent::resized()
{
  const auto bounds = getLocalBounds().toFloat();
  frameArea = {8.0f, 8.0f, juce::jmax(0.0f, bounds.getWidth() - 16.0f), juce::jmax(0.0f, bounds.getHeight() - 16.0f)};
  headerArea = {frameArea.getX() + 1.0f, frameArea.getY() + 1.0f, juce::jmax(0.0f, frameArea.getWidth() - 2.0f), 52.0f};
  footerLineY = frameArea.getBottom() - 24.0f;

  auto row = headerArea.getSmallestIntegerContainer().reduced(12);
  // Cuts a piece off the right end, so the buttons are placed from right to left and a call with
  // an unused result makes a gap. The width is capped at what remains, so a narrow window shrinks
  // the leftmost buttons first.
  const auto take = [&row](int width) { return row.removeFromRight(juce::jmin(width, row.getWidth())); };
  excelButton.setBounds(take(88));
  take(8);
  csvButton.setBounds(take(74));
  take(8);
  copyButton.setBounds(take(100));
  take(8);
  openButton.setBounds(take(100));

  infoArea = {frameArea.getX() + 20.0f, headerArea.getBottom() + 10.0f, frameArea.getWidth() - 40.0f, 30.0f};
  searchField.setBounds(juce::roundToInt(infoArea.getRight() - 300.0f), juce::roundToInt(infoArea.getY()), 300, 30);
  // Done after the search field was placed from the full width: 300 for the field and 12 as a gap
  // leave the text 492 of 804.
  infoArea.setWidth(infoArea.getWidth() - juce::jmin(infoArea.getWidth(), 312.0f));

  viewport.setBounds(juce::roundToInt(frameArea.getX() + 14.0f), juce::roundToInt(infoArea.getY() + 36.0f),
                     juce::roundToInt(frameArea.getWidth() - 28.0f),
                     juce::roundToInt(footerLineY - 10.0f - (infoArea.getY() + 36.0f)));
  // The scroll bar's width is taken off whether it shows or not; otherwise its appearance would
  // change the wrap width and with it the height that made it appear.
  const int listWidth = viewport.getWidth() - viewport.getScrollBarThickness();
  const ListLayout layout = notesList.layoutRows(float(listWidth));
  // At least as high as the viewport. The cast drops the fraction of the height, which the 4 extra
  // pixels more than make up for.
  notesList.setSize(listWidth, juce::jmax(viewport.getHeight(), int(layout.totalHeight) + 4));
}

// Builds the line below the header. The count covers the rows of the loaded songs, not the
// filtered ones; a search adds its own hit count at the end, except when there are no songs or the
// single one could not be read.
juce::String ReaderComponent::infoText() const
{
  int n = 0;
  for (const ReaderSong& s : songs) n += int(s.rows.size());
  const juce::String word = n == 1 ? "Kanalnotiz" : "Kanalnotizen";
  const bool singleFailed = songs.size() == 1 && !songs.front().notes.ok;
  juce::String text;
  if (songs.empty())
    text = "Keine Projektdatei gefunden (Cubase .cpr, Logic .logicx, Reaper .rpp)";
  else if (singleFailed)
    text = songs.front().notes.message;
  else if (songs.size() == 1) {
    const ReaderSong& s = songs.front();
    // Gives for example "Cubase", the dot and "12 Kanalnotizen"; with one row the word is in the
    // singular.
    text = (s.notes.daw.isNotEmpty() ? s.notes.daw : juce::String("Unbekannte DAW")) + u8(kDot) + juce::String(n) + " " + word;
    if (s.notes.albumSong.isNotEmpty())
      text << u8(kDot) << u8("Album-Song \xe2\x80\x9e") << s.notes.albumSong << u8("\xe2\x80\x9c");
  } else {
    text = juce::String(int(songs.size())) + " Songs" + u8(kDot) + juce::String(n) + " " + word;
  }
  if (searchField.getText().trim().isNotEmpty() && !songs.empty() && !singleFailed)
    text << u8(kDot) << hitCount << " Treffer";
  return text;
}

// Covers three cases that paint tells apart: nothing loaded yet, nothing in the project, and
// nothing found by the search.
bool ReaderComponent::showsEmptyPanel() const { return !loaded || notesList.visibleRows.empty(); }

juce::Rectangle<float> ReaderComponent::emptyPanelArea() const
{
  const auto v = viewport.getBounds().toFloat();
  return {v.getX() + 20.0f, v.getY() + 30.0f, juce::jmax(0.0f, v.getWidth() - 40.0f), juce::jmax(0.0f, v.getHeight() - 60.0f)};
}

// Paints only what lies behind the children, since JUCE draws those afterwards. It relies on the
// areas of the last resized and the current positions of the children.
void ReaderComponent::paint(juce::Graphics& g)
{
  g.fillAll(kBackground);
  paintCard(g, frameArea);
  g.setColour(kLine);
  g.fillRect(juce::Rectangle<float>(headerArea.getX(), headerArea.getBottom() - 1.0f, headerArea.getWidth(), 1.0f));

  drawLine(g, songs.size() > 1 ? "ORDNER" : "PROJEKT", sairaFont(10.5f, 2.2f), kDim,
           {headerArea.getX() + 18.0f, headerArea.getY(), 90.0f, headerArea.getHeight()});
  // Starts 104 px into the header and ends 12 px before the open button, hence the 116 in the
  // width.
  drawLine(g, loaded ? title : juce::String("Keine Datei"), sairaFont(21.0f, 0.4f), kBright,
           {headerArea.getX() + 104.0f, headerArea.getY(), float(openButton.getX()) - headerArea.getX() - 116.0f,
            headerArea.getHeight()});

  if (loaded) {
    // Amber marks a load without any project or a single project that could not be read; with
    // several songs one failure does not colour the line.
    const bool warn = songs.empty() || (songs.size() == 1 && !songs.front().notes.ok);
    drawLine(g, infoText().toUpperCase(), sairaFont(14.0f, 2.0f), warn ? kAmber : kMid, infoArea);
  }

  if (showsEmptyPanel()) {
    const juce::Rectangle<float> e = emptyPanelArea();
    juce::Path outline, dashed;
    outline.addRoundedRectangle(e, 12.0f);
    const float dashes[] = {8.0f, 6.0f};
    // Yields the dashes as closed shapes, 8 px long with gaps of 6, so the path is filled below
    // and not stroked.
    juce::PathStrokeType(1.5f).createDashedStroke(dashed, outline, dashes, 2);
    g.setColour((dragHover ? kCyan : kGrey).withAlpha(0.8f));
    g.fillPath(dashed);
    const juce::String search = searchField.getText().trim();
    juce::String text;
    if (!loaded)
      text = "Projektdatei oder Ordner hierher ziehen\nCubase (.cpr), Logic (.logicx) oder Reaper (.rpp), auch mehrere Songs";
    else if (search.isEmpty())
      text = "In diesem Projekt stehen keine Notizen.\nTipp: Gelesen wird die zuletzt gespeicherte Fassung.";
    else
      text = u8("Nichts gefunden f\xc3\xbcr \xe2\x80\x9e") + search + u8("\xe2\x80\x9c");
    g.setColour(kMid);
    g.setFont(sairaFont(17.0f, 0.4f));
    // Allows three lines, since two of the texts already hold a line break and may have to wrap in
    // a narrow window.
    g.drawFittedText(text, e.toNearestInt(), juce::Justification::centred, 3);
  }

  const auto s = searchField.getBounds().toFloat();
  g.setColour(juce::Colour(22, 24, 28));
  g.fillRoundedRectangle(s, 15.0f);
  const bool focused = searchField.hasKeyboardFocus(true);
  g.setColour(focused ? kCyan : kCyan.withAlpha(0.35f));
  // The half pixel inset keeps the 1 px stroke inside the field's bounds.
  g.drawRoundedRectangle({s.getX() + 0.5f, s.getY() + 0.5f, juce::jmax(0.0f, s.getWidth() - 1.0f),
                          juce::jmax(0.0f, s.getHeight() - 1.0f)},
                         15.0f, 1.0f);
  // The glass is centred 15 px from the left edge: the circle spans 10 to 20 and the handle ends
  // at 22, within the field's indent of 30.
  const float cx = s.getX() + 15.0f, cy = s.getY() + s.getHeight() / 2.0f - 1.0f;
  g.setColour(kDim);
  g.drawEllipse(cx - 5.0f, cy - 5.0f, 10.0f, 10.0f, 1.5f);
  g.drawLine(cx + 3.5f, cy + 3.5f, cx + 7.0f, cy + 7.0f, 1.8f);

  g.setColour(kLine);
  // Rounded down so that the 1 px line fills one row of pixels instead of blurring over two.
  g.fillRect(juce::Rectangle<float>(frameArea.getX() + 1.0f, std::floor(footerLineY), frameArea.getWidth() - 2.0f, 1.0f));
  // The text is centred between the footer line and the frame's lower edge, at y 560 for a height
  // of 580.
  const float fy = (frameArea.getBottom() + footerLineY) / 2.0f, right = frameArea.getRight() - 16.0f;
  const juce::Font kvFont = michromaFont(9.0f, 0.9f);
  const float kvWidth = textWidth(kvFont, "KV");
  drawLine(g, "KV", kvFont, kBright, {frameArea.getX() + 16.0f, fy - 8.0f, kvWidth + 4.0f, 16.0f});
  drawLine(g, "QUILLMARK READER", kvFont, kMid, {frameArea.getX() + 21.0f + kvWidth, fy - 8.0f, 220.0f, 16.0f});
  // getInstance is null when the component runs without a JUCE application, so a fixed text takes
  // its place then.
  const juce::String version = "v" + (juce::JUCEApplicationBase::getInstance() != nullptr
                                          ? juce::JUCEApplicationBase::getInstance()->getApplicationVersion()
                                          : juce::String("1.0.3"));
  const juce::Font versionFont = michromaFont(8.5f, 1.6f);
  const float w = textWidth(versionFont, version);
  drawLine(g, version, versionFont, kDim, {right - w - 2.0f, fy - 8.0f, w + 4.0f, 16.0f}, juce::Justification::centredRight);
  const juce::Font makerFont = michromaFont(8.5f, 0.9f);
  // The right side is laid out from the edge inwards: the version, the maker's name 10 px to its
  // left, then the logo another 7 px further, so a longer version pushes the others left.
  const float wm = textWidth(makerFont, "KELVARA AUDIO"), m = right - w - 10.0f - wm;
  drawLine(g, "KELVARA AUDIO", makerFont, kMid, {m - 2.0f, fy - 8.0f, wm + 6.0f, 16.0f});
  paintLogoMark(g, m - logoMarkWidth(11.0f) - 7.0f, fy, 11.0f, kMid, kAmber.withAlpha(0.86f));
}

void ReaderComponent::fileDragEnter(const juce::StringArray&, int, int)
{
  dragHover = true;
  repaint();
}

void ReaderComponent::fileDragExit(const juce::StringArray&)
{
  dragHover = false;
  repaint();
}

void ReaderComponent::filesDropped(const juce::StringArray& paths, int, int)
{
  // Cleared here as well, so that the highlight does not outlast the drop.
  dragHover = false;
  juce::Array<juce::File> files;
  for (const juce::String& p : paths) files.add(juce::File(p));
  // A drop replaces the songs on show; it does not add to them.
  if (!files.isEmpty()) loadFiles(files, false);
  repaint();
}

void ReaderComponent::openProjects()
{
  const juce::File start = !songs.empty() ? songs.front().file.getParentDirectory()
                                          : juce::File::getSpecialLocation(juce::File::userMusicDirectory);
  // Kept in a member because launchAsync returns at once and the chooser has to live until its
  // callback has run.
  fileChooser = std::make_unique<juce::FileChooser>(
      u8("Projekt w\xc3\xa4hlen: Cubase (.cpr), Logic (.logicx) oder Reaper (.rpp)"), start,
      "*.cpr;*.npr;*.logicx;ProjectData;*.rpp;*.RPP", true, false, this);
  // Becomes null when the component is deleted, so a dialog that ends after that does nothing.
  juce::Component::SafePointer<ReaderComponent> self(this);
  fileChooser->launchAsync(juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles |
                               juce::FileBrowserComponent::canSelectDirectories |
                               juce::FileBrowserComponent::canSelectMultipleItems,
                           [self](const juce::FileChooser& chooser) {
                             // Empty when the dialog was cancelled, in which case the songs on
                             // show stay.
                             const juce::Array<juce::File> chosen = chooser.getResults();
                             if (self && !chosen.isEmpty()) self->loadFiles(chosen, false);
                           });
}

void ReaderComponent::copyAllNotes() { juce::SystemClipboard::copyTextToClipboard(clipboardText(notesList.visibleRows)); }

// Builds the export's data from the songs and their full rows, so the search text has no effect on
// it.
AlbumSongList ReaderComponent::collectAlbumSongs() const
{
  AlbumSongList list;
  for (size_t i = 0; i < songs.size(); ++i) {
    const ReaderSong& s = songs[i];
    AlbumSong song;
    // The place in songs serves as the id, so two songs with the same title stay distinct within
    // one export.
    song.id = juce::String(int(i));
    song.title = s.title;
    song.time = s.file.getLastModificationTime().toMilliseconds();
    song.projectNote = s.notes.ok ? s.projectNote : juce::String();
    // Only a fully opaque colour is passed on; any other alpha becomes the default transparent
    // colour.
    for (const NoteRow& r : s.rows)
      song.channels.push_back({r.name, r.colour.getAlpha() == 255 ? r.colour : juce::Colour(), r.note});
    list.push_back(std::move(song));
  }
  return list;
}

void ReaderComponent::writeExport(const juce::String& extension, const juce::File& chosen) const
{
  // The chosen name's extension is replaced, so "Mix.txt" becomes "Mix.csv" and the name agrees
  // with the format written.
  const juce::File target = chosen.withFileExtension(extension);
  const AlbumSongList list = collectAlbumSongs();
  // Any extension other than csv is written as a workbook.
  if (extension == "csv") {
    const juce::String text = withCrLfLineEnds(writeAlbumCsv(list));
    // The size is that of the UTF-8 bytes without the closing zero. The pointer belongs to text,
    // which therefore has to live until the call is done.
    replaceFileContents(target, text.toRawUTF8(), text.getNumBytesAsUTF8());
  } else {
    const juce::MemoryBlock bytes = writeAlbumXlsx(title, list, juce::Time::getCurrentTime());
    replaceFileContents(target, bytes.getData(), bytes.getSize());
  }
}

void ReaderComponent::exportNotes(const juce::String& extension)
{
  const juce::File folder = !songs.empty() ? songs.front().file.getParentDirectory()
                                           : juce::File::getSpecialLocation(juce::File::userDocumentsDirectory);
  fileChooser = std::make_unique<juce::FileChooser>(
      extension == "csv" ? juce::String("Als CSV speichern") : juce::String("Als Excel-Tabelle speichern"),
      folder.getChildFile(title + " Notizen." + extension), "*." + extension, true, false, this);
  juce::Component::SafePointer<ReaderComponent> self(this);
  // The callback holds its own copy of extension, since the reference passed in may be gone by the
  // time the dialog closes.
  fileChooser->launchAsync(juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles |
                               juce::FileBrowserComponent::warnAboutOverwriting,
                           [self, extension](const juce::FileChooser& chooser) {
                             const juce::File chosen = chooser.getResult();
                             // An empty File means that the dialog was cancelled.
                             if (self && chosen != juce::File()) self->writeExport(extension, chosen);
                           });
}

}  // namespace kelvara::reader
