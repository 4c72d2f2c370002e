// The compare engine's source model: rows of version files, their preparation on the worker, and what a
// prepared file or the reference changes in them.
#include <algorithm>
#include <cmath>
#include <system_error>

#include "Alignment.h"
#include "AudioDecoder.h"
#include "CompareEngine.h"
#include "FolderListing.h"

namespace kelvara {

void CompareEngine::SetReference(const std::filesystem::path& path)
{
  // The path may be referencePath itself, as SetSampleRate passes it, so clearing the member first
  // would empty the argument too.
  referencePath = path;
  reference.reset();
  referenceError.clear();
  for (size_t i = 0; i < rows.size(); ++i) {
    SourceRow& row = rows[i];
    // Only the path survives, since loudness and alignment are worked out again in
    // ApplyVersionResult. The prepared files stay in slots, so a new reference needs no second
    // decoding of the versions. A row whose preparation failed goes straight back to 4, as no
    // result will come for it.
    row = SourceRow{row.path};
    if (!rowErrors[i].empty()) row.status = 4;
  }
  selected = -1;
  selectedPath.clear();
  ++referenceGeneration;
  worker.Post({0, path, 0, referenceGeneration});
}

// Searches by exact path and grows rows only. The caller must bring slots and rowErrors to the new
// length, as AddFile and RebuildRows do.
size_t CompareEngine::AddRow(const std::filesystem::path& path)
{
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].path == path) return i;
  rows.push_back(SourceRow{path});
  return rows.size() - 1;
}

// Both places that queue version jobs skip such a row, so the reference is not prepared a second
// time as a version.
bool CompareEngine::IsReferencePath(size_t row) const
{
  return !referencePath.empty() && row < rows.size() && rows[row].path == referencePath;
}

void CompareEngine::RebuildRows()
{
  rows.clear();
  if (!versionFolder.empty()) {
    std::vector<std::filesystem::path> listed;
    // A folder that cannot be listed is forgotten, and the rebuild goes on with the added files
    // alone.
    if (ScanFolderRows(versionFolder, listed)) {
      for (const auto& p : listed) rows.push_back(SourceRow{p});
    } else {
      versionFolder.clear();
    }
  }
  // AddRow drops an added file that the folder has already listed.
  for (const auto& p : addedFiles) AddRow(p);
  selected = -1;
  // Results name their row by index, and after a rebuild index 2 may be another file. The new
  // generation makes PollReplies drop results of the old list, so it must be raised before the
  // jobs are queued.
  ++versionGeneration;
  slots.assign(rows.size(), nullptr);
  rowErrors.assign(rows.size(), std::string());
  QueueVersionJobs();
}

void CompareEngine::QueueVersionJobs()
{
  std::vector<EngineJob> jobs;
  // Each job carries the index in rows, not its place in the batch: with three rows and the
  // reference at 1, the jobs are for rows 0 and 2.
  for (size_t j = 0; j < rows.size(); ++j)
    if (!IsReferencePath(j)) jobs.push_back({1, rows[j].path, j, versionGeneration});
  worker.ReplaceVersionJobs(std::move(jobs));
}

bool CompareEngine::PollReplies()
{
  commands.CollectReplies();
  CollectKernels();
  bool applied = false;
  for (EngineResult& result : worker.TakeResults()) {
    // A result from an earlier reference, an earlier list or another rate is dropped here, before
    // it can touch a row.
    if (!IsCurrentResult(result, referenceGeneration, versionGeneration, sampleRate)) continue;
    applied = true;
    if (result.kind == 0) {
      if (!result.prepared) {
        // Rows waiting for this reference would wait for ever: they are evaluated without it.
        referenceError = result.error;
        RecheckAll();
        continue;
      }
      reference = result.prepared;
      // With a live input side A is given no file, but the gains and rows still follow the new
      // reference.
      if (!liveInput) commands.PostSource(0, reference->source);
      SendGains();
      RecheckAll();
      continue;
    }
    if (result.row >= slots.size()) continue;
    const size_t i = static_cast<size_t>(result.row);
    if (result.prepared) {
      slots[i] = result.prepared;
      ApplyVersionResult(i, slots[i]);
    } else {
      // The kept text also tells SetReference that this row has failed and must not go back to
      // waiting.
      rowErrors[i] = result.error;
      rows[i].status = 4;
    }
  }
  return applied;
}

// Turns a prepared file into the row's loudness, alignment and status. It runs when the file
// arrives and again from RecheckAll when the reference does, so the two may finish in either
// order.
void CompareEngine::ApplyVersionResult(size_t i, const std::shared_ptr<const PreparedFile>& prepared)
{
  if (!prepared) return;
  AlignmentResult alignment;
  if (mode == 1 || liveInput) {
    // Nothing is aligned in these modes; status 2 lets the loudness alone decide whether the row
    // is ready.
    alignment.status = 2;
  } else if (!reference) {
    if (referenceError.empty()) return;  // the reference is still to come
  } else {
    // The onset envelopes give a first offset, which RefineOffset then improves on the samples
    // themselves. Status 0 leaves no offset worth refining.
    alignment = AlignOnsets({reference->onsetStepSeconds, &reference->onsetEnvelopes},
                            {prepared->onsetStepSeconds, &prepared->onsetEnvelopes}, 30.0);
    if (alignment.status != 0 && reference->source && prepared->source) {
      const PreparedSource& r = *reference->source;
      const PreparedSource& v = *prepared->source;
      alignment.offset = RefineOffset(r.left, r.right, v.left, v.right, sampleRate, alignment.offset, 0.012);
    }
  }
  const double lufs = prepared->integratedLufs;
  const std::optional<double> loudness = std::isfinite(lufs) && lufs > -70.0 ? std::optional(lufs) : std::nullopt;
  if (i < rows.size()) {
    SourceRow& row = rows[i];
    row.loudness = loudness;
    row.alignStatus = alignment.status;
    row.autoOffset = alignment.offset;
    row.correlation = alignment.correlation;
    row.contrast = alignment.contrast;
    row.agreeingThirds = alignment.agreeingThirds;
    // A row without a usable loudness is 4 however well it aligned; otherwise alignment 2 gives
    // ready, 1 gives uncertain and the rest 4.
    row.status = !loudness ? 4 : alignment.status == 2 ? 2 : alignment.status == 1 ? 3 : 4;
  }
  // The row that is playing may have a new automatic offset or loudness, so the player is told at
  // once.
  if (selected >= 0 && static_cast<size_t>(selected) == i) {
    SendOffset();
    SendGains();
  }
}

void CompareEngine::RecheckAll()
{
  if (mode == 0 && !liveInput && !reference && referenceError.empty()) return;
  for (size_t i = 0; i < rows.size() && i < slots.size(); ++i)
    if (slots[i]) ApplyVersionResult(i, slots[i]);
}

bool CompareEngine::SelectSource(size_t i, bool force)
{
  if (i >= slots.size() || !slots[i]) return false;
  const int32_t status = rows[i].status;
  // In mode 1 an uncertain row needs no force; in mode 0 status 3 passes only with it.
  const bool allowed = mode == 1 ? (status == 2 || status == 3) : (status == 2 || (status == 3 && force));
  if (!allowed) return false;
  selected = static_cast<int32_t>(i);
  selectedPath = rows[i].path;
  commands.PostSource(1, slots[i]->source);
  SendOffset();
  SendGains();
  PostTimelineLock(mode == 0 && rows[i].alignStatus != 0);
  return true;
}

// A finite manual offset wins over the automatic one and is limited again on reading, since
// offsetMap is public and may hold values that SetSourceOffset did not limit.
double CompareEngine::SourceOffset(size_t i) const
{
  if (i >= rows.size()) return 0.0;
  const auto manual = offsetMap.find(rows[i].path.string());
  // A stored offset that is not finite would throw B anywhere; the automatic one stands instead.
  if (manual != offsetMap.end() && std::isfinite(manual->second)) return ClampOffsetSeconds(manual->second);
  return rows[i].autoOffset;
}

void CompareEngine::SetSourceOffset(size_t i, double seconds)
{
  if (i >= rows.size() || !std::isfinite(seconds)) return;
  // The key is the path, not the row index, so the offset still belongs to the file after a
  // rebuild.
  offsetMap[rows[i].path.string()] = ClampOffsetSeconds(seconds);
  if (selected == static_cast<int32_t>(i)) SendOffset();
}

void CompareEngine::ClearSourceOffset(size_t i)
{
  if (i >= rows.size()) return;
  offsetMap.erase(rows[i].path.string());
  if (selected != static_cast<int32_t>(i)) return;
  SendOffset();
  PostTimelineLock(true);
}

bool CompareEngine::HasManualOffset(size_t i) const
{
  return i < rows.size() && offsetMap.count(rows[i].path.string()) != 0;
}

void CompareEngine::SendOffset()
{
  if (selected < 0) return;
  AudioCommand c;
  c.kind = static_cast<uint8_t>(CommandKind::SetOffset);
  c.side = 1;
  // An offset of 0.25 s at 48000 Hz is sent as 12000 samples.
  c.position = SecondsToSamples(SourceOffset(static_cast<size_t>(selected)));
  commands.Post(c);
}

// The slot owns the file, so the pointer must not be kept across PollReplies or RebuildRows, which
// can replace it.
const PreparedFile* CompareEngine::SelectedFile() const
{
  if (selected < 0 || static_cast<size_t>(selected) >= slots.size()) return nullptr;
  return slots[static_cast<size_t>(selected)].get();
}

}  // namespace kelvara
