// The editor of KVVersamo.vst3 and KVVersamo.clap in a real X11 window of a private server, clicked through XTest:
// it opens at its design size, the mode switch reaches the host as one edit, and BLIND sets mode and chain as
// edits of their own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "X11TestDisplay.h"
#include "kit/hosting/EditorWindow.h"
#include "kvhost/PluginLoader.h"
#include "kvhost/TestFormat.h"

namespace {

using namespace kvhost;

class VersamoEditorInHost : public ::testing::TestWithParam<Format> {};

void Click(EditorWindow& window, int x, int y)
{
  ASSERT_EQ(window.SendAll({{EditorInput::Move, x, y}, {EditorInput::Press, x, y}, {EditorInput::Release, x, y}}), "");
  window.Serve();
}

// The edits of one parameter the plug-in made through the host since the last call, as "B", "P<value>", "E".
std::string TakeEdits(HostedPlugin& plugin, uint32_t id, size_t seen)
{
  const std::vector<HostRecord::Edit> edits = plugin.Record().edits;
  std::string out;
  size_t i = seen;
  for (; i < edits.size(); ++i) {
    const HostRecord::Edit& e = edits[i];
    if (e.paramId != id) continue;
    if (e.kind == HostRecord::Edit::Kind::Begin) out += "B ";
    if (e.kind == HostRecord::Edit::Kind::Perform) out += "P" + std::to_string(int(e.value)) + " ";
    if (e.kind == HostRecord::Edit::Kind::End) out += "E ";
  }
  return out;
}

TEST_P(VersamoEditorInHost, ModeSwitchAndBlindAreHostEdits)
{
  KV_NEED_X_SERVER(server);
  setenv("KV_FONTS_DIR", KV_FONTS_DIR, 0);
  auto plugin = LoadPlugin(GetParam().path);
  HostedPlugin& host = plugin->Instance();
  const uint32_t chain = plugin->Params()[0].id, mode = plugin->Params()[5].id;
  std::string error;
  auto window = EditorWindow::Open(host, error);
  ASSERT_TRUE(window) << error;
  EXPECT_EQ(window->Width(), 1000);
  EXPECT_EQ(window->Height(), 760);
  window->Serve();
  const size_t start = host.Record().edits.size();

  Click(*window, 600, 58);  // RACK
  EXPECT_EQ(TakeEdits(host, mode, start), "B P1 E ");
  EXPECT_EQ(plugin->Params()[5].value, 1.0);

  const size_t beforeBlind = host.Record().edits.size();
  Click(*window, 743, 58);  // BLIND: back to chain compare, the first position heard
  EXPECT_EQ(TakeEdits(host, mode, beforeBlind), "B P0 E ");
  const std::string chainEdits = TakeEdits(host, chain, beforeBlind);
  EXPECT_EQ(chainEdits.substr(0, 2), "B ");
  EXPECT_EQ(chainEdits.substr(chainEdits.size() - 2), "E ");
}

INSTANTIATE_TEST_SUITE_P(Both, VersamoEditorInHost,
                         ::testing::Values(Format{"VST3", KV_VERSAMO_VST3}, Format{"CLAP", KV_VERSAMO_CLAP}),
                         [](const ::testing::TestParamInfo<Format>& info) { return std::string(info.param.name); });

}  // namespace
