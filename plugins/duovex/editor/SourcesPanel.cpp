// The right column: add buttons, banks, the version list with waveforms, badges and file trims, then the status
// line and the file level popover.
#include <algorithm>
#include <cmath>

#include "Duovex.h"
#include "MainView.h"

namespace kelvara::ui {

namespace {
const ig::IColor kRowText = Colour(230, 237, 242);
const ig::IColor kIdleLetter = Colour(190, 202, 210);

// u8string returns char8_t characters in C++20, so the same UTF-8 bytes are copied into a
// std::string for the text functions.
std::string Utf8(const std::filesystem::path& p)
{
  const std::u8string s = p.u8string();
  return std::string(s.begin(), s.end());
}

// The last path component up to its last "."; "." and ".." stay whole.
std::string DisplayName(const std::filesystem::path& path)
{
  // Only the last extension is dropped: "mix.v2.wav" becomes "mix.v2", and a name without a dot is
  // returned whole.
  std::string name = Utf8(path.filename());
  if (name == "." || name == "..") return name;
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string CountText(size_t n) { return std::to_string(n) + (n == 1 ? " Datei" : " Dateien"); }

// Seconds from the sample count of the left channel: 96000 samples at 48000 give 2.0. Without a
// source or a positive rate the result is 0, for which DrawPeakWaveform draws nothing.
double Duration(const PreparedFile& f)
{
  return f.source && f.sampleRate > 0.0 ? double(f.source->left.size()) / f.sampleRate : 0.0;
}
}  // namespace

// Draws the column from top to bottom and binds its clicks in the same pass, so a click area has
// the geometry of the frame it was drawn with. The closures run later: they hold indices and
// rectangles by value and fetch the engine or the presets again through plug.
void MainView::DrawSourcesPanel(ig::IGraphics& g)
{
  CompareEngine& engine = plug->Engine();
  PresetStore& presets = plug->Presets();
  g.FillRect(Colour(20, 32, 42), R(1224, 0, 1584, 992));
  g.DrawLine(Colour(30, 44, 55), X(1224), Y(0), X(1224), Y(992), LineWidth(1));
  g.DrawText(Style(kFontLabelBold, 26, kIconLine), "SOURCES", R(1242, 16, 1402, 62));
  const ig::IRECT addFile = R(1458, 14, 1510, 62), addFolder = R(1516, 14, 1568, 62);
  DrawButtonFrame(g, addFile, false, kSegmentFill);
  DrawFileIcon(g, addFile, true);
  BindAction(*this, addFile, [this] { OpenVersionDialog(); });
  DrawButtonFrame(g, addFolder, false, kSegmentFill);
  DrawFolderIcon(g, addFolder);
  BindAction(*this, addFolder, [this] { OpenFolderDialog(); });

  // Banks.
  const int active = presets.ActiveBank();
  const int n = std::min(int(presets.Banks().size()), PresetStore::kMaxBanks);
  g.FillRoundRect(Colour(24, 37, 47), R(1240, 74, 1568, 134), S(5));
  const ig::IRECT listTile = R(1240, 74, 1324, 134);
  g.FillRect(active < 0 ? Colour(30, 45, 56) : Colour(24, 37, 47), listTile);
  DrawFolderIcon(g, listTile);
  if (active < 0) g.FillRoundRect(ThemeA(), R(1246, 129, 1318, 134), S(2.5f));
  BindAction(*this, listTile, [this] {
    plug->Presets().SelectBank(-1);
    // The scroll position belonged to the list shown before; the new one starts at its first row.
    listTop = 0;
  });
  // The tiles share the 244 units from 1324 to 1568. Below eight banks the "+" tile takes a share
  // as well, so three banks make four tiles of 61. With eight banks there is no "+" and a tile is
  // 30.5 wide.
  const float w = n < 8 ? 244.f / float(std::max(1, n + 1)) : 244.f / 8.f;
  for (int i = 0; i < n; ++i) {
    const float l = 1324.f + float(i) * w;
    const ig::IRECT tile = R(l, 74, l + w, 134);
    if (i == active) {
      g.FillRect(Colour(30, 45, 56), tile);
      g.FillRoundRect(ThemeA(), R(l + 4, 129, l + w - 4, 134), S(2.5f));
    }
    const char letter[2] = {char('A' + i), 0};
    g.DrawText(Style(kFontLabel, 26, i == active ? Colour(240, 245, 248) : kIdleLetter, ig::EAlign::Center), letter, tile);
    // i and tile are copied because the closure outlives this pass of the loop. The mod.R branch
    // returns early, so opening the menu does not also switch the bank.
    AddHitRegion(tile, [this, i, tile](float, float, const ig::IMouseMod& mod) {
      if (mod.R) {
        ShowBankMenu(i, tile);
        return;
      }
      plug->Presets().SelectBank(i);
      listTop = 0;
    });
  }
  if (n < 8) {
    const float l = 1324.f + float(n) * w;
    const ig::IRECT plus = R(l, 74, l + w, 134);
    g.DrawText(Style(kFontLabel, 32, kIdleLetter, ig::EAlign::Center), "+", plus);
    BindAction(*this, plus, [this] {
      PresetStore& p = plug->Presets();
      const int index = p.AddBank("");
      // A negative index means no bank was added; selection, scroll position and rename are then
      // left alone.
      if (index < 0) return;
      p.SelectBank(index);
      listTop = 0;
      BeginBankRename(index);
    });
  }

  // Header.
  const size_t count = engine.rows.size();
  // Emptied first and filled only for an active bank, so no rectangle of an earlier frame remains
  // while the plain list is shown.
  bankNameRect = ig::IRECT();
  // An index beyond the drawn banks counts as no bank, which also keeps the Banks() lookup in the
  // other branch within range.
  if (active < 0 || active >= n) {
    const std::string countText = count == 0 ? std::string("Liste leer") : CountText(count);
    const std::string caption =
        engine.versionFolder.empty() ? countText : Utf8(engine.versionFolder.filename()) + " \u00B7 " + countText;
    DrawFittedText(g, Style(kFontLabel, 24, Colour(207, 216, 222)), caption, R(1244, 142, 1520, 178));
    DrawFittedText(g, Style(kFontLabel, 19.5f, kHintText),
                   count == 0 ? "Ordner oder Datei hinzuf\u00FCgen" : "Klick: als B h\u00F6ren \u00B7 \u2191 \u2193",
                   R(1244, 176, 1564, 208));
  } else {
    bankNameRect = R(1244, 140, 1524, 180);
    DrawFittedText(g, Style(kFontLabelBold, 24, Colour(230, 237, 242)), presets.Banks()[size_t(active)].name, bankNameRect);
    BindAction(*this, bankNameRect, [this, active] { BeginBankRename(active); });
    const std::string hint = count == 0 ? std::string("Dateien oder Ordner hinzuf\u00FCgen")
                                        : CountText(count) + " \u00B7 Name anklicken: umbenennen";
    DrawFittedText(g, Style(kFontLabel, 19.5f, kHintText), hint, R(1244, 176, 1564, 208));
  }
  if (count > 0) {
    const ig::IRECT refresh = R(1530, 144, 1566, 180);
    const float cx = refresh.MW(), cy = refresh.MH();
    g.DrawArc(kIconLine, cx, cy, S(9), 30, 300, LineWidth(2.2f));
    g.FillTriangle(kIconLine, cx + S(4), cy - S(13), cx + S(12), cy - S(6), cx + S(2), cy - S(3));
    BindAction(*this, refresh, [this] { plug->Engine().RecheckAll(); });
  }

  // Rows (the tick keeps listTop within them; a frame drawn before it does so shows the last eight).
  sourcesListRect = R(1236, 214, 1570, 878);
  // With 20 rows the highest start is 12, showing rows 12 to 19; with eight rows or fewer it is 0.
  const int top = std::clamp(listTop, 0, std::max(int(count) - 8, 0));
  // Counts the spinning rows of this frame, not all rows, because the angle step below depends on
  // it.
  int spinner = 0;
  for (int k = 0; k < 8 && size_t(top + k) < count; ++k) {
    const size_t row = size_t(top + k);
    const ig::IRECT r = R(1236, 214 + 83.f * float(k), 1556, 291 + 83.f * float(k));
    const bool isSelected = engine.selected == int(row);
    const bool isReference = engine.IsReferencePath(row);
    g.FillRoundRect(isSelected ? Colour(28, 42, 53) : Colour(24, 37, 47), r, S(6));
    if (isSelected) g.FillRect(ThemeB(), ig::IRECT(r.L, r.T, r.L + S(4), r.B));
    // A row that is both selected and the reference is coloured as the selected one, and its badge
    // below says "B".
    const ig::IColor accent = isSelected ? ThemeB() : isReference ? ThemeA() : kRowText;
    g.DrawText(Style(kFontDigits, 32, accent), FormatRowNumber(row).c_str(),
               ig::IRECT(r.L + S(12), r.T, r.L + S(56), r.B));
    const ig::IText nameStyle = Style(kFontLabel, 22, accent);
    const ig::IRECT nameRect(r.L + S(60), r.T + S(4), r.R - S(42), r.T + S(38));
    g.DrawText(nameStyle, FitText(g, nameStyle, DisplayName(engine.rows[row].path), nameRect.W()).c_str(), nameRect);
    const ig::IRECT wave(r.L + S(60), r.T + S(42), r.R - S(40), r.B - S(6));
    // slots can be shorter than rows and an entry can be null; such a row is still drawn and
    // clickable, just without a waveform.
    const PreparedFile* file = row < engine.slots.size() ? engine.slots[row].get() : nullptr;
    if (file) {
      const double d = Duration(*file);
      // Offset 0 and a window from 0 to d show the whole file. The key built in DrawPeakWaveform
      // covers the file's data and the place, so a layer handed to a different row after scrolling
      // is painted anew.
      DrawPeakWaveform(g, paintedRows.Next(), file->overviewMin, file->overviewMax, d, 0.0, 0.0, d, wave,
                       isSelected ? ThemeB() : isReference ? ThemeA() : Colour(169, 179, 186), false);
    }
    const float bx = r.R - S(22), by = r.T + S(21);
    if (isSelected || isReference) {
      g.FillRoundRect(isSelected ? ThemeB() : ThemeA(), ig::IRECT(bx - S(14), by - S(14), bx + S(14), by + S(14)), S(4));
      g.DrawText(Style(kFontLabelBold, 19.5f, isSelected ? Colour(42, 19, 0) : kTextOnAccent, ig::EAlign::Center),
                 isSelected ? "B" : "A", ig::IRECT(bx - S(14), by - S(14), bx + S(14), by + S(14)));
    } else {
      // The status shows only on rows without a letter badge. Any value other than 2, 3 and 4 ends
      // in the spinner, the same test that WaitingRowsShown makes.
      const int status = engine.rows[row].status;
      if (status == 2) {
        g.FillCircle(ThemeA(), bx, by, S(6.5f));
      } else if (status == 3) {
        g.FillTriangle(ThemeB(), bx, by - S(12), bx - S(13), by + S(11), bx + S(13), by + S(11));
        g.DrawText(Style(kFontLabelBold, 16.5f, Colour(42, 19, 0), ig::EAlign::Center), "!",
                   ig::IRECT(bx - S(6), by - S(5), bx + S(6), by + S(11)));
      } else if (status == 4) {
        g.DrawText(Style(kFontLabel, 16.5f, kHintText, ig::EAlign::Far), "Fehler",
                   ig::IRECT(bx - S(76), by - S(13), bx + S(14), by + S(13)));
      } else {
        // Spinning rows stand 4 degrees apart. With three of them the angles are v, v + 4 and v +
        // 8, and the next tick moves sourcesValue on to v + 12.
        const float angle = std::fmod(sourcesValue + 4.f * float(spinner++), 360.f);
        g.DrawCircle(kDimText, bx, by, S(9), LineWidth(3));
        g.DrawArc(kBrightText, bx, by, S(9), angle, angle + 90.f, LineWidth(3));
      }
    }
    DrawRowTrimFader(g, int(row), ig::IRECT(r.R - S(32), r.T + S(40), r.R - S(10), r.B - S(4)), r);
    // The strip that selects ends at the height where the waveform starts, so the two click areas
    // do not overlap.
    BindAction(*this, ig::IRECT(r.L, r.T, r.R, r.T + S(42)), [this, row] { plug->Engine().SelectSource(row, true); });
    AddHitRegion(wave, [this, row, wave](float px, float, const ig::IMouseMod& mod) {
      if (mod.R) return;
      CompareEngine& e = plug->Engine();
      // Selecting comes first and stands even when no seek follows. The slot is checked again here
      // because the rows may have changed between the frame and the click.
      if (!e.SelectSource(row, true) || row >= e.slots.size() || !e.slots[row]) return;
      const double fraction = wave.W() > 0.f ? std::clamp(double(px - wave.L) / wave.W(), 0.0, 1.0) : 0.0;
      const double time = fraction * Duration(*e.slots[row]);
      // With live input or in mode 1 the clicked file time is sent as it is. Otherwise it is
      // turned into timeline time by taking off the row's offset: 20 s in a file with offset 5 s
      // seeks to 15 s, and a result before the start becomes 0.
      if (plug->LiveInput() || e.mode == 1)
        e.PostSeekB(time);
      else
        e.PostSeek(std::max(0.0, time - e.SourceOffset(row)));
    });
  }
  if (count > 8) {
    const float c = float(count), d = float(count - 8);
    // The track is 658 units high and the thumb 658 * 8 / count, hence 5264 / c. With 16 rows the
    // thumb is 329 high; at the last position, top = 8, it starts at 543 and ends exactly at the
    // track's end, 872.
    const float y = 214.f + float(top) * (658.f - 5264.f / c) / std::max(d, 1.f);
    g.FillRoundRect(Colour(44, 60, 72), R(1562, y, 1570, y + 5264.f / c), S(4));
  }
  DrawStatusLine(g);
  // Drawn after the rows so that it lies over them, and after the loop has renewed
  // trimPopoverAnchor for a visible row.
  if (trimPopoverRow != -1) DrawFileLevelPopover(g);
}

// Counts the rows for which DrawSourcesPanel draws a spinner; Tick turns sourcesValue by 4 degrees
// for each. The range of rows and the status test must stay the same in both methods, or the
// spinners jump or stall between frames.
int MainView::WaitingRowsShown() const
{
  const CompareEngine& engine = plug->Engine();
  const size_t count = engine.rows.size();
  const int top = std::clamp(listTop, 0, std::max(int(count) - 8, 0));
  int n = 0;
  for (int k = 0; k < 8 && size_t(top + k) < count; ++k) {
    const size_t row = size_t(top + k);
    const int status = engine.rows[row].status;
    if (engine.selected != int(row) && !engine.IsReferencePath(row) && status != 2 && status != 3 && status != 4) ++n;
  }
  return n;
}

// Draws the small fader of one row and binds its clicks. Zero sits in the middle and 12 dB is half
// the travel, so +6 puts the handle halfway between middle and top.
void MainView::DrawRowTrimFader(ig::IGraphics& g, int row, const ig::IRECT& fader, const ig::IRECT& rowRect)
{
  const double t = plug->Engine().FileTrimDb(size_t(row));
  if (trimPopoverRow == row) {
    g.FillRoundRect(Colour(36, 52, 64), fader, S(4));
    // Renewed in each frame that draws this row, since scrolling moves the row while its popover
    // is open.
    trimPopoverAnchor = rowRect;
  }
  const float top = fader.T + S(3), bottom = fader.B - S(3), m = 0.5f * (top + bottom), x = fader.MW();
  g.DrawLine(Colour(56, 72, 84), x, top, x, bottom, LineWidth(2));
  g.DrawLine(Colour(90, 106, 118), x - S(5), m, x + S(5), m, LineWidth(1));
  const float k = m - (bottom - top) * float(t / 12.0) * 0.5f;
  // Trims below 0.05 dB either way look like zero: grey handle and no coloured line from the
  // middle.
  const bool active = std::fabs(t) >= 0.05;
  if (active) g.DrawLine(ThemeB(), x, m, x, k, LineWidth(2));
  g.FillRoundRect(active ? ThemeB() : Colour(150, 164, 174), ig::IRECT(x - S(8), k - S(3), x + S(8), k + S(3)), S(1.5f));
  AddHitRegion(fader, [this, row, rowRect](float, float, const ig::IMouseMod& mod) {
    if (mod.R || mod.C) {
      plug->Engine().SetFileTrim(size_t(row), 0.0);
      return;
    }
    // A second click on the same fader closes the popover; a click on another row's fader moves it
    // there.
    trimPopoverRow = trimPopoverRow == row ? -1 : row;
    trimPopoverAnchor = rowRect;
  });
}

// Draws the peaks of a file as columns about the middle line. The overview entries are spread
// evenly over duration; the window is in timeline seconds, and offset is added to get file time.
// Each column spans the highest and lowest entry it covers.
void MainView::DrawPeakWaveform(ig::IGraphics& g, PaintedLayer& layer, const std::vector<float>& overviewMin,
                                const std::vector<float>& overviewMax, double duration, double offset,
                                double windowStart, double windowEnd, const ig::IRECT& rect, const ig::IColor& colour,
                                bool opaque)
{
  const size_t entries = std::min(overviewMin.size(), overviewMax.size());
  const ig::IGraphics* ui = GetUI();
  const float pixelsPerUnit = ui ? ui->GetTotalScale() : 1.f;
  const float widthPixels = rect.W() * pixelsPerUnit;
  // The negated comparisons also turn away NaN, so neither the division by duration nor the column
  // count below sees one.
  if (entries == 0 || !(duration > 0.0) || !(widthPixels > 2.f)) return;
  // A column is one layout unit wide but never less than one pixel: 800 pixels at 2 pixels per
  // unit, with scale 1, give 400 columns.
  const int n = std::max(2, int(widthPixels / std::max(scale * pixelsPerUnit, 1.f)));
  const double p = double(entries) / duration;
  const float mid = rect.MH(), half = 0.5f * rect.H();
  // Without opaque, the alpha is mixed beforehand into the dark tone 15, 25, 34. The columns
  // overlap slightly in that case, and a translucent colour would show a seam at each overlap.
  const ig::IColor fillColour =
      opaque ? colour
             : Colour(15 + colour.A * (colour.R - 15) / 255, 25 + colour.A * (colour.G - 25) / 255,
                   34 + colour.A * (colour.B - 34) / 255);
  const double span = windowEnd - windowStart;
  // The columns are painted once and kept while the file, the window and the place stay.
  PictureKey key;
  // Whatever changes the columns has to go into the key, or the kept picture stays when it should
  // not. The entries themselves are included, so another file of equal length is told apart.
  key.Add(duration).Add(offset).Add(windowStart).Add(windowEnd).Add(rect).Add(fillColour).Add(opaque ? 1.0 : 0.0);
  key.Add(double(n)).Add(double(entries));
  for (size_t e = 0; e < entries; ++e) key.Add(double(overviewMin[e])).Add(double(overviewMax[e]));
  if (layer.Begin(g, rect, 1.f, key.Value())) {
    for (int i = 0; i < n; ++i) {
      const double s0 = windowStart + offset + double(i) * span / n;
      const double s1 = windowStart + offset + double(i + 1) * span / n;
      float hi = 0.f, lo = 0.f;
      // A column outside the file keeps hi and lo at 0 and becomes a thin piece of the middle
      // line.
      if (s1 > 0.0 && s0 < duration) {
        // At least one entry is read, even when a column is narrower than an entry: at 20 entries
        // per second, 1.01 to 1.02 s reads entry 20, while 1.0 to 1.5 s reads 20 to 29. Limiting
        // happens before the conversion to size_t, where a negative or too large double would be
        // undefined.
        const double first = std::max(0.0, std::floor(s0 * p));
        const size_t from = size_t(std::min(first, double(entries)));
        const size_t to = size_t(std::min(std::max(first + 1.0, std::ceil(s1 * p)), double(entries)));
        for (size_t e = from; e < to; ++e) {
          hi = std::max(hi, overviewMax[e]);
          lo = std::min(lo, overviewMin[e]);
        }
      }
      const float top = mid - std::min(hi, 1.f) * half;
      const float bottom = mid - std::max(lo, -1.f) * half;
      const float x = rect.L + float(i) * rect.W() / float(n);
      const float columnWidth = rect.W() / float(n) + (opaque ? 0.f : 0.35f / pixelsPerUnit);
      // Silence still gets a height of one pixel.
      layer.FillRect(ig::IRECT(x, top, x + columnWidth, std::max(top + 1.f / pixelsPerUnit, bottom)), fillColour);
    }
  }
  layer.Show(g);
}

}  // namespace kelvara::ui
