#pragma once
// What the editor's controls may ask of the plug-in: they never touch its data, they call these operations on the
// editor's thread. The plug-in is the implementation (its second base).
#include <cstdint>
#include <string>

namespace chronalt {

struct OverlayState;

class OverlayHost {
public:
  virtual ~OverlayHost() = default;
  virtual void FillOverlayState(OverlayState& state) = 0;
  virtual void SetPage(int32_t page) = 0;
  virtual void CloseOverlay() = 0;
  // field: 1 person, 2 start, 3 end, 5 comment.
  virtual void EditEntry(const std::string& entryId, int field, const std::string& text) = 0;
  virtual void ToggleDeleted(const std::string& entryId) = 0;
  virtual void AddEntry() = 0;
  virtual void SetUserName(const std::string& text) = 0;
  virtual void PromptCreateTeam() = 0;
  virtual void PromptJoinTeam() = 0;
  virtual void UnlinkTeam() = 0;
  // Save dialog for a new album table.
  virtual void PromptCreateAlbum() = 0;
  // Open dialog for an existing album table.
  virtual void PromptJoinAlbum() = 0;
  virtual void ReconnectLastAlbum() = 0;
  virtual void OpenAlbumTable() = 0;
  // Save dialog for the album's CSV table.
  virtual void ExportAlbumCsv() = 0;
  virtual void UnlinkAlbum() = 0;
  // Empty: the project name is used.
  virtual void SetSongTitle(const std::string& text) = 0;
  // Open dialog for the PDF report's logo.
  virtual void PromptLogo() = 0;
  virtual void RemoveLogo() = 0;
  // row: 0 PDF report, 1 CSV, 2 Excel (.xlsx), 3 Numbers (.xlsx); copy puts a text on the clipboard instead.
  virtual void RunExport(int32_t row, bool copy) = 0;
  virtual void SetLanguage(int32_t choice) = 0;
  virtual void SetLanguageListOpen(bool open) = 0;
};

}  // namespace chronalt
