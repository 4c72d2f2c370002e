/*
 * Reads a track name through a fake CLAP host whose reply each test adjusts. GetHostTrackName asks
 * the host for an extension, calls its query and turns the filled-in field into a string. Any step
 * that fails has to end in an empty string.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "shared/clap/HostTrackName.h"
#include "kit/clap/ClapAbiExtras.h"

namespace kelvara {
namespace {

namespace clapabi = iplug::clapabi;

// A host whose track-info reply the test sets up.
struct FakeHost {
  bool offersExtension = true;
  bool hasQuery = true;
  bool queryResult = true;
  uint64_t flags = clapabi::kTrackInfoHasName;
  std::string name;
  bool fillWholeField = false;  // all 256 name bytes set, no terminating zero
  std::string askedFor;

  clap_host_t host{};
  clapabi::HostTrackInfo extension{};

  FakeHost() {
    host.clap_version = CLAP_VERSION;
    // The callbacks find their FakeHost through this pointer, so the object must stay where it was
    // built; a copy would still point to the original.
    host.host_data = this;
    host.name = "fake";
    host.get_extension = [](const clap_host_t* h, const char* id) -> const void* {
      auto* self = static_cast<FakeHost*>(h->host_data);
      self->askedFor = id;
      if (!self->offersExtension || std::strcmp(id, clapabi::kExtTrackInfo) != 0) return nullptr;
      // A null query stands for a host that offers the extension without implementing it.
      self->extension.get = self->hasQuery ? &FakeHost::Get : nullptr;
      return &self->extension;
    };
  }

  static bool Get(const clap_host_t* h, clapabi::TrackInfo* info) {
    const auto* self = static_cast<const FakeHost*>(h->host_data);
    info->flags = self->flags;
    // The bounded copy leaves the last byte alone, so a 255-character name ends properly only if
    // the caller zeroed the field beforehand.
    if (self->fillWholeField)
      std::memset(info->name, 'x', sizeof info->name);
    else
      std::strncpy(info->name, self->name.c_str(), sizeof info->name - 1);
    // The name has been written even when false is returned, so the failing case proves that the
    // result is checked.
    return self->queryResult;
  }
};

TEST(HostTrackName, ReturnsTheNameTheHostReports) {
  FakeHost fake;
  fake.name = "Snare Top";
  EXPECT_EQ(GetHostTrackName(&fake.host), "Snare Top");
  EXPECT_EQ(fake.askedFor, "clap.track-info/1");
}

TEST(HostTrackName, EmptyWheneverTheHostCannotOrDoesNotSay) {
  EXPECT_EQ(GetHostTrackName(nullptr), "");
  {
    FakeHost fake;
    fake.name = "Kick";
    fake.host.get_extension = nullptr;
    EXPECT_EQ(GetHostTrackName(&fake.host), "");
  }
  struct Case {
    const char* what;
    void (*setUp)(FakeHost&);
  };
  const Case cases[] = {
      {"no extension", [](FakeHost& f) { f.offersExtension = false; }},
      {"no query", [](FakeHost& f) { f.hasQuery = false; }},
      {"query fails", [](FakeHost& f) { f.queryResult = false; }},
      {"name flag clear", [](FakeHost& f) { f.flags = clapabi::kTrackInfoHasColor; }},
      {"empty name", [](FakeHost& f) { f.name.clear(); }},
  };
  for (const auto& c : cases) {
    // Each case starts from a host that would answer "Kick", so its single change alone must empty
    // the name.
    FakeHost fake;
    fake.name = "Kick";
    c.setUp(fake);
    EXPECT_EQ(GetHostTrackName(&fake.host), "") << c.what;
  }
}

TEST(HostTrackName, LongNamesStayWithinTheField) {
  FakeHost fake;
  fake.name = std::string(255, 'a');
  EXPECT_EQ(GetHostTrackName(&fake.host), fake.name);
  fake.fillWholeField = true;
  // With no terminating zero the read has to stop at the field's 256 bytes.
  EXPECT_EQ(GetHostTrackName(&fake.host), std::string(256, 'x'));
}

}  // namespace
}  // namespace kelvara
