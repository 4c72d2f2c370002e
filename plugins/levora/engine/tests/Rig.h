#pragma once
// Levora instances of one process driven through the kit's interface: blocks with one transport, one idle tick per
// 0.1 s of audio, and a test clock in place of the steady clock, so that no test waits for time to pass.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Clock.h"
#include "Levora.h"
#include "kit/core/tests/TestDoubles.h"

namespace levora::test {

constexpr double kRate = 48000.0;
constexpr int kBlock = 512;
constexpr int kTickFrames = 4800;  // 0.1 s

inline double gNow = 1000.0;
// A hair over 0.1 s, so that sums of ticks never fall short of the plug-in's 0.1 s idle period.
constexpr double kTickSeconds = 0.1001;
inline double TestClock() { return gNow; }

// A sine of the given RMS level in dBFS.
inline std::vector<float> Sine(double hz, double rmsDb, double seconds, double rate = kRate)
{
  std::vector<float> v(size_t(std::llround(seconds * rate)));
  const double amp = std::pow(10.0, rmsDb / 20.0) * std::sqrt(2.0);
  for (size_t i = 0; i < v.size(); ++i) v[i] = float(amp * std::sin(2.0 * M_PI * hz * double(i) / rate));
  return v;
}

struct Instance {
  std::unique_ptr<Levora> plug;
  iplug::test::RecordingHost host;
  std::vector<float> input;   // looped; empty means silence
  std::vector<float> output;  // first channel of everything rendered
};

class Rig {
public:
  Rig() { SetClockSource(&TestClock); }
  ~Rig()
  {
    instances.clear();
    SetClockSource(nullptr);
  }

  Levora& Add(const std::string& name, std::vector<float> input = {}, int channels = 1)
  {
    auto inst = std::make_unique<Instance>();
    inst->plug = std::make_unique<Levora>(iplug::InstanceInfo{});
    inst->plug->SetHostBridge(&inst->host);
    inst->plug->SetSampleRateAndBlockSize(kRate, kBlock);
    inst->plug->SetChannelConnections(channels, channels);
    inst->plug->OnReset();
    if (!name.empty()) Rename(*inst->plug, name);
    inst->input = std::move(input);
    instances.push_back(std::move(inst));
    return *instances.back()->plug;
  }
  static void Rename(Levora& plug, const std::string& name)
  {
    iplug::TrackInfo track;
    track.name = name;
    plug.SetTrackInfo(track);
  }
  Levora& Plug(size_t i) { return *instances[i]->plug; }
  Instance& At(size_t i) { return *instances[i]; }
  void Remove(size_t i) { instances.erase(instances.begin() + long(i)); }

  // Every instance renders a block in turn, as a host renders the tracks of one mix, so that a side-chain source's
  // band levels are as fresh as they would be there; otherwise each instance renders a whole 0.1 s at a time.
  bool interleaved = false;

  void Play() { running = true; }
  void Stop() { running = false; }

  // Whole idle ticks: 0.1 s of audio for every instance, then the clock moves on and every instance idles.
  void Run(double seconds)
  {
    const int ticks = int(std::lround(seconds * 10.0));
    for (int t = 0; t < ticks; ++t) {
      if (interleaved)
        for (int done = 0; done < kTickFrames; done += kBlock)
          for (auto& inst : instances) Render(*inst, std::min(kBlock, kTickFrames - done), done);
      else
        for (auto& inst : instances) Render(*inst, kTickFrames);
      if (running) position += kTickFrames;
      cursor += kTickFrames;
      Idle();
    }
  }
  // Idle ticks without audio.
  void Idle(int ticks = 1)
  {
    for (int t = 0; t < ticks; ++t) {
      gNow += kTickSeconds;
      for (auto& inst : instances) inst->plug->RunIdle();
    }
  }
  // offset: frames of this tick already rendered.
  void Render(Instance& inst, int frames, int offset = 0)
  {
    const int ch = std::max(inst.plug->NInChansConnected(), 1);
    for (int done = 0; done < frames; done += kBlock) {
      const int n = std::min(kBlock, frames - done);
      iplug::ITimeInfo t;
      t.mTransportIsRunning = running;
      t.mSamplePos = double(position + offset + done);
      inst.plug->SetTimeInfo(t);
      std::vector<std::vector<float>> in(size_t(ch), std::vector<float>(size_t(n), 0.0f));
      for (int k = 0; k < n && !inst.input.empty(); ++k) {
        const float v = inst.input[size_t((cursor + offset + done + k) % int64_t(inst.input.size()))];
        for (auto& c : in) c[size_t(k)] = v;
      }
      std::vector<std::vector<float>> out = in;
      std::vector<float*> ins, outs;
      for (auto& c : in) ins.push_back(c.data());
      for (auto& c : out) outs.push_back(c.data());
      inst.plug->ProcessBuffers(ins.data(), ch, outs.data(), ch, n);
      inst.output.insert(inst.output.end(), out[0].begin(), out[0].end());
    }
  }
  void ClearOutput()
  {
    for (auto& inst : instances) inst->output.clear();
  }

private:
  std::vector<std::unique_ptr<Instance>> instances;
  bool running = false;
  int64_t position = 0;
  int64_t cursor = 0;
};

// RMS in dB of the last `frames` samples.
inline double TailRmsDb(const std::vector<float>& v, size_t frames)
{
  double sum = 0.0;
  for (size_t i = v.size() - frames; i < v.size(); ++i) sum += double(v[i]) * v[i];
  return 10.0 * std::log10(sum / double(frames) + 1e-30);
}

}  // namespace levora::test
