#pragma once
// The formats a per-product editor test program is built for: KV_EDITOR_VST3 and KV_EDITOR_CLAP, where defined, name
// the product's built files.
#include <vector>

#include "kvhost/TestFormat.h"

namespace kvtest {

inline std::vector<kvhost::Format> BuiltEditorFormats()
{
  std::vector<kvhost::Format> formats;
#ifdef KV_EDITOR_VST3
  formats.push_back({"VST3", KV_EDITOR_VST3});
#endif
#ifdef KV_EDITOR_CLAP
  formats.push_back({"CLAP", KV_EDITOR_CLAP});
#endif
  return formats;
}

}  // namespace kvtest
