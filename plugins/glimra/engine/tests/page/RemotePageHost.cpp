// A stand-in host for the page test: loads the built plug-in through the hosting layer and plays a stereo 1 kHz
// sine at -23 dBFS peak in real time. Lines on stdin: "stop" unloads the instance (its server goes with it),
// "start" loads a new one; each answers "ready" or "stopped" on stdout.
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <memory>
#include <numbers>
#include <string>
#include <thread>

#include "kvhost/PluginLoader.h"

int main(int argc, char** argv)
{
  if (argc != 2) {
    std::cerr << "usage: glimra_remote_page_host <plug-in path>\n";
    return 2;
  }
  constexpr double kRate = 48000.0;
  constexpr int kBlock = 2400;  // 50 ms
  const double amplitude = std::pow(10.0, -23.0 / 20.0);
  std::unique_ptr<kvhost::ThrowingPlugin> plugin;
  auto start = [&] {
    plugin = kvhost::LoadPlugin(argv[1]);
    plugin->Activate({kRate, kBlock, false});
    plugin->ApplyChanges({{0, 35, 1.0, false}});  // "Channel Format" Stereo, whatever bus the host offers
    std::cout << "ready" << std::endl;
  };
  start();
  kvhost::AudioBuffer block(plugin->NumInputChannels(), kBlock, kRate);
  int64_t frame = 0;
  auto next = std::chrono::steady_clock::now();
  std::string pending;
  for (;;) {
    pollfd in{STDIN_FILENO, POLLIN, 0};
    if (::poll(&in, 1, 0) > 0) {
      char buf[256];
      const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
      if (n <= 0) return 0;  // the test has gone
      pending.append(buf, size_t(n));
      for (size_t eol; (eol = pending.find('\n')) != std::string::npos; pending.erase(0, eol + 1)) {
        const std::string line = pending.substr(0, eol);
        if (line == "stop" && plugin) {
          plugin.reset();
          std::cout << "stopped" << std::endl;
        } else if (line == "start" && !plugin) {
          start();
        }
      }
    }
    if (plugin) {
      for (int i = 0; i < kBlock; ++i, ++frame) {
        const float v = float(amplitude * std::sin(2.0 * std::numbers::pi * 1000.0 * double(frame) / kRate));
        // Left and right only: further inputs of a surround bus stay silent.
        for (size_t c = 0; c < block.channels.size() && c < 2; ++c) block.channels[c][size_t(i)] = v;
      }
      plugin->Render(block, {});
    }
    // Paced to real time, as an audio device would call.
    next += std::chrono::milliseconds(50);
    std::this_thread::sleep_until(next);
  }
}
