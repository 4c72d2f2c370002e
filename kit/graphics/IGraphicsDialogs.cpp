// The file and folder dialogs of the graphics layer: a child process per dialog, answered on a later frame.
#include <filesystem>

#include "FileDialogRun.h"
#include "IGraphics.h"

namespace iplug::igraphics {

namespace {
// Keeps all but the last part of the path: "/home/a/x.wav" gives "/home/a", while a bare name
// gives an empty string.
std::string FolderOf(const std::string& chosen)
{
  return std::filesystem::path(chosen).parent_path().string();
}
}  // namespace

void IGraphics::PromptForFile(WDL_String& fileName, WDL_String& path, EFileAction action, const char* ext,
                              IFileDialogCompletionHandlerFunc completion)
{
  auto run = std::make_unique<FileDialogRun>();
  run->fileName = &fileName;
  run->path = &path;
  run->completion = std::move(completion);
  // A process starts only when no other run is waiting. Otherwise the run is queued with no
  // process, which PollFileDialogs takes as finished with an empty answer.
  if (mDialogs.empty()) {
    kv::platform::FileDialogRequest request;
    request.kind = action == EFileAction::Save ? kv::platform::FileDialogRequest::Kind::SaveFile
                                               : kv::platform::FileDialogRequest::Kind::OpenFile;
    request.folder = path.Get();
    request.fileName = fileName.Get();
    request.extensions = ext ? ext : "";
    run->process = kv::platform::DialogProcess::Start(request);
  }
  mDialogs.push_back(std::move(run));
}

void IGraphics::PromptForDirectory(WDL_String& dir, IFileDialogCompletionHandlerFunc completion)
{
  auto run = std::make_unique<FileDialogRun>();
  run->fileName = &dir;
  // Makes the poll hand the chosen folder itself to the completion instead of its parent.
  run->directory = true;
  run->completion = std::move(completion);
  if (mDialogs.empty()) {
    kv::platform::FileDialogRequest request;
    request.kind = kv::platform::FileDialogRequest::Kind::Directory;
    request.folder = dir.Get();
    run->process = kv::platform::DialogProcess::Start(request);
  }
  mDialogs.push_back(std::move(run));
}

bool IGraphics::PollFileDialogs()
{
  bool answered = false;
  // The index moves on only past a run that still waits; after an erase the next run has slid into
  // the same place. The size is read again on each pass because a completion may add a run.
  for (size_t i = 0; i < mDialogs.size();) {
    FileDialogRun& run = *mDialogs[i];
    std::string answer;
    if (run.process && !run.process->Poll(answer)) {
      ++i;
      continue;
    }
    // Taken out first: the completion may open the next dialog.
    std::unique_ptr<FileDialogRun> done = std::move(mDialogs[i]);
    mDialogs.erase(mDialogs.begin() + long(i));
    // The caller's buffers are filled before the completion runs, since it is given the fileName
    // buffer itself and may read the other one.
    done->fileName->Set(answer.c_str());
    if (done->path) done->path->Set(answer.empty() ? "" : FolderOf(answer).c_str());
    const WDL_String folder(done->directory ? answer.c_str() : FolderOf(answer).c_str());
    if (done->completion) done->completion(*done->fileName, answer.empty() ? WDL_String() : folder);
    answered = true;
  }
  return answered;
}

}  // namespace iplug::igraphics
