// The program "KV Glimra" as a user runs it: on a JACK server of the test's own with a sine at its input, the
// remote display switched on in remote.cfg, and a saved session it must not lose.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <jack/jack.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numbers>
#include <string>
#include <thread>

#include "SpectrumAnalyzer.h"
#include "TestProcesses.h"

namespace {

namespace fs = std::filesystem;
using kvtest::shell::ChildProcess;
using kvtest::shell::VirtualDisplay;
using kvtest::shell::WaitUntil;

// One answer of the program's remote display, or "" when nobody listens.
std::string Get(int port, const std::string& path)
{
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  timeval tv{5, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(uint16_t(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string out;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
    const std::string request = "GET " + path + " HTTP/1.1\r\nHost: localhost\r\n\r\n";
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == ssize_t(request.size())) {
      char buf[8192];
      for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) out.append(buf, size_t(n));
    }
  }
  ::close(fd);
  return out;
}

int FreePort()
{
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  socklen_t length = sizeof a;
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
  ::close(fd);
  return ntohs(a.sin_port);
}

// The number after "key": in a JSON text; NaN when missing or null.
double Number(const std::string& json, const std::string& key)
{
  const size_t at = json.find("\"" + key + "\":");
  if (at == std::string::npos) return NAN;
  return std::strtod(json.c_str() + at + key.size() + 3, nullptr);
}

// Plays a stereo 1 kHz sine at -20 dBFS peak.
struct SineSource {
  jack_port_t *left = nullptr, *right = nullptr;
  double phase = 0.0;
  static int Process(jack_nframes_t n, void* arg) { return static_cast<SineSource*>(arg)->Run(n); }
  int Run(jack_nframes_t n)
  {
    auto* l = static_cast<float*>(jack_port_get_buffer(left, n));
    auto* r = static_cast<float*>(jack_port_get_buffer(right, n));
    for (jack_nframes_t i = 0; i < n; ++i) {
      l[i] = r[i] = float(0.1 * std::sin(phase));
      phase = std::fmod(phase + 2.0 * std::numbers::pi * 1000.0 / 48000.0, 2.0 * std::numbers::pi);
    }
    return 0;
  }
};

TEST(GlimraProgram, MeasuresJackInputForTheRemoteDisplayAndKeepsItsSession)
{
  const kvtest::shell::ProgramFolders folders("glimra-program-" + std::to_string(::getpid()), KV_FONTS_DIR);
  const fs::path& root = folders.root;
  const fs::path settings = root / "config" / "Kelvara Audio" / "KV Glimra";
  fs::create_directories(settings);
  const int port = FreePort();
  std::ofstream(settings / "remote.cfg") << "enabled=1\nport=" << port << "\n";
  // A session with two modules side by side, made by the plug-in class itself.
  const std::string layoutText = "T:H(0@0.6000,1@0.4000);max=-1";
  {
    std::unique_ptr<SpectrumAnalyzer> plug(static_cast<SpectrumAnalyzer*>(iplug::MakePlug({})));
    ModuleLayout layout;
    ASSERT_TRUE(ModuleLayout::Parse(layoutText, layout));
    plug->SetLayout(layout);
    iplug::IByteChunk chunk;
    ASSERT_TRUE(plug->SerializeState(chunk));
    std::ofstream(settings / "standalone-session.dat", std::ios::binary)
        .write(reinterpret_cast<const char*>(chunk.GetData()), chunk.Size());
  }
  std::ofstream(settings / "settings.ini")
      << "[audio]\ndriver=1\nindev=kvtest\noutdev=kvtest\nbuffer=256\nsr=48000\n";

  VirtualDisplay display;
  ASSERT_TRUE(display.Ok());
  const std::string server = "kvglimratest" + std::to_string(::getpid());
  setenv("JACK_DEFAULT_SERVER", server.c_str(), 1);
  std::vector<std::string> env = folders.Env();
  env.push_back("JACK_DEFAULT_SERVER=" + server);
  ChildProcess jackd(kvtest::shell::DummyJackdCommand(server, 256), {"JACK_NO_AUDIO_RESERVATION=1"});
  ASSERT_TRUE(jackd.Started());
  jack_client_t* client = kvtest::shell::OpenDummyJackClient(server);
  ASSERT_NE(client, nullptr) << "jackd did not start";
  SineSource sine;
  sine.left = jack_port_register(client, "out_l", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
  sine.right = jack_port_register(client, "out_r", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
  // The program's (silent) outputs need somewhere to go, or its stream does not open.
  jack_port_register(client, "in_l", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
  jack_port_register(client, "in_r", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
  jack_set_process_callback(client, &SineSource::Process, &sine);
  ASSERT_EQ(jack_activate(client), 0);

  ChildProcess program({std::string(GLIMRA_PROGRAM)}, env);
  ASSERT_TRUE(program.Started());
  std::string frame;
  const bool measured = WaitUntil(
      [&] {
        frame = Get(port, "/frame");
        return frame.find("\"valid\":true") != std::string::npos && std::abs(Number(frame, "m") + 20.0) < 1.0;
      },
      30000);
  EXPECT_TRUE(measured) << frame.substr(0, 600);
  EXPECT_NE(frame.find("\xC2\xB7 App :" + std::to_string(port) + "\""), std::string::npos) << frame.substr(0, 300);
  EXPECT_NEAR(Number(frame, "tp"), -20.0, 0.5);
  EXPECT_NE(frame.find("\"fmt\":\"STEREO\""), std::string::npos);

  // SIGTERM quits the program through its destructor: exit code 0 and the log's quit line.
  program.Signal(SIGTERM);
  EXPECT_EQ(program.Wait(20000), 0);
  jack_deactivate(client);
  jack_client_close(client);
  jackd.Signal(SIGTERM);
  jackd.Wait(10000);

  // The session still holds its layout (a failed restore would have saved the default one), and the log has
  // the program's start line.
  std::ifstream in(settings / "standalone-session.dat", std::ios::binary);
  const std::string session((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(session.find(layoutText), std::string::npos);
  std::ifstream logFile(settings / "Crash Reports" / "Glimra.log");
  const std::string log((std::istreambuf_iterator<char>(logFile)), {});
  EXPECT_NE(log.find("  ---- Glimra 1.11 started, Linux x86_64, memory "), std::string::npos) << log;
  EXPECT_NE(log.find("  ---- Glimra quit\n"), std::string::npos) << log;
}

}  // namespace
