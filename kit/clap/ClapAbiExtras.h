#pragma once
// CLAP extensions that the 1.1.1 header copy on this system does not carry, declared from the published ABI.
// Layouts and ids must match the hosts byte for byte; the names are ours.
#include <clap/host.h>
#include <clap/id.h>
#include <clap/plugin.h>
#include <clap/string-sizes.h>

#include <cstdint>

namespace iplug::clapabi {

// Parameter flag of later CLAP versions: the stepped values are named choices. Older hosts ignore the bit.
inline constexpr uint32_t kParamIsEnum = 1u << 16;

// ---- track-info: the host tells a plug-in about the track it sits on ----------------------------------------------
inline constexpr char kExtTrackInfo[] = "clap.track-info/1";
inline constexpr char kExtTrackInfoDraft[] = "clap.track-info.draft/1";  // same layout, hosts of CLAP 1.1

enum : uint64_t {
  kTrackInfoHasName = 1u << 0,
  kTrackInfoHasColor = 1u << 1,
  kTrackInfoHasAudioChannel = 1u << 2,
};

struct Color {
  uint8_t alpha, red, green, blue;
};

struct TrackInfo {
  uint64_t flags;
  char name[CLAP_NAME_SIZE];
  Color color;
  int32_t audio_channel_count;
  const char* audio_port_type;
};

struct PluginTrackInfo {
  void(CLAP_ABI* changed)(const clap_plugin_t* plugin);  // main thread
};

struct HostTrackInfo {
  bool(CLAP_ABI* get)(const clap_host_t* host, TrackInfo* info);  // main thread
};

// ---- tail: how long the plug-in rings on after its input falls silent --------------------------------------------
inline constexpr char kExtTail[] = "clap.tail";
inline constexpr uint32_t kTailInfinite = INT32_MAX;  // any value at or above means endless

struct PluginTail {
  uint32_t(CLAP_ABI* get)(const clap_plugin_t* plugin);  // main or audio thread
};

struct HostTail {
  void(CLAP_ABI* changed)(const clap_host_t* host);  // audio thread
};

// ---- log: messages into the host's log ---------------------------------------------------------------------------
inline constexpr char kExtLog[] = "clap.log";

enum LogSeverity : int32_t {
  kLogDebug = 0,
  kLogInfo = 1,
  kLogWarning = 2,
  kLogError = 3,
  kLogFatal = 4,
  kLogHostMisbehaving = 5,
  kLogPluginMisbehaving = 6,
};

struct HostLog {
  void(CLAP_ABI* log)(const clap_host_t* host, int32_t severity, const char* msg);  // any thread
};

// ---- audio-ports-config: named channel layouts the host may choose from -------------------------------------------
inline constexpr char kExtAudioPortsConfig[] = "clap.audio-ports-config";

struct AudioPortsConfig {
  clap_id id;
  char name[CLAP_NAME_SIZE];
  uint32_t input_port_count;
  uint32_t output_port_count;
  bool has_main_input;
  uint32_t main_input_channel_count;
  const char* main_input_port_type;
  bool has_main_output;
  uint32_t main_output_channel_count;
  const char* main_output_port_type;
};

struct PluginAudioPortsConfig {
  uint32_t(CLAP_ABI* count)(const clap_plugin_t* plugin);                                      // main thread
  bool(CLAP_ABI* get)(const clap_plugin_t* plugin, uint32_t index, AudioPortsConfig* config);  // main thread
  bool(CLAP_ABI* select)(const clap_plugin_t* plugin, clap_id configId);                       // main, inactive
};

// ---- posix-fd-support: the host watches file descriptors (an editor's X connection) on its main thread ---------
inline constexpr char kExtPosixFdSupport[] = "clap.posix-fd-support";

enum : uint32_t {
  kFdRead = 1u << 0,
  kFdWrite = 1u << 1,
  kFdError = 1u << 2,
};

struct PluginPosixFdSupport {
  void(CLAP_ABI* on_fd)(const clap_plugin_t* plugin, int fd, uint32_t flags);  // main thread
};

struct HostPosixFdSupport {
  bool(CLAP_ABI* register_fd)(const clap_host_t* host, int fd, uint32_t flags);  // main thread
  bool(CLAP_ABI* modify_fd)(const clap_host_t* host, int fd, uint32_t flags);    // main thread
  bool(CLAP_ABI* unregister_fd)(const clap_host_t* host, int fd);                // main thread
};

}  // namespace iplug::clapabi
