#pragma once
// One dialog the editor waits for: the child process (none when it could not start) and where its answer goes.
#include <memory>

#include "IGraphicsStructs.h"
#include "platform/FileDialog.h"

namespace iplug::igraphics {

class FileDialogRun {
public:
  std::unique_ptr<kv::platform::DialogProcess> process;
  WDL_String* fileName = nullptr;
  WDL_String* path = nullptr;
  bool directory = false;
  IFileDialogCompletionHandlerFunc completion;
};

}  // namespace iplug::igraphics
