// A CLAP file whose entry point aborts: the demo must survive it and list it as failed.
#include <clap/entry.h>

#include <cstdlib>

namespace {

bool Init(const char*) { std::abort(); }
void Deinit() {}
const void* GetFactory(const char*) { return nullptr; }

}  // namespace

extern "C" CLAP_EXPORT const clap_plugin_entry_t clap_entry = {CLAP_VERSION_INIT, Init, Deinit, GetFactory};
