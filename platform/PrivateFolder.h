#pragma once
// Where a program keeps the names its other starts look for (the single-instance lock, the hand-over socket), so
// that no other user can make or take them first: $XDG_RUNTIME_DIR when it is this user's private folder, else a
// folder of the user's own in the temporary folder whose name has a random part.
#include <string>

namespace kv::platform {

// $XDG_RUNTIME_DIR when it is a real folder (no link) of this user closed to everyone else; else empty, and said
// once on stderr when the variable names a folder that is not.
std::string OwnRuntimeFolder();

// The folder for `word`'s names: the runtime folder, else the folder "kelvara-<uid>-<random>" in the temporary
// folder that "kelvara/hand-over-<word>" in the user's cache folder names. With `make`, a missing one is made and
// noted (two starts at once agree on one folder). Empty when no such folder can be had.
std::string PrivateFolderFor(const std::string& word, bool make);

}  // namespace kv::platform
