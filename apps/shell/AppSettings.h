#pragma once
// The audio and MIDI settings of a program and their settings.ini.
#include <string>

#include "AppIdentity.h"

namespace iplug {

struct AudioMidiSettings {
  std::string audioInput = "Default Device";
  std::string audioOutput = "Default Device";
  std::string midiInput = "off";
  std::string midiOutput = "off";
  unsigned driverType = 0;
  unsigned sampleRate = 44100;
  unsigned bufferSize = 512;
  unsigned midiInChannel = 0;   // 0 all, 1..16 one channel
  unsigned midiOutChannel = 0;
  unsigned input1 = 1, input2 = 2;    // 1-based
  unsigned output1 = 1, output2 = 2;

  bool AudioEquals(const AudioMidiSettings& o) const;
  bool MidiEquals(const AudioMidiSettings& o) const;
};

// The folder settings.ini lives in: "<roaming>/Kelvara Audio/<display name>" for the analyser,
// "<local>/<word>" for the mix comparison. No slash at the end.
std::string SettingsFolder(const AppIdentity& identity);

// settings.ini is read only when it is a regular file of at most this size: a FIFO, a device or a huge file would
// hold the program before its window and its SIGTERM watch.
constexpr long long kMaxSettingsFileBytes = 1 << 20;

enum class SettingsRead { Read, Missing, Refused };

// Reads the keys an existing file has; missing keys take the file's fallbacks ("Built-in Input", "no input", ...).
// Missing: no such file; Refused: not a regular file, too large or unreadable, with the reason in error. The
// settings stay as they were unless the file was read.
SettingsRead ReadSettingsFile(const std::string& path, AudioMidiSettings& settings, std::string& error);
// Writes every key in the file's order, keeping whatever else a readable file holds; false when it cannot be written.
bool WriteSettingsFile(const std::string& path, const AudioMidiSettings& settings);

}  // namespace iplug
