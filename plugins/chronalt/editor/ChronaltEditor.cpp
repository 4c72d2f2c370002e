/*
 * Builds the plug-in's editor and connects its controls to the instance that owns it. Installing
 * stores two callbacks: one makes the graphics, the other attaches the controls and gives the
 * plug-in its callbacks for view, display and scale changes. The overlay reaches the instance
 * through a host object that fills a state record and forwards actions. View state lives in the
 * plug-in, so a change is written there first and then applied through the view rules. The
 * callbacks hold plain pointers, so the plug-in must outlive its editor.
 */
#include "ChronaltEditor.h"

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "AlbumState.h"
#include "CText.h"
#include "Chronalt.h"
#include "Controls.h"
#include "EditorLayout.h"
#include "PageText.h"
#include "Translations.h"
#include "shared/ui/CNumbers.h"

namespace chronalt {

using iplug::igraphics::GetUI;

namespace {

using iplug::igraphics::EFileAction;
using iplug::igraphics::WDL_String;

// A short text for the folder of a path: its last two parts, a cloud drive folder by the name users know.
std::string FolderDisplayName(const std::string& path)
{
  std::vector<std::string> parts;
  size_t start = 0;
  // Runs one step past the end so that the last part is closed like the others; the size test
  // comes first, so that step reads no character. Leading or doubled separators add no empty part.
  // "/Users/Music/Album" gives "Music / Album".
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/' || path[i] == '\\') {
      if (i > start) parts.push_back(path.substr(start, i - start));
      start = i + 1;
    }
  }
  if (parts.empty()) return {};
  if (parts.size() == 1) return parts[0];
  const std::string& before = parts[parts.size() - 2];
  return (before == "com~apple~CloudDocs" ? std::string("iCloud Drive") : before) + " / " + parts.back();
}

// The plug-in's side of the overlay: every operation works on the instance that owns the editor.
class PluginOverlayHost : public OverlayHost {
public:
  // Keeps a reference, so the plug-in has to outlive this host.
  explicit PluginOverlayHost(Chronalt& plug) : mPlug(plug) {}

  void FillOverlayState(OverlayState& s) override
  {
    // The record is reused between calls, so each list is cleared before it is refilled.
    s.countdown = mPlug.ParamOn(kCountdownMode);
    s.moneyBudgetNeedsRate = s.countdown && mPlug.ParamInt(kBudgetUnit) == kBudgetUnitMoney &&
                             mPlug.ParamValue(kMoneyBudget) > 0.0 && mPlug.ParamValue(kHourlyRate) <= 0.0;
    // Every draw and every tick's check fill the record: the log is copied and summed only after it changed.
    if (mPlug.CopyWorkLogIfChanged(mLogRevision, mLog)) {
      // These sums belong to the copied log and are kept with it until the next change.
      mLogSeconds = mLog.TotalSeconds();
      mPersonTotals = mLog.TotalsByPerson();
    }
    const WorkLog& log = mLog;
    s.entries.clear();
    // Goes backwards, so the entry stored last is listed first. showDeleted is read from the
    // record, not set here: the overlay chooses whether deleted entries appear.
    for (auto it = log.entries.rbegin(); it != log.entries.rend(); ++it)
      if (!it->deleted || s.showDeleted) s.entries.push_back(*it);
    // Carried seconds are not in the log, so they are added on each call instead of being kept
    // with the cached sum.
    s.totalSeconds = mLogSeconds + mPlug.CarriedSeconds();
    s.userName = mPlug.UserName();
    const std::string team = mPlug.TeamFilePath();
    s.teamFileText.clear();
    if (!team.empty()) {
      // Shows the file name followed by its folder in brackets; a path without a separator leaves
      // the brackets empty.
      const size_t cut = team.find_last_of("/\\");
      const std::string folder = cut == std::string::npos ? "" : FileName(team.substr(0, cut));
      s.teamFileText = FileName(team) + "  (" + folder + ")";
    }
    s.teamStatus = mPlug.TeamStatus();
    s.teamSyncFailed = !team.empty() && mPlug.TeamSyncFailed();
    s.personTotals.clear();
    for (const auto& [person, seconds] : mPersonTotals) s.personTotals.emplace_back(person, seconds);
    FillAlbum(s);
    const std::string logo = mPlug.LogoPath();
    s.logoFileName = logo.empty() ? "" : FileName(logo);
    s.manualMode = !mPlug.ParamOn(kCountOnTransport) && !mPlug.ParamOn(kCountOnAudio);
    s.dateFormat = mPlug.ParamInt(kDateFormat);
    s.statusText = mPlug.StatusText();
    s.language = LanguageChoice();
  }

  void SetPage(int32_t page) override
  {
    // The page is stored before the view is applied, because the view rules read it back from the
    // plug-in.
    mPlug.overlayPage = page;
    mPlug.ShowStatus(nullptr);
    mPlug.ApplyView();
  }

  void CloseOverlay() override
  {
    mPlug.overlayOpen = false;
    // Closed along with the overlay, so the list is not still open the next time the overlay
    // appears.
    mPlug.languageListOpen = false;
    mPlug.ShowStatus(nullptr);
    mPlug.ApplyView();
  }

  void EditEntry(const std::string& id, int field, const std::string& text) override { mPlug.EditEntry(id, field, text); }
  void ToggleDeleted(const std::string& id) override { mPlug.ToggleDeleted(id); }
  void AddEntry() override { mPlug.AddEntry(); }
  void SetUserName(const std::string& text) override { mPlug.SetUserName(text); }
  void PromptCreateTeam() override
  {
    const std::string project = mPlug.ProjectName();
    // The completion captures the plug-in, not this host, which lives only as long as the editor's
    // controls. The other prompts do the same.
    Chronalt* p = &mPlug;
    Prompt(EFileAction::Save, SanitizeFileName((project.empty() ? std::string(Tr("Project")) : project) + ".chronalt"),
           "chronalt", [p](const std::string& chosen) { p->CreateTeamFile(chosen); });
  }

  void PromptJoinTeam() override
  {
    Chronalt* p = &mPlug;
    Prompt(EFileAction::Open, "", "chronalt", [p](const std::string& chosen) { p->JoinTeamFile(chosen); });
  }
  void UnlinkTeam() override { mPlug.UnlinkTeam(); }

  void PromptCreateAlbum() override
  {
    Chronalt* p = &mPlug;
    Prompt(EFileAction::Save, SanitizeFileName(std::string(Tr("Artist - Album")) + ".xlsx"), "xlsx",
           [p](const std::string& chosen) {
             // An empty path means the dialog was cancelled.
             if (chosen.empty()) return;
             // The test is case-sensitive: "Album" becomes "Album.xlsx", and "Album.XLSX" becomes
             // "Album.XLSX.xlsx".
             const bool lowerXlsx = chosen.size() >= 5 && chosen.compare(chosen.size() - 5, 5, ".xlsx") == 0;
             p->JoinAlbum(lowerXlsx ? chosen : chosen + ".xlsx", true);
           });
  }

  void PromptJoinAlbum() override
  {
    Chronalt* p = &mPlug;
    Prompt(EFileAction::Open, "", "xlsx", [p](const std::string& chosen) {
      if (!chosen.empty()) p->JoinAlbum(chosen, false);
    });
  }

  void ReconnectLastAlbum() override { mPlug.JoinLastAlbum(); }
  void OpenAlbumTable() override { mPlug.OpenAlbumTable(); }

  void ExportAlbumCsv() override
  {
    std::string text, name;
    // Without an editor no dialog can open, so the table is not built. The text is made before the
    // dialog and copied into the completion, so later album changes do not reach the file.
    if (!GetUI(mPlug) || !mPlug.MakeAlbumCsv(text, name)) return;
    Chronalt* p = &mPlug;
    Prompt(EFileAction::Save, name, "csv", [p, text](const std::string& chosen) { p->WriteAlbumCsv(text, chosen); });
  }

  void UnlinkAlbum() override { mPlug.UnlinkAlbum(); }
  void SetSongTitle(const std::string& text) override { mPlug.SetAlbumSongName(text); }

  void PromptLogo() override
  {
    Chronalt* p = &mPlug;
    Prompt(EFileAction::Open, "", "png jpg jpeg", [p](const std::string& chosen) { p->SetLogoFromFile(chosen); });
  }

  void RemoveLogo() override { mPlug.RemoveLogo(); }

  void RunExport(int32_t row, bool copy) override
  {
    // Rows 0 to 3 are valid. Copying needs an open editor too, though it shows no dialog.
    if (!GetUI(mPlug) || row < 0 || row > 3) return;
    if (copy) {
      mPlug.CopyReport(row);
      return;
    }
    // The report is taken now: a log changed while the dialog is open does not change the file.
    Chronalt* p = &mPlug;
    Prompt(EFileAction::Save, mPlug.ExportFileName(row), Chronalt::ExportExtension(row),
           [p, row, request = mPlug.MakeExportRequest()](const std::string& chosen) { p->WriteExport(row, request, chosen); });
  }
  void SetLanguage(int32_t choice) override { mPlug.SetLanguage(choice); }

  void SetLanguageListOpen(bool open) override
  {
    mPlug.languageListOpen = open;
    mPlug.ApplyView();
  }

private:
  // The kit's dialog with the given name and an empty folder; nothing without an open editor. An empty path
  // reaches the completion when the dialog was cancelled.
  void Prompt(EFileAction action, const std::string& name, const char* extensions, std::function<void(const std::string&)> done)
  {
    IGraphics* g = GetUI(mPlug);
    if (!g) return;
    // Members instead of locals, so the strings outlast this call if the dialog finishes later.
    mDialogName.Set(name.c_str());
    mDialogFolder.Set("");
    g->PromptForFile(mDialogName, mDialogFolder, action, extensions,
                     [done = std::move(done)](const WDL_String& file, const WDL_String&) { done(file.Get()); });
  }

  void FillAlbum(OverlayState& s)
  {
    const std::string projectName = mPlug.ProjectName();
    // Filled before the check for a linked album, so the last one can still be offered when none
    // is linked.
    s.lastAlbumName = mPlug.LastAlbumFolder().empty() ? "" : FileStem(mPlug.LastAlbumFolder());
    s.albumName.clear();
    s.albumLocation.clear();
    s.albumStatus.clear();
    s.albumRefused = false;
    s.songTitle.clear();
    s.albumSongs.clear();
    s.albumTotalSeconds = 0.0;
    AlbumState& album = mPlug.Album();
    AlbumTable rows;
    std::string key;
    {
      // The lock covers only the copying; sorting and summing work on the copies afterwards, so
      // other users of the album are not held up.
      std::lock_guard lock(album.albumLock);
      if (album.tablePath.empty()) return;
      s.albumName = FileStem(album.tablePath);
      s.albumLocation = FolderDisplayName(album.tablePath);
      s.albumStatus = album.statusText;
      s.albumRefused = album.tableRefused;
      // A song without its own title is shown under the project's name.
      s.songTitle = album.songName.empty() ? projectName : album.songName;
      rows = album.rows;
      key = album.songKey;
      if (album.ownRowValid) {
        // The raised time is set on a copy, so the stored row keeps its real one.
        AlbumRow own = album.ownRow;
        own.changedAt = 1e300;  // the song's own newest row always wins
        AlbumTable::Upsert(rows, own);
      }
    }
    for (const AlbumRow& row : AlbumTable::SortedRows(rows)) {
      const double seconds = SummariseSongLog(row).total;
      // The last field marks the row whose key is this project's song, so the list can tell it
      // from the others.
      s.albumSongs.push_back({row.song, seconds, row.key == key});
      s.albumTotalSeconds += seconds;
    }
  }

  Chronalt& mPlug;
  WDL_String mDialogName, mDialogFolder;
  uint64_t mLogRevision = 0;
  WorkLog mLog;
  double mLogSeconds = 0.0;
  std::map<std::string, double> mPersonTotals;
};

// Owns the plug-in's side of the overlay for as long as the editor's controls live.
class HostedOverlayControl : public OverlayControl {
public:
  // The base is initialised before the member, so it gets its reference while `host` still owns
  // the object; moving the pointer afterwards does not move the object. On destruction the host
  // goes before the base part, so the base's destructor must not use it.
  HostedOverlayControl(const IRECT& rect, std::unique_ptr<OverlayHost> host)
  : OverlayControl(rect, *host), mOwnedHost(std::move(host))
  {
  }

private:
  std::unique_ptr<OverlayHost> mOwnedHost;
};

ViewFlags FlagsOf(const Chronalt& plug)
{
  // Takes a snapshot of what the view rules depend on. The money unit comes from a parameter, so
  // changing that parameter also calls for a new pass of the rules.
  ViewFlags v;
  v.compact = plug.compact;
  v.overlayOpen = plug.overlayOpen;
  v.page = plug.overlayPage;
  v.languageListOpen = plug.languageListOpen;
  v.moneyUnit = plug.ParamInt(kBudgetUnit) == kBudgetUnitMoney;
  return v;
}

void ApplyPluginView(Chronalt& plug)
{
  IGraphics* g = GetUI(plug);
  // View changes can arrive while no editor is open; the plug-in keeps the state and the next
  // layout applies it.
  if (!g) return;
  ApplyViewRules(*g, FlagsOf(plug));
}

template <typename T>
T* Attach(IGraphics* g, T* control, int tag = iplug::igraphics::kNoTag, const char* group = "")
{
  // The graphics takes ownership; the returned pointer only saves a cast.
  g->AttachControl(control, tag, group);
  return control;
}

}  // namespace

IGraphics* MakeEditorGraphics(Chronalt& plug)
{
  return iplug::igraphics::MakeGraphics(plug, kFullWidth, kFullHeight, 30, 1.f);
}

void LayoutEditor(IGraphics* g, Chronalt& plug)
{
  // Graphics that already have controls are left alone, so a repeated layout call does not attach
  // everything twice.
  if (!g || g->NControls() > 0) return;
  // Loaded before any control is made, so the first texts are already in the chosen language.
  LoadLanguageSetting(LanguageFilePath());
  g->LoadFont("Michroma", "Michroma-Regular.ttf");
  g->LoadFont("Saira", "Saira-Medium.ttf");
  g->LoadFont("SairaMedium", "Saira-Medium.ttf");
  g->LoadFont("Rajdhani", "Rajdhani-SemiBold.ttf");
  g->EnableMouseOver(true);
  g->SetBackgroundColor(iplug::igraphics::IColor(255, 17, 19, 23));  // the ground of both views
  // The product sizes its own editor (full and compact view, scale); the host never resizes it.
  plug.SetEditorSizeLimits(0, 0, 0, 0);

  Chronalt* p = &plug;
  const auto apply = [p] { ApplyPluginView(*p); };
  // Attached first, since later controls are drawn above earlier ones and get the mouse first.
  Attach(g, new DisplayControl(IRECT(0.f, 0.f, float(g->Width()), float(g->Height()))), kControlTagDisplay);
  Attach(g, new MainButtonControl({48, 287, 523, 94}, kTimerRunning), kControlTagMainButton, kGroupMain);
  Attach(g,
         new SettingsButtonControl({595, 288, 201, 95},
                                   [p, apply] {
                                     p->overlayOpen = true;
                                     p->languageListOpen = false;
                                     p->ShowStatus(nullptr);
                                     apply();
                                   }),
         kControlTagSettingsButton, kGroupMain);
  Attach(g,
         new ClickAreaControl({752, 91, 34, 28},
                              [p, g] {
                                p->SetShowEarnings(!p->ShowEarnings());
                                // Copied into the display's state at once, so the click shows
                                // without waiting for the next display update.
                                if (auto* d = dynamic_cast<DisplayControl*>(g->GetControlWithTag(kControlTagDisplay)))
                                  d->State().showEarnings = p->ShowEarnings();
                                g->SetAllControlsDirty();
                              }),
         iplug::igraphics::kNoTag, kGroupMain);
  Attach(g,
         new ProjectNameControl(
             {604, 122, 184, 60}, [p] { return p->ProjectName(); },
             [p](const std::string& text) { p->SetCustomProjectName(text); }, [p] { return !p->ShowEarnings(); }),
         kControlTagProjectName, kGroupMain);
  Attach(g, new HostedOverlayControl(IRECT(44, 78, 798, 383), std::make_unique<PluginOverlayHost>(plug)),
         kControlTagOverlay, kGroupOverlay);

  const auto settings = [g](IControl* c, int tag = iplug::igraphics::kNoTag) { Attach(g, c, tag, kGroupSettings); };
  // Read each time a value is formatted, so a new currency shows without rebuilding the steppers.
  const auto currency = [p] { return p->ParamInt(kCurrency); };
  settings(new ToggleControl({346, 151, 46, 22}, kCountOnTransport));
  settings(new ToggleControl({346, 183, 46, 22}, kCountOnAudio));
  settings(new StepperControl({288, 213, 104, 26}, kIdlePause,
                              {1, 5, 1, [](double v) { return kelvara::ui::FormatC("%.0f", std::round(v)); }, nullptr,
                               nullptr}));
  settings(new ToggleControl({346, 247, 46, 22}, kNameFromDaw));
  settings(new StepperControl({640, 149, 134, 26}, kHourlyRate,
                              {1, 10, 0.01, [currency](double v) { return FormatMoneyWhole(v, currency()); },
                               FormatEditNumber, ParseNumber}));
  settings(new SegmentedControl({606, 181, 168, 26}, kCurrency, {"\u20AC", "$", "\u00A3", "CHF"}));
  settings(new ToggleControl({728, 289, 46, 22}, kCountdownMode));
  settings(new SegmentedControl({512, 321, 120, 26}, kBudgetUnit, {"TIME", "MONEY"}), kControlTagBudgetUnit);
  // Held in hours, so a step of 1/60 is one minute. The money stepper below uses the same
  // rectangle; separate tags let the view rules treat the two separately.
  settings(new StepperControl({640, 321, 134, 26}, kTimeBudget,
                              {1.0 / 60.0, 1, 1.0 / 60.0, FormatBudgetTime, FormatHoursAsClock, ParseHours}),
           kControlTagTimeBudget);
  settings(new StepperControl({640, 321, 134, 26}, kMoneyBudget,
                              {1, 100, 0.01,
                               [currency](double v) { return v <= 0.0 ? std::string(Tr("OFF")) : FormatMoneyWhole(v, currency()); },
                               FormatEditNumber, ParseNumber}),
           kControlTagMoneyBudget);
  settings(new SegmentedControl({212, 277, 180, 26}, kDateFormat, {"D.M.Y", "Y-M-D", "M/D/Y"}));
  settings(new ResetControl({640, 245, 134, 26}, [p] { p->ResetProjectTime(); }), kControlTagReset);

  AboutData about;
  // Without a host bridge the format keeps its default.
  if (const iplug::IHostBridge* host = plug.GetHostBridge()) about.format = host->FormatName();
  // Created here because the click area below captures it, but attached last of the panels so that
  // it covers them.
  auto* aboutPanel = new AboutPanelControl(IRECT(0, 0, kFullWidth, kFullHeight), about);
  Attach(g, new ClickAreaControl({48, 38, 340, 34}, [p, g, aboutPanel] {
           // An open overlay is closed first, so it is gone when the about panel is dismissed.
           if (p->overlayOpen) {
             p->overlayOpen = false;
             p->languageListOpen = false;
             p->ShowStatus(nullptr);
             ApplyPluginView(*p);
           }
           aboutPanel->Hide(false);
           g->SetAllControlsDirty();
         }));
  const auto hoverRedraw = [g] {
    if (IControl* d = g->GetControlWithTag(kControlTagDisplay)) d->SetDirty(false);
  };
  Attach(g,
         new ClickAreaControl({764, 41, 29, 29},
                              [p, apply] {
                                // The overlay is closed before switching to the compact view, so
                                // returning to the full view does not bring it back.
                                p->overlayOpen = false;
                                p->compact = true;
                                apply();
                              },
                              hoverRedraw),
         kControlTagCompactToggle);
  Attach(g,
         new ClickAreaControl({294, 14, 22, 22},
                              [p, apply] {
                                p->compact = false;
                                apply();
                              },
                              hoverRedraw),
         kControlTagExpand);
  Attach(g, aboutPanel, iplug::igraphics::kNoTag, kGroupAbout);
  aboutPanel->Hide(true);

  g->SetScaleConstraints(0.75f, 2.0f);
  g->AttachCornerResizer(new ResizeGripControl(g->GetBounds(), 22.f), iplug::igraphics::EUIResizerMode::Scale, false);

  // From here on the plug-in can reach the editor. The next two callbacks look the graphics up on
  // each call instead of keeping `g`, so they do nothing once the editor is closed.
  plug.applyView = apply;
  plug.displayUpdated = [p](int, bool) {
    IGraphics* ui = GetUI(*p);
    if (!ui) return;
    // The view rules run again only when the refresh asks for it, not on each display update.
    if (RefreshEditor(*ui, p->Display(), p->ParamInt(kBudgetUnit) == kBudgetUnitMoney)) ApplyPluginView(*p);
  };
  plug.applyScale = [p](float scale) {
    IGraphics* ui = GetUI(*p);
    if (ui) ui->Resize(ui->Width(), ui->Height(), scale);
  };
  // A newly laid out editor starts on the first overlay page, while the compact and overlay flags
  // stay as they were. Set before the rules are applied below, which read the page.
  plug.overlayPage = 0;
  // Gives the display the current values for its first draw, before any update has arrived.
  if (auto* d = dynamic_cast<DisplayControl*>(g->GetControlWithTag(kControlTagDisplay))) d->State() = plug.Display();
  ApplyViewRules(*g, FlagsOf(plug));
}

void InstallEditor(Chronalt& plug)
{
  // Creates no graphics yet; the stored functions do so when the editor is opened.
  Chronalt* p = &plug;
  plug.mMakeGraphicsFunc = [p] { return MakeEditorGraphics(*p); };
  plug.mLayoutFunc = [p](IGraphics* g) { LayoutEditor(g, *p); };
}

}  // namespace chronalt
