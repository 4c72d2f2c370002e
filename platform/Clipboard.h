#pragma once
// Putting text on the desktop's clipboard: xclip runs as a child (no shell) with the text on its input; its exit
// status is the result. Without a display or without the program the copy fails.
#include <string>

namespace kv::platform {

bool CopyTextToClipboard(const std::string& text);
// The program the copy runs, found on PATH unless it holds a '/'; tests put their own in.
void SetClipboardProgram(const std::string& program);

}  // namespace kv::platform
