// Undo history: a snapshot of the parameters and the text state every 0.1 s; a change that stays for 0.6 s becomes
// one step, so a fader drag is one step however long it lasts.
#include <cmath>
#include <cstring>
#include <string_view>

#include "Engine.h"

namespace levora {

namespace {

constexpr size_t kMaxUndo = 64;
// Lines starting with these keys stay out of the snapshots, so a change of view makes no undo step
// and an undo does not bring an old view back. The trailing space ends the key, so a longer key
// with the same beginning is still compared.
constexpr std::string_view kViewPrefixes[] = {"trackTab ", "masterW ", "masterH ", "uiScale ", "instanceName ",
                                              "scopeAll "};

}  // namespace

bool SnapshotsDiffer(const UndoSnapshot& a, const UndoSnapshot& b)
{
  for (int i = 0; i < kNumParams; ++i)
    if (!(a.params[i] == b.params[i])) return true;  // NaN on either side counts as a difference
  return a.text != b.text;
}

UndoSnapshot Engine::CaptureUndoSnapshot() const
{
  UndoSnapshot s;
  for (int i = 0; i < kNumParams; ++i) s.params[i] = Param(i);
  const std::string text = WriteStateText();
  std::string_view rest(text);
  while (!rest.empty()) {
    const size_t nl = rest.find('\n');
    const std::string_view line = rest.substr(0, nl);
    rest = nl == std::string_view::npos ? std::string_view{} : rest.substr(nl + 1);
    bool view = false;
    for (std::string_view p : kViewPrefixes) view = view || line.substr(0, p.size()) == p;
    if (view) continue;
    s.text.append(line);
    s.text += '\n';
  }
  return s;
}

void Engine::PushUndo(const UndoSnapshot& s)
{
  undoStack.push_back(s);
  if (undoStack.size() > kMaxUndo) undoStack.erase(undoStack.begin());
}

void Engine::UpdateUndoHistory(double now)
{
  if (HasSlot()) {
    // A positive request undoes, a negative one redoes. The exchange takes the count and zeroes it
    // in one operation, so a request is served once.
    const int32_t n = Own().undoRequest.exchange(0);
    // A step that cannot be made ends the request: the stack ran empty.
    for (int32_t i = 0; i < n && Undo(); ++i) {
    }
    for (int32_t i = 0; i > n && Redo(); --i) {
    }
  }
  if (now < nextSnapshotTime) return;
  nextSnapshotTime = now + 0.1;
  UndoSnapshot s = CaptureUndoSnapshot();
  if (!hasBaseline) {
    candidate = committed = s;
    hasBaseline = true;
    PublishUndoCounts();
    return;
  }
  // A value still moving differs from the candidate at the next snapshot, which restarts the 0.6 s
  // wait; a value has to rest to reach the commit below.
  if (SnapshotsDiffer(s, candidate)) {
    candidate = std::move(s);
    candidateSince = now;
    return;
  }
  if (SnapshotsDiffer(candidate, committed) && now - candidateSince >= 0.6) {
    PushUndo(committed);
    redoStack.clear();
    committed = candidate;
    PublishUndoCounts();
  }
}

bool Engine::StepUndo(std::vector<UndoSnapshot>& from, std::vector<UndoSnapshot>& to)
{
  if (!hasBaseline) return false;
  UndoSnapshot s = CaptureUndoSnapshot();
  // A change not yet committed becomes a step of its own first, so an undo takes back that change
  // and not the one before it. The redo stack is cleared with it, so a redo then has nothing to
  // step to.
  if (SnapshotsDiffer(s, committed)) {
    PushUndo(committed);
    redoStack.clear();
    committed = std::move(s);
  }
  candidate = committed;
  if (from.empty()) {
    PublishUndoCounts();
    return false;
  }
  const UndoSnapshot e = from.back();
  from.pop_back();
  to.push_back(committed);
  // Snapshots hold no trackTab line, so the open tab is put back after the text is read.
  const int32_t keepTab = trackTab;
  ReadStateText(e.text);
  trackTab = keepTab;
  for (int j = 0; j < kNumParams; ++j)
    if (!(Param(j) == e.params[j])) SetParamValue(j, e.params[j]);
  PublishParams();
  // Captured afresh rather than copied from e: if reading limits or rounds a value, the next
  // snapshot would otherwise look like a new change.
  candidate = committed = CaptureUndoSnapshot();
  PublishUndoCounts();
  return true;
}

void Engine::PublishUndoCounts()
{
  if (!HasSlot()) return;
  const bool pending = hasBaseline && SnapshotsDiffer(candidate, committed);
  Own().undoCount.exchange(int32_t(undoStack.size()) + (pending ? 1 : 0));
  Own().redoCount.exchange(int32_t(redoStack.size()));
}

}  // namespace levora
