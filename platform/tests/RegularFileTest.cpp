// The bounded regular-file read: what it refuses, and that nothing it meets makes it wait.
#include "platform/RegularFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "tests/support/TempFolder.h"

namespace kv::platform {
namespace {

TEST(RegularFile, ReadsOnlyBoundedRegularFiles)
{
  kelvara::test::TempFolder folder("regular-file");
  const std::string dir = folder.Path();
  std::ofstream(dir + "/small") << "0123456789";
  // Nobody writes to this FIFO, so a plain blocking open for reading would hang the test here
  // instead of failing it.
  ASSERT_EQ(::mkfifo((dir + "/fifo").c_str(), 0600), 0);
  std::filesystem::create_directory(dir + "/folder");
  {
    // One byte written at offset 2^30 - 1 gives a file of 1 GiB in length without writing the
    // rest, far above the 1 MiB limit it is read with.
    std::ofstream sparse(dir + "/sparse", std::ios::binary);
    sparse.seekp((std::streamoff(1) << 30) - 1);
    sparse.put('x');
  }
  // The limit is inclusive: ten bytes pass at 10 and are refused at 9. "small/below" uses a file
  // as if it were a folder, which counts as missing.
  struct Case {
    const char* name;
    size_t maxBytes;
    ReadOutcome outcome;
  } cases[] = {
    {"small", 10, ReadOutcome::Read},       {"small", 9, ReadOutcome::TooLarge},
    {"missing", 10, ReadOutcome::Missing},  {"fifo", 10, ReadOutcome::NotRegular},
    {"folder", 10, ReadOutcome::NotRegular}, {"sparse", 1 << 20, ReadOutcome::TooLarge},
    {"small/below", 10, ReadOutcome::Missing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " at most " + std::to_string(c.maxBytes));
    // Both outputs start filled: a refusal must leave them as they were, and a read must replace
    // the content, not append to it.
    std::string text = "kept";
    EXPECT_EQ(ReadRegularFile(dir + "/" + c.name, text, c.maxBytes), c.outcome);
    EXPECT_EQ(text, c.outcome == ReadOutcome::Read ? "0123456789" : "kept");
    std::vector<uint8_t> bytes{1};
    EXPECT_EQ(ReadRegularFile(dir + "/" + c.name, bytes, c.maxBytes), c.outcome);
    EXPECT_EQ(bytes.size(), c.outcome == ReadOutcome::Read ? 10u : 1u);
  }
  std::string text;
  EXPECT_EQ(ReadRegularFile("", text, 10), ReadOutcome::Missing);
}

TEST(RegularFile, RefusalsReadAsReasons)
{
  // The limit is worded in a unit that divides it evenly: 1 << 20 gives 1 MiB, while 1000 stays in
  // bytes.
  struct Case {
    ReadOutcome outcome;
    size_t maxBytes;
    const char* reason;
  } cases[] = {
    {ReadOutcome::Missing, 1, "no such file"},
    {ReadOutcome::NotRegular, 1, "not a regular file"},
    {ReadOutcome::TooLarge, size_t(1) << 20, "larger than 1 MiB"},
    {ReadOutcome::TooLarge, size_t(4) << 30, "larger than 4 GiB"},
    {ReadOutcome::TooLarge, 1000, "larger than 1000 bytes"},
  };
  for (const Case& c : cases) EXPECT_EQ(DescribeRefusal(c.outcome, c.maxBytes), c.reason);
  // The reason for Unreadable comes from errno, so it has to be described before another call
  // changes errno.
  errno = EACCES;
  EXPECT_EQ(DescribeRefusal(ReadOutcome::Unreadable, 1), "cannot be read (Permission denied)");
}

}  // namespace
}  // namespace kv::platform
