// Both deliverables as a host loads them: a sender and a receiver in one process across the two formats, and in two
// processes at once; the receiver's output reaches the sender's input loudness.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "LinkBlock.h"
#include "LinkPeer.h"
#include "TestLinkName.h"
#include "kvhost/PluginLoader.h"
#include "platform/SharedMemory.h"

extern char** environ;

namespace ferrowin::test {
namespace {

TestLinkName* const gLinkName =
    static_cast<TestLinkName*>(::testing::AddGlobalTestEnvironment(new TestLinkName("formats")));

const std::string kVst3 = KV_FERROWIN_VST3;
const std::string kClap = KV_FERROWIN_CLAP;
constexpr double kSendDbfs = -12.0, kReceiveDbfs = -30.0;

LinkBlock& TestBlock()
{
  static auto* block = static_cast<LinkBlock*>(kv::platform::OpenSharedMemory(gLinkName->name, sizeof(LinkBlock)));
  return *block;
}

// Waits until some channel holds a live sender; false after 20 s.
bool WaitForSender()
{
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    for (const LinkChannel& ch : TestBlock().channels)
      if (SenderLive(ch, NowMs())) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// A sender of an earlier test (ended, so paused) must not be taken for the next one's.
void WaitUntilNoLiveSender()
{
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  for (bool any = true; any && std::chrono::steady_clock::now() < deadline;) {
    any = false;
    for (const LinkChannel& ch : TestBlock().channels) any = any || SenderLive(ch, NowMs());
    if (any) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

struct FormatPair {
  const char* name;
  std::string sender, receiver;
};
void PrintTo(const FormatPair& p, std::ostream* os) { *os << p.name; }

class InOneProcess : public ::testing::TestWithParam<FormatPair> {};

TEST_P(InOneProcess, ReceiverMatchesTheSenderAcrossFormats)
{
  ASSERT_NE(&TestBlock(), nullptr);
  WaitUntilNoLiveSender();
  std::atomic<bool> stop{false};
  PeerResult sent;
  std::thread sender([&] { sent = RunPeer({GetParam().sender, false, 30.0, kSendDbfs, "Bass"}, &stop); });
  ASSERT_TRUE(WaitForSender());
  PeerResult received;
  try {
    received = RunPeer({GetParam().receiver, true, 2.0, kReceiveDbfs, "Bass"});
  } catch (...) {
    stop = true;
    sender.join();
    throw;
  }
  stop = true;
  sender.join();
  EXPECT_NEAR(received.inputLufs - sent.inputLufs, kReceiveDbfs - kSendDbfs, 0.5);
  EXPECT_NEAR(received.outputLufs, sent.inputLufs, 0.5);
}

INSTANTIATE_TEST_SUITE_P(Formats, InOneProcess,
                         ::testing::Values(FormatPair{"Vst3ToClap", kVst3, kClap},
                                           FormatPair{"ClapToVst3", kClap, kVst3}),
                         [](const auto& info) { return std::string(info.param.name); });

struct Child {
  pid_t pid = -1;
  int out = -1;
};

Child Spawn(const std::vector<std::string>& args)
{
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  Child child;
  if (posix_spawn(&child.pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) child.pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  close(pipeFds[1]);
  child.out = pipeFds[0];
  return child;
}

// Waits for the child and returns what it printed; exitCode -1 when it did not exit normally.
std::string Finish(Child& child, int& exitCode)
{
  std::string text;
  char buffer[256];
  for (ssize_t n; (n = read(child.out, buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(n));
  close(child.out);
  int status = 0;
  waitpid(child.pid, &status, 0);
  exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return text;
}

TEST(InTwoProcesses, SenderAndReceiverPairByNameAndMatch)
{
  ASSERT_NE(&TestBlock(), nullptr);
  WaitUntilNoLiveSender();
  // Another user made the name without this user's key first: the processes still meet.
  const std::string used = kv::platform::SharedMemoryObjectName(gLinkName->name);
  const std::string planted = used.substr(0, used.rfind('.'));
  const int plantedFd = shm_open(planted.c_str(), O_RDWR | O_CREAT | O_EXCL, 0644);
  ASSERT_GE(plantedFd, 0) << planted;
  if (geteuid() == 0) {
    EXPECT_EQ(fchown(plantedFd, 65534, 65534), 0);
  }
  close(plantedFd);
  // The sender plays until it is ended, as a host would; its record stays behind like a crashed one.
  Child sender = Spawn({KV_FERROWIN_PEER, kVst3, "send", "60", "-12", "Bass"});
  ASSERT_GT(sender.pid, 0);
  const bool live = WaitForSender();
  Child receiver;
  if (live) receiver = Spawn({KV_FERROWIN_PEER, kClap, "receive", "2.5", "-30", "Bass"});
  int rxCode = -1, txCode = 0;
  const std::string rxText = receiver.pid > 0 ? Finish(receiver, rxCode) : "";
  kill(sender.pid, SIGTERM);
  Finish(sender, txCode);
  shm_unlink(planted.c_str());
  ASSERT_TRUE(live);
  ASSERT_EQ(rxCode, 0) << rxText;
  double rxIn = 0, rxOut = 0;
  ASSERT_EQ(std::sscanf(rxText.c_str(), "input %lf output %lf", &rxIn, &rxOut), 2) << rxText;
  const double sent = SignalLufs(-12.0);
  EXPECT_NEAR(rxIn - sent, -18.0, 0.5);
  EXPECT_NEAR(rxOut, sent, 0.5);
}

}  // namespace
}  // namespace ferrowin::test
