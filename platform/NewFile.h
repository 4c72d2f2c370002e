#pragma once
// Files written into folders that other users or programs may write to as well (the temporary folder, a shared
// pictures folder): the file is always made new, so no link or file planted at its name can redirect or take the
// write.
#include <string>

namespace kv::platform {

// Creates path as a new file for writing (O_CREAT | O_EXCL | O_NOFOLLOW, mode 0666 less the umask). When the name is
// taken, by anything at all (a link to elsewhere, a dangling one, a file, a folder), it tries "<name> (2)<ext>",
// "<name> (3)<ext>", ... instead, the extension being what follows the last dot of the file name. Returns the
// descriptor with path set to the name made, or -1 with errno (EEXIST when the first 999 names are all taken).
int CreateNewFile(std::string& path);

}  // namespace kv::platform
