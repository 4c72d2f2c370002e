#pragma once
// Ferrowin instances of a test program meet in a link block of that program alone, never in a user's: the name is
// set before any instance opens it and removed when the program ends.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/SharedMemory.h"

class FerrowinLinkName : public ::testing::Environment {
public:
  explicit FerrowinLinkName(const char* program)
  : name(std::string("KVFerrowin.test.") + program + "." + std::to_string(getpid()))
  {
    setenv("KV_FERROWIN_LINK_NAME", name.c_str(), 1);
  }
  void TearDown() override { kv::platform::RemoveSharedMemory(name); }
  const std::string name;
};
