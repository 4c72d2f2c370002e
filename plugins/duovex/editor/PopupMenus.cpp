// The preset, filter-preset and bank menus, and what their items do.
#include <algorithm>
#include <filesystem>
#include <map>

#include "AudioDecoder.h"
#include "Duovex.h"
#include "MainView.h"
#include "platform/UserFolders.h"

namespace kelvara::ui {

namespace {
using Item = ig::IPopupMenu::Item;

// In C++20 u8string returns char8_t text, so the bytes are copied one by one into a plain string;
// the encoding stays UTF-8.
std::string Utf8(const std::filesystem::path& p)
{
  const std::u8string s = p.u8string();
  return std::string(s.begin(), s.end());
}

// Going through u8string marks the bytes as UTF-8. A path built straight from a std::string would
// be read in the system's code page on Windows, and umlauts could break.
std::filesystem::path FromUtf8(const std::string& s) { return std::filesystem::path(std::u8string(s.begin(), s.end())); }

// Either separator counts; "a/b" names the same file as "a\\b".
bool SamePath(const std::filesystem::path& a, const std::filesystem::path& b)
{
  // Two empty paths don't match either, so with no default or current preset set no entry gets
  // marked.
  if (a.empty() || b.empty()) return false;
  std::string x = Utf8(a), y = Utf8(b);
  std::replace(x.begin(), x.end(), '\\', '/');
  std::replace(y.begin(), y.end(), '\\', '/');
  // Compares text only: case counts, and "a/../b" differs from "b".
  return x == y;
}

// The tag is what OnPopupMenuResult later receives; entries that do nothing carry -1.
void AddTagged(ig::IPopupMenu& menu, const std::string& text, int tag, int flags = Item::kNoFlags)
{
  menu.AddItem(new Item(text.c_str(), flags, tag));
}

void AddSeparator(ig::IPopupMenu& menu) { menu.AddItem(new Item("", Item::kSeparator, -1)); }
}  // namespace

// Builds the menu in a member, so it is still there when the choice comes back through
// OnPopupMenuSelection. Fixed commands have small tags; preset i has tag 1000 + i and its path at
// menuPaths[i].
void MainView::ShowPresetMenu(const ig::IRECT& rect)
{
  PresetStore& presets = plug->Presets();
  menu = std::make_unique<ig::IPopupMenu>();
  menuPaths.clear();
  ig::IPopupMenu& m = *menu;
  AddTagged(m, "Speichern", 1, presets.CanSaveToCurrentPreset() ? Item::kNoFlags : Item::kDisabled);
  AddTagged(m, "Speichern unter \u2026", 2);
  AddSeparator(m);
  const std::vector<PresetListEntry> list = PresetStore::ListPresets(presets.GetSettings().presetDir);
  std::map<std::string, ig::IPopupMenu*> submenus;
  for (size_t i = 0; i < list.size(); ++i) {
    const PresetListEntry& e = list[i];
    // Added for each entry, also those shown in a submenu, so index and tag stay in step: list[3]
    // gets tag 1003 wherever it appears.
    menuPaths.push_back(e.path);
    std::string caption = e.name;
    if (SamePath(e.path, presets.GetSettings().defaultPreset)) caption += "  (Default)";
    const int flags = SamePath(e.path, presets.CurrentPreset()) ? Item::kChecked : Item::kNoFlags;
    ig::IPopupMenu* target = &m;
    if (!e.folder.empty()) {
      auto found = submenus.find(e.folder);
      // The first preset of a folder creates its submenu; later ones find it in the map, even if
      // the list doesn't keep a folder's entries together.
      if (found == submenus.end()) {
        auto* sub = new ig::IPopupMenu();
        m.AddItem(e.folder.c_str(), sub);
        found = submenus.emplace(e.folder, sub).first;
      }
      target = found->second;
    }
    AddTagged(*target, caption, 1000 + int(i), flags);
  }
  if (list.empty()) AddTagged(m, "Noch keine Presets", -1, Item::kDisabled);
  AddSeparator(m);
  AddTagged(m, "Als mein Default speichern (l\u00E4dt bei jedem Start)", 3);
  AddTagged(m, "Default entfernen", 4, presets.GetSettings().defaultPreset.empty() ? Item::kDisabled : Item::kNoFlags);
  AddTagged(m, "Preset-Ordner w\u00E4hlen \u2026", 5);
  AddSeparator(m);
  AddTagged(m, presets.ActiveBank() < 0 ? "B-Liste leeren" : "Bank leeren", 6);
  if (ig::IGraphics* g = GetUI()) g->CreatePopupMenu(*this, m, rect, 0);
}

// Lists each filter preset twice, under 2000 + i to load and 3000 + i to delete, both pointing at
// menuPaths[i]. The third preset loads with 2002 and is deleted with 3002.
void MainView::ShowFilterPresetMenu(const ig::IRECT& rect)
{
  menu = std::make_unique<ig::IPopupMenu>();
  menuPaths.clear();
  ig::IPopupMenu& m = *menu;
  AddTagged(m, "Aktuelle Filter speichern \u2026", 9);
  AddTagged(m, "B\u00E4nder zur\u00FCcksetzen (60/200/500/2k/6k)", 10);
  AddSeparator(m);
  const std::vector<PresetListEntry> list = plug->Presets().ListFilterPresets();
  for (size_t i = 0; i < list.size(); ++i) {
    AddTagged(m, list[i].name, 2000 + int(i));
    menuPaths.push_back(list[i].path);
  }
  if (list.empty()) {
    AddTagged(m, "Noch keine Filter-Presets", -1, Item::kDisabled);
  } else {
    AddSeparator(m);
    auto* remove = new ig::IPopupMenu();
    for (size_t i = 0; i < list.size(); ++i) AddTagged(*remove, list[i].name, 3000 + int(i));
    m.AddItem("L\u00F6schen", remove);
  }
  if (ig::IGraphics* g = GetUI()) g->CreatePopupMenu(*this, m, rect, 0);
}

void MainView::ShowBankMenu(int bank, const ig::IRECT& rect)
{
  // Tags 7 and 8 don't say which bank they mean, so its index is kept here until the choice
  // arrives.
  bankMenuIndex = bank;
  menu = std::make_unique<ig::IPopupMenu>();
  AddTagged(*menu, "Umbenennen \u2026", 7);
  AddTagged(*menu, "Bank l\u00F6schen", 8);
  if (ig::IGraphics* g = GetUI()) g->CreatePopupMenu(*this, *menu, rect, 0);
}

void MainView::OnPopupMenuSelection(ig::IPopupMenu* chosenMenu, int)
{
  if (!chosenMenu) return;
  SetDirty(false);
  if (const Item* item = chosenMenu->GetChosenItem()) OnPopupMenuResult(item->GetTag());
}

// Runs the command behind a tag. Fixed tags are handled and return inside the switch; list tags
// fall through to the ranges below, and -1 matches nothing.
void MainView::OnPopupMenuResult(int tag)
{
  PresetStore& presets = plug->Presets();
  CompareEngine& engine = plug->Engine();
  switch (tag) {
    case 1:
      presets.SaveToCurrentPreset();
      return;
    case 2: {
      // The folder is created before the dialog is pointed at it.
      kv::platform::CreateFolders(presets.GetSettings().presetDir.string());
      dialogFileName.Set(presets.CurrentPreset().empty() ? "Neues Preset" : presets.CurrentPresetName().c_str());
      dialogFolder.Set(Utf8(presets.GetSettings().presetDir).c_str());
      if (ig::IGraphics* g = GetUI())
        g->PromptForFile(dialogFileName, dialogFolder, ig::EFileAction::Save, "dvpreset",
                         [this](const ig::WDL_String& file, const ig::WDL_String&) {
                           // An empty name means no file was chosen, and nothing is saved.
                           if (file.GetLength() > 0) plug->Presets().SavePresetAs(FromUtf8(file.Get()));
                         });
      return;
    }
    case 3: presets.SaveAsMyDefault(); return;
    case 4: presets.SetDefaultPreset({}); return;
    case 5:
      if (ig::IGraphics* g = GetUI())
        g->PromptForDirectory(dialogDirectory, [this](const ig::WDL_String& dir, const ig::WDL_String&) {
          // Trailing separators are cut, so "x/presets/" becomes "x/presets", but a lone "/" is
          // left whole.
          std::string folder = dir.Get();
          if (folder.empty()) return;
          while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
          plug->Presets().SetPresetFolder(FromUtf8(folder));
        });
      return;
    case 6:
      engine.ClearVersions();
      // The list's contents change here, so its position goes back to the start, as it does after
      // removing a bank or loading a preset.
      listTop = 0;
      return;
    case 7: BeginBankRename(bankMenuIndex); return;
    case 8:
      presets.RemoveBank(bankMenuIndex);
      listTop = 0;
      return;
    case 9:
      namingFilterPreset = 1;
      OpenTextEntry(Style(kFontLabel, 24, kEntryText), R(604, 596, 924, 636), "Mein Filter", 40);
      return;
    case 10: {
      // Works on a copy, so every filter setting except the edges keeps its value.
      ListeningFilterSettings s = engine.filter;
      s.edges = {60.0, 200.0, 500.0, 2000.0, 6000.0};
      SetFilterAndEdges(s);
      return;
    }
    default: break;
  }
  // Turns a list index into its path and refuses one outside menuPaths, which holds only the
  // entries of the menu filled last.
  const auto pathAt = [this](int index, std::filesystem::path& out) {
    if (index < 0 || size_t(index) >= menuPaths.size()) return false;
    out = menuPaths[size_t(index)];
    return true;
  };
  std::filesystem::path path;
  // The highest range is tested first, because a tag of 3000 or more would also pass the two lower
  // tests.
  if (tag >= 3000) {
    if (pathAt(tag - 3000, path)) presets.DeleteFilterPreset(path);
  } else if (tag >= 2000) {
    if (pathAt(tag - 2000, path)) presets.LoadFilterPreset(path);
  } else if (tag >= 1000) {
    if (pathAt(tag - 1000, path)) {
      presets.LoadPreset(path);
      listTop = 0;
    }
  }
}

}  // namespace kelvara::ui
