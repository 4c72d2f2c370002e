/*
 * Streams planned blocks through a plug-in on a second thread while the calling thread serves the
 * instance and runs the actions. The two meet through atomics: the audio thread publishes the
 * block it has reached and waits there until that block's actions have begun, and the caller
 * starts an action once its block is reached. Allocations, frees, locks and waits are counted
 * around each StreamBlock call and added to the block's phase. The result is read only after the
 * join.
 */
#include "AudioThreadHost.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

namespace kvtest {

StreamResult StreamOnAudioThread(kvhost::HostedPlugin& plugin, const kvhost::AudioBuffer& signal,
                                 const std::vector<PlannedBlock>& blocks, const std::vector<MainThreadAction>& actions)
{
  const int frames = plugin.Setup().maxBlockSize;
  const int nIn = plugin.NumInputChannels(), nOut = plugin.NumOutputChannels();
  const std::vector<float> silence(size_t(frames), 0.f);
  std::vector<std::vector<float>> in(size_t(nIn), silence), out(size_t(nOut), silence);
  std::vector<float*> inPtrs, outPtrs;
  for (auto& c : in) inPtrs.push_back(c.data());
  for (auto& c : out) outPtrs.push_back(c.data());
  int phases = 0;
  for (const PlannedBlock& b : blocks) phases = std::max(phases, b.phase + 1);

  StreamResult result;
  result.phases.resize(size_t(phases));
  // The block the audio thread is about to begin; -1 before the first, blocks.size() once all are done.
  std::atomic<int64_t> reached{-1};
  std::atomic<bool> finished{false};
  const std::unique_ptr<std::atomic<bool>[]> begun(new std::atomic<bool>[actions.size()]());
  std::atomic<size_t> actionsEnded{0};

  std::thread audio([&] {
    const bool started = plugin.BeginStream();
    const int64_t length = std::max<int64_t>(signal.NumFrames(), 1);
    int64_t position = 0;
    for (size_t i = 0; started && i < blocks.size(); ++i) {
      // Published before the wait below, since the caller starts this block's actions only once it
      // sees the number.
      reached = int64_t(i);
      for (size_t a = 0; a < actions.size(); ++a)
        while (actions[a].atBlock == i && !begun[a].load()) std::this_thread::yield();
      for (int c = 0; c < nIn; ++c) {
        // Inputs beyond the signal's last channel repeat that channel; a signal without channels
        // gives -1 and so silence.
        const int source = std::min(c, signal.NumChannels() - 1);
        for (int f = 0; f < frames; ++f)
          in[size_t(c)][size_t(f)] = source < 0 ? 0.f : signal.channels[size_t(source)][size_t((position + f) % length)];
      }
      const PlannedBlock& b = blocks[i];
      const AudioThreadCounts before = AudioThreadCountsSoFar();
      EnterProcess();
      const bool ok = plugin.StreamBlock({inPtrs.data(), outPtrs.data(), nullptr, nullptr, frames, position,
                                          {b.changes.data(), b.changes.size()}, &b.transport});
      LeaveProcess();
      const AudioThreadCounts during = AudioThreadCountsSoFar() - before;
      AudioThreadCounts& phase = result.phases[size_t(b.phase)];
      phase.allocations += during.allocations;
      phase.frees += during.frees;
      phase.locks += during.locks;
      phase.waits += during.waits;
      result.refused += ok ? 0 : 1;
      ++result.blocks;
      position += frames;
    }
    // The stream stays open until every action has ended, so each one meets it running.
    reached = int64_t(blocks.size());
    while (actionsEnded.load() < actions.size()) std::this_thread::yield();
    if (started) plugin.EndStream();
    result.started = started;
    finished = true;
  });

  std::vector<size_t> order(actions.size());
  for (size_t a = 0; a < order.size(); ++a) order[a] = a;
  // Stable, so actions planned for the same block run in the order they were given.
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t x, size_t y) { return actions[x].atBlock < actions[y].atBlock; });
  size_t next = 0;
  while (!finished.load()) {
    plugin.ServeAlongsideStream();
    // An action's atBlock may be at most blocks.size(), the highest value `reached` takes; the
    // audio thread waits for every action to end.
    if (next < order.size() && int64_t(actions[order[next]].atBlock) <= reached.load()) {
      // Set before the action runs, so the block may play while the action is still at work.
      begun[order[next]] = true;
      actions[order[next]].run();
      ++actionsEnded;
      ++next;
    } else {
      std::this_thread::yield();
    }
  }
  audio.join();
  plugin.ServeAfterStream();
  return result;
}

}  // namespace kvtest
