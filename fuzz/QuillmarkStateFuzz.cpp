// KV Quillmark's state as a host hands it back. A state the processor takes must save again and restore to the
// same note and names; anything else must leave the instance as it was.
#include <cstdint>

#include "QuillmarkProcessor.h"
#include "FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size > 4 * 1024 * 1024) return 0;
  kelvara::QuillmarkProcessor processor;
  processor.setNote("before");
  processor.setStateInformation(data, static_cast<int>(size));
  juce::MemoryBlock saved;
  processor.getStateInformation(saved);
  kelvara::QuillmarkProcessor again;
  again.setStateInformation(saved.getData(), static_cast<int>(saved.getSize()));
  Check(again.getNote() == processor.getNote());
  Check(again.getTrackName() == processor.getTrackName());
  Check(again.getProjectId() == processor.getProjectId());
  return 0;
}
