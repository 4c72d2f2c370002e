// A kit VST3 plug-in's state as this host stores it: the product's chunk once, in the component's state, however
// large; a file of an earlier version, which held a second copy as the controller's state, loads once.
#include <gtest/gtest.h>

#include <cstring>

#include "kit/hosting/PluginLoader.h"
#include "kit/hosting/StateFile.h"

namespace {

using namespace kvhost;

// The test plug-in's component state: a 20-byte frame ("KVvs", format 2, 64-bit size, flags), then its chunk, which
// ends with the restore count and the document (32-bit length, bytes).
constexpr size_t kFrameHeader = 20;

std::unique_ptr<HostedPlugin> Load()
{
  LoadResult loaded = TryLoadPlugin(KV_TEST_VST3_BUNDLE);
  EXPECT_TRUE(loaded.plugin) << loaded.error;
  return std::move(loaded.plugin);
}

// A component state of the plug-in carrying a document of `size` bytes.
std::vector<uint8_t> WithDocument(std::vector<uint8_t> state, size_t size)
{
  if (state.size() < kFrameHeader + 8) {
    ADD_FAILURE() << "a component state of " << state.size() << " bytes holds no document";
    return state;
  }
  const uint32_t length = uint32_t(size);
  std::memcpy(state.data() + state.size() - 4, &length, 4);
  state.resize(state.size() + size, 0x5A);
  const uint64_t chunkSize = state.size() - kFrameHeader;
  std::memcpy(state.data() + 8, &chunkSize, 8);
  return state;
}

int32_t Restores(const std::vector<uint8_t>& componentState)
{
  uint32_t document = 0;
  std::memcpy(&document, componentState.data() + componentState.size() - 4, 4);  // empty documents only
  int32_t restores = -1;
  std::memcpy(&restores, componentState.data() + componentState.size() - 8 - document, 4);
  return restores;
}

TEST(Vst3StateOnce, ALargeStateIsStoredOnce)
{
  auto source = Load();
  ASSERT_TRUE(source);
  const Result<std::vector<std::vector<uint8_t>>> fresh = source->SaveStateParts();
  ASSERT_TRUE(fresh.ok()) << fresh.error;
  ASSERT_EQ(fresh.value.size(), 2u);
  EXPECT_TRUE(fresh.value[1].empty()) << "the controller's state doubles nothing";

  constexpr size_t kDocument = size_t(64) << 20;
  auto plugin = Load();
  ASSERT_EQ(plugin->LoadStateParts({WithDocument(fresh.value[0], kDocument), {}}), "");
  const Result<std::vector<uint8_t>> file = plugin->SaveState();
  ASSERT_TRUE(file.ok()) << file.error;
  EXPECT_GT(file.value.size(), kDocument);
  EXPECT_LT(file.value.size(), kDocument + 4096);
  const Result<StateFile> parts = TryDecodeStateFile(file.value);
  ASSERT_TRUE(parts.ok()) << parts.error;
  ASSERT_EQ(parts.value.parts.size(), 2u);
  EXPECT_TRUE(parts.value.parts[1].empty());
}

TEST(Vst3StateOnce, AFileOfAnEarlierVersionWithTwoCopiesLoadsOnce)
{
  auto source = Load();
  ASSERT_TRUE(source);
  const Result<std::vector<std::vector<uint8_t>>> saved = source->SaveStateParts();
  ASSERT_TRUE(saved.ok()) << saved.error;
  const std::vector<uint8_t>& component = saved.value[0];
  ASSERT_EQ(Restores(component), 0);

  auto plugin = Load();
  ASSERT_EQ(plugin->LoadStateParts({component, component}), "");
  const Result<std::vector<std::vector<uint8_t>>> after = plugin->SaveStateParts();
  ASSERT_TRUE(after.ok()) << after.error;
  EXPECT_EQ(Restores(after.value[0]), 1);
}

}  // namespace
