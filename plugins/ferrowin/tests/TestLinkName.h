#pragma once
// Tests meet in a shared block of their own, never in a user's: the name is set before any instance opens it and
// removed when the test program ends.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/SharedMemory.h"

namespace ferrowin::test {

class TestLinkName : public ::testing::Environment {
public:
  explicit TestLinkName(const char* program)
  : name(std::string("KVFerrowin.test.") + program + "." + std::to_string(getpid()))
  {
    setenv("KV_FERROWIN_LINK_NAME", name.c_str(), 1);
  }
  void TearDown() override { kv::platform::RemoveSharedMemory(name); }
  const std::string name;
};

}  // namespace ferrowin::test
