#pragma once
// Named memory shared by the processes of one user, in place of a named file mapping. The object is created with
// mode 0600 and exactly the asked size; an object of another owner, with rights for others or of another size is
// refused rather than used. Like a file mapping, the object lives while anyone holds it: every view holds a shared
// advisory lock on it, and the last view closed removes the name. A process that ends without closing (a crash)
// holds nothing any more, so the next one to open the name reuses the object.
#include <cstddef>
#include <string>

namespace kv::platform {

// The POSIX object name for a mapping name: "/" + the name with every character outside [A-Za-z0-9._-] replaced
// by '.', then ".u<uid>" so that users never meet in one object, then "." and 16 hex digits that the user's own
// "Kelvara Audio/shared-memory-name" in the settings folder keeps (made at first use), so that no other user can
// take the name first. "Local\KVFerrowin.link.v1" for uid 1000 gives "/Local.KVFerrowin.link.v1.u1000.<key>".
std::string SharedMemoryObjectName(const std::string& name);

// Opens the named block of `size` bytes, creating it filled with zeros when it does not exist yet (a creation race
// between processes is resolved by O_EXCL). The view stays until CloseSharedMemory (or the process ends). Null when
// the block cannot be had (said once on stderr when the name is held by an object that is not ours); the caller then
// falls back to process memory.
void* OpenSharedMemory(const std::string& name, size_t size);
// Unmaps a view that OpenSharedMemory gave, and removes the name when no other view of the object is left in any
// process. Anything else is ignored.
void CloseSharedMemory(void* view);

// Removes the name (mappings that exist stay valid). For tests and tools; false when there was nothing to remove.
bool RemoveSharedMemory(const std::string& name);

}  // namespace kv::platform
