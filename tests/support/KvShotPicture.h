#pragma once
// A kvshot program run to write one PNG, and the picture read back; a failed run or a missing picture fails the test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/ChildProgram.h"
#include "tests/support/Picture.h"

namespace kelvara::test {

inline Picture Shoot(const std::string& kvshot, const std::string& png, std::vector<std::string> args = {})
{
  args.insert(args.begin(), {kvshot, "-o", png});
  EXPECT_EQ(RunProgram(args), 0) << "kvshot failed for " << png;
  Picture p = LoadPicture(png);
  if (!p.Loaded()) ADD_FAILURE() << "no picture " << png;
  return p;
}

}  // namespace kelvara::test
