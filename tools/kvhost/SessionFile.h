#pragma once
// The text file `kvhost session` plays (README.md documents it): settings, transport events, then tracks and a bus,
// each with the lines that belong to it.
#include <string>
#include <vector>

#include "kit/hosting/Session.h"

namespace kvhost {

struct SessionFile {
  SessionSpec spec;
  std::vector<std::string> outputs;  // WAV file per track, then the bus; empty: not written
  std::string saveStatePath;         // where the whole session's state goes after the render; empty: nowhere
};

// Throws HostError "FILE:LINE: what is wrong". Relative paths are taken from the file's folder, "~/..." from the
// home folder.
SessionFile ReadSessionFile(const std::string& path);
// The same on text; `folder` resolves relative paths and `name` heads the messages.
SessionFile ParseSessionFile(const std::string& text, const std::string& folder, const std::string& name);

}  // namespace kvhost
