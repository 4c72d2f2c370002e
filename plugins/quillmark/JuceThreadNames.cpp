// Linked into the plug-in modules with -Wl,--wrap=pthread_setname_np: JUCE names the threads it starts (its timer,
// its plug-in message thread) without the product, and the message thread's name is longer than the kernel takes,
// so that thread kept the name of the host's thread that made it. Every name this module gives a thread becomes the
// product's and the job's.
#include <pthread.h>

#include <cstring>
#include <string_view>

#include "platform/ThreadName.h"

extern "C" int __real_pthread_setname_np(pthread_t thread, const char* name);

extern "C" int __wrap_pthread_setname_np(pthread_t thread, const char* name)
{
  constexpr std::string_view kProduct = "KVQuillmark";
  const std::string_view given = name ? name : "";
  if (given.substr(0, kProduct.size()) == kProduct) return __real_pthread_setname_np(thread, name);
  struct Job {
    std::string_view juce, job;
  };
  static constexpr Job kJuceJobs[] = {{"JUCE Timer", "Tmr"}, {"JUCE Plugin Message Thread", "Msg"}};
  std::string_view job = given;
  for (const Job& j : kJuceJobs)
    if (given == j.juce) job = j.job;
  // No allocation: a library may name a thread that must not allocate.
  char named[kv::platform::kThreadNameBytes + 1] = {};
  const size_t productBytes = kProduct.copy(named, kv::platform::kThreadNameBytes);
  job.copy(named + productBytes, kv::platform::kThreadNameBytes - productBytes);
  return __real_pthread_setname_np(thread, named);
}
