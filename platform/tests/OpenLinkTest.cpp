/*
 * Checks which addresses may be handed to an outside opener program and in what form, and then the
 * starting of that program. OpenableAddress returns the address to open, or an empty string as
 * refusal, and its cases form a parameterised suite. The start tests pass the opener's name
 * themselves, so no browser is needed. The last one has a script report the signal mask it was
 * started with.
 */
#include "platform/OpenLink.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "tests/support/TempFolder.h"

namespace kv::platform {
namespace {

struct AddressCase {
  const char* address;
  const char* expected;  // "" when refused
};

class OpenableAddressTest : public ::testing::TestWithParam<AddressCase> {};

TEST_P(OpenableAddressTest, FiltersAddresses)
{
  EXPECT_EQ(OpenableAddress(GetParam().address), GetParam().expected) << GetParam().address;
}

// A plain absolute path becomes a file URL with unsuitable characters percent-encoded: in
// "/tmp/a;rm -rf ~" the semicolon turns into %3B and each space into %20, while the tilde stays.
// An address that is already a URL is refused for a raw space instead of being encoded, and an
// upper-case scheme is lowered.
INSTANTIATE_TEST_SUITE_P(
  Cases, OpenableAddressTest,
  ::testing::Values(AddressCase{"https://kelvara-audio.example/manual?x=1#y", "https://kelvara-audio.example/manual?x=1#y"},
                    AddressCase{"HTTP://example.org", "http://example.org"},
                    AddressCase{"mailto:support@kelvara-audio.example", "mailto:support@kelvara-audio.example"},
                    AddressCase{"file:///home/me/Crash Reports", ""},  // spaces must be encoded in a URL
                    AddressCase{"file:///home/me/reports", "file:///home/me/reports"},
                    AddressCase{"/home/me/Crash Reports", "file:///home/me/Crash%20Reports"},
                    AddressCase{"/tmp/a;rm -rf ~", "file:///tmp/a%3Brm%20-rf%20~"},
                    AddressCase{"", ""},
                    AddressCase{"--help", ""},
                    AddressCase{"relative/folder", ""},
                    AddressCase{"javascript:alert(1)", ""},
                    AddressCase{"ftp://example.org", ""},
                    AddressCase{"smb://server/share", ""},
                    AddressCase{"https:example.org", ""},
                    AddressCase{"https://", ""},
                    AddressCase{"https:///path", ""},
                    AddressCase{"https://example.org/a\nb", ""},
                    AddressCase{"mailto:", ""},
                    AddressCase{"file://host/share", ""},
                    AddressCase{"/tmp/with\ttab", ""}));

TEST(OpenLinkTest, StartsTheOpenerOnlyForAcceptedAddresses)
{
  // The program "true" ignores its arguments, so the first two calls differ in the address alone.
  // The third has a good address and fails because its program does not exist.
  EXPECT_TRUE(OpenLinkWith("true", "https://example.org"));
  EXPECT_FALSE(OpenLinkWith("true", "ftp://example.org"));
  EXPECT_FALSE(OpenLinkWith("kv-no-such-opener-program", "https://example.org"));
}

// The standalone programs block SIGTERM in all their threads; the opened browser must not inherit that mask.
TEST(OpenLinkTest, TheOpenerStartsWithAnEmptySignalMask)
{
  namespace fs = std::filesystem;
  const kelvara::test::TempFolder folder("openlink-mask");
  const fs::path dir = folder.Path();
  const fs::path opener = dir / "opener", out = dir / "mask";
  // Perl, not a shell: dash clears its mask when it starts.
  std::ofstream(opener) << "#!/usr/bin/perl\nopen(S, '/proc/self/status'); open(O, '>', '" << out.string()
                        << ".tmp'); print O grep(/^SigBlk/, <S>); close(O); rename('" << out.string() << ".tmp', '"
                        << out.string() << "');\n";
  fs::permissions(opener, fs::perms::owner_all);
  sigset_t term, before;
  sigemptyset(&term);
  sigaddset(&term, SIGTERM);
  // A started program inherits the signal mask of the thread that starts it, so blocking SIGTERM
  // here would show in the script unless the opener clears it.
  pthread_sigmask(SIG_BLOCK, &term, &before);
  const bool started = OpenLinkWith(opener.c_str(), "https://example.org");
  // Restored before the assertion, which may leave the test early and would otherwise keep SIGTERM
  // blocked for later tests in this process.
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  ASSERT_TRUE(started);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The script writes to a ".tmp" name and renames it when done, so once the file exists it is
  // complete.
  while (!fs::exists(out) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));  // an outside process, polled to a deadline
  std::ifstream in(out);
  std::string label, mask;
  in >> label >> mask;
  ASSERT_EQ(label, "SigBlk:");
  // The mask is hexadecimal with signal n at bit n - 1. SIGTERM is 15, so a blocked one would show
  // as 4000 and give 1 after the shift by 14.
  EXPECT_EQ(std::stoull(mask, nullptr, 16) >> (SIGTERM - 1) & 1, 0u) << mask;
  fs::remove_all(dir);
}

}  // namespace
}  // namespace kv::platform
