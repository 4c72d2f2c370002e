#include "platform/OpenLink.h"

#include <gtest/gtest.h>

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
  EXPECT_TRUE(OpenLinkWith("true", "https://example.org"));
  EXPECT_FALSE(OpenLinkWith("true", "ftp://example.org"));
  EXPECT_FALSE(OpenLinkWith("kv-no-such-opener-program", "https://example.org"));
}

}  // namespace
}  // namespace kv::platform
