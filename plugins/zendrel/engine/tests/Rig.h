#pragma once
// Several plug-in instances of one process fed block by block with one transport while one main thread runs all
// idle ticks, one per 33 ms of audio; optionally with an audio thread per instance.
#include <barrier>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Zendrel.h"
#include "kit/core/tests/TestDoubles.h"

namespace zendrel::test {

constexpr double kRate = 48000.0;
constexpr int kBlock = 512;
constexpr int64_t kIdleFrames = 1584;  // 33 ms

// Broadband noise made a little smoother so that fractional delays of it stay exact.
inline std::vector<float> MakeSource(int64_t length, uint32_t seed = 11)
{
  std::mt19937 rng(seed);
  std::normal_distribution<float> dist(0.0f, 0.2f);
  std::vector<float> v(static_cast<size_t>(length));
  float prev = 0.0f;
  for (float& x : v) {
    const float n = dist(rng);
    x = 0.5f * (n + prev);
    prev = n;
  }
  return v;
}

// The source delayed by a fractional number of samples (windowed sinc), scaled by gain.
inline std::vector<float> Delayed(const std::vector<float>& s, double delay, float gain)
{
  const int half = 64;
  std::vector<float> out(s.size(), 0.0f);
  const long whole = long(std::floor(delay));
  const double frac = delay - double(whole);
  std::vector<double> taps(2 * half + 1);
  for (int k = -half; k <= half; ++k) {
    const double x = k - frac;
    const double sinc = std::fabs(x) < 1e-12 ? 1.0 : std::sin(M_PI * x) / (M_PI * x);
    const double w = 0.5 + 0.5 * std::cos(M_PI * x / (half + 1));
    taps[size_t(k + half)] = sinc * w;
  }
  for (size_t i = 0; i < s.size(); ++i) {
    double acc = 0.0;
    for (int k = -half; k <= half; ++k) {
      const long j = long(i) - whole - k;
      if (j >= 0 && j < long(s.size())) acc += taps[size_t(k + half)] * s[size_t(j)];
    }
    out[i] = float(gain * acc);
  }
  return out;
}

struct Instance {
  std::unique_ptr<Zendrel> plug;
  iplug::test::RecordingHost host;
  std::vector<float> input;  // looped when shorter than what is rendered
  std::vector<float> output;  // everything rendered since the last ClearOutput
};

class Rig {
public:
  explicit Rig(bool threaded = false) : threaded(threaded) {}
  ~Rig() { StopThreads(); }

  Zendrel& Add(const std::string& name, std::vector<float> input = {}, int channels = 1)
  {
    auto inst = std::make_unique<Instance>();
    inst->plug = std::make_unique<Zendrel>(iplug::InstanceInfo{});
    inst->plug->SetHostBridge(&inst->host);
    inst->plug->SetSampleRateAndBlockSize(kRate, kBlock);
    inst->plug->SetChannelConnections(channels, channels);
    inst->plug->OnReset();
    iplug::TrackInfo track;
    track.name = name;
    inst->plug->SetTrackInfo(track);
    inst->input = std::move(input);
    instances.push_back(std::move(inst));
    return *instances.back()->plug;
  }
  void Remove(size_t i) { instances.erase(instances.begin() + long(i)); }
  Zendrel& Plug(size_t i) { return *instances[i]->plug; }
  Instance& At(size_t i) { return *instances[i]; }
  size_t Size() const { return instances.size(); }

  void Play() { running = true; }
  void Stop() { running = false; }
  void Jump(int64_t to) { position = to; }
  int64_t Position() const { return position; }

  void IdleAll()
  {
    for (auto& inst : instances) inst->plug->RunIdle();
  }

  // Renders the given number of frames in blocks; idle ticks run every 33 ms of audio.
  void Run(double seconds)
  {
    const int64_t frames = int64_t(std::llround(seconds * kRate));
    for (int64_t done = 0; done < frames; done += kBlock) {
      const int n = int(std::min<int64_t>(kBlock, frames - done));
      if (threaded) ProcessThreaded(n);
      else
        for (auto& inst : instances) ProcessOne(*inst, n);
      Advance(n, !threaded);
    }
  }

  // Runs exactly `ticks` idle ticks, processing 33 ms of audio before each.
  void RunTicks(int ticks)
  {
    for (int t = 0; t < ticks; ++t) {
      for (auto& inst : instances) ProcessOne(*inst, int(kIdleFrames));
      Advance(kIdleFrames, false);
      sinceIdle = 0;
      IdleAll();
    }
  }

  void ClearOutput()
  {
    for (auto& inst : instances) inst->output.clear();
  }

private:
  void ProcessOne(Instance& inst, int n)
  {
    iplug::ITimeInfo t;
    t.mTransportIsRunning = running;
    t.mSamplePos = double(position);
    inst.plug->SetTimeInfo(t);
    const int ch = inst.plug->NInChansConnected();
    std::vector<std::vector<float>> in(size_t(std::max(ch, 1)), std::vector<float>(size_t(n), 0.0f));
    for (int k = 0; k < n && !inst.input.empty(); ++k) {
      const float v = inst.input[size_t((cursor + k) % int64_t(inst.input.size()))];
      for (auto& c : in) c[size_t(k)] = v;
    }
    std::vector<std::vector<float>> out(in.size(), std::vector<float>(size_t(n), 0.0f));
    std::vector<float*> ins, outs;
    for (auto& c : in) ins.push_back(c.data());
    for (auto& c : out) outs.push_back(c.data());
    inst.plug->ProcessBuffers(ins.data(), ch, outs.data(), ch, n);
    inst.output.insert(inst.output.end(), out[0].begin(), out[0].end());
  }

  void Advance(int64_t n, bool idle = true)
  {
    if (running) position += n;
    cursor += n;
    sinceIdle += n;
    while (idle && sinceIdle >= kIdleFrames) {
      sinceIdle -= kIdleFrames;
      IdleAll();
    }
  }

  void StartThreads()
  {
    if (!workers.empty()) return;
    sync = std::make_unique<std::barrier<>>(std::ptrdiff_t(instances.size() + 1));
    for (size_t i = 0; i < instances.size(); ++i)
      workers.emplace_back([this, i] {
        for (;;) {
          sync->arrive_and_wait();
          if (quit) return;
          ProcessOne(*instances[i], blockFrames);
          sync->arrive_and_wait();
        }
      });
  }
  void StopThreads()
  {
    if (workers.empty()) return;
    quit = true;
    sync->arrive_and_wait();
    for (auto& w : workers) w.join();
    workers.clear();
  }
  // Every instance's block on its own audio thread while this thread runs the idle ticks that fall due.
  void ProcessThreaded(int n)
  {
    StartThreads();
    blockFrames = n;
    sync->arrive_and_wait();
    if (sinceIdle + n >= kIdleFrames) {
      sinceIdle -= kIdleFrames;
      IdleAll();
    }
    sync->arrive_and_wait();
  }

  bool threaded;
  bool running = false;
  int64_t position = 0;
  int64_t cursor = 0;
  int64_t sinceIdle = 0;
  std::vector<std::unique_ptr<Instance>> instances;
  std::vector<std::thread> workers;
  std::unique_ptr<std::barrier<>> sync;
  int blockFrames = 0;
  bool quit = false;
};

}  // namespace zendrel::test
