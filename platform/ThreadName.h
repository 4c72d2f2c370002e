#pragma once
// The name a thread shows in top -H, a debugger and a crash report: the product and the thread's job, so that the
// threads our code starts inside a host stand apart from the host's own (which they would otherwise inherit).
#include <pthread.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

namespace kv::platform {

// Linux keeps 15 bytes of a thread's name.
constexpr size_t kThreadNameBytes = 15;

// "KV Orbestin" and "Idle" make "KVOrbestinIdle": the product without its spaces, then the job, cut at the limit.
inline std::string ThreadName(std::string_view product, std::string_view job)
{
  std::string name;
  for (char c : product)
    if (c != ' ') name += c;
  name += job;
  name.resize(std::min(name.size(), kThreadNameBytes));
  return name;
}

// Names the calling thread (cut at the limit). Allocates nothing, so a library's audio thread may name itself.
inline void NameThisThread(std::string_view name)
{
  char cut[kThreadNameBytes + 1] = {};
  name.copy(cut, kThreadNameBytes);
  pthread_setname_np(pthread_self(), cut);
}

// Names the thread it is first called on: for a callback that a library calls on a thread of its own.
class NameOnFirstCall {
public:
  explicit NameOnFirstCall(std::string name) : mName(std::move(name)) {}
  void operator()()
  {
    if (!mNamed) NameThisThread(mName);
    mNamed = true;
  }

private:
  std::string mName;
  bool mNamed = false;
};

}  // namespace kv::platform
