/*
 * Chooses where a program keeps its settings and carries the audio and MIDI choices between a
 * struct and a text file of sections and keys. Reading and writing share one size-limited loader,
 * which tells a missing file from a refused one. A read fills the struct only after the whole text
 * was loaded, and a write sets its keys on top of what the file already held. Section and key
 * names must therefore match in both directions.
 */
#include "AppSettings.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/ProfileFile.h"
#include "platform/RegularFile.h"
#include "platform/UserFolders.h"

namespace iplug {

namespace {

// Clamps before the cast, because a negative number would otherwise wrap: -5 becomes 0, not
// 4294967291.
unsigned ReadUnsigned(const kv::platform::ProfileFile& f, const char* section, const char* key, unsigned fallback)
{
  return unsigned(std::clamp<long long>(f.GetInt(section, key, fallback), 0, UINT_MAX));
}

// Never waits and never reads past the bound: see kv::platform::ReadRegularFile.
SettingsRead LoadSettingsText(const std::string& path, std::string& text, std::string& error)
{
  // A missing file returns at once and leaves error untouched. The three refusals set error and
  // leave the switch to share the return below.
  switch (kv::platform::ReadRegularFile(path, text, size_t(kMaxSettingsFileBytes))) {
    case kv::platform::ReadOutcome::Read: return SettingsRead::Read;
    case kv::platform::ReadOutcome::Missing: return SettingsRead::Missing;
    case kv::platform::ReadOutcome::NotRegular: error = path + " is not a regular file"; break;
    case kv::platform::ReadOutcome::TooLarge: error = path + " is larger than 1 MiB"; break;
    // The reason comes from errno, so a call added between the read and this line could replace
    // it.
    case kv::platform::ReadOutcome::Unreadable: error = path + " cannot be read (" + std::strerror(errno) + ")"; break;
  }
  return SettingsRead::Refused;
}

}  // namespace

// Together with MidiEquals this covers the same thirteen values that are read and written below. A
// new setting needs a place in one comparison and in both file functions.
bool AudioMidiSettings::AudioEquals(const AudioMidiSettings& o) const
{
  return driverType == o.driverType && audioInput == o.audioInput && audioOutput == o.audioOutput &&
         sampleRate == o.sampleRate && bufferSize == o.bufferSize && input1 == o.input1 && input2 == o.input2 &&
         output1 == o.output1 && output2 == o.output2;
}

bool AudioMidiSettings::MidiEquals(const AudioMidiSettings& o) const
{
  return midiInput == o.midiInput && midiOutput == o.midiOutput && midiInChannel == o.midiInChannel &&
         midiOutChannel == o.midiOutChannel;
}

// The folder depends on the display name for the analyser and on the instance word otherwise, so
// changing either string makes existing settings unreachable.
std::string SettingsFolder(const AppIdentity& identity)
{
  if (identity.variant == AppVariant::Analyser)
    return kv::platform::RoamingDataFolder() + "/Kelvara Audio/" + identity.displayName;
  return kv::platform::LocalDataFolder() + "/" + identity.word;
}

SettingsRead ReadSettingsFile(const std::string& path, AudioMidiSettings& s, std::string& error)
{
  std::string text;
  const SettingsRead read = LoadSettingsText(path, text, error);
  // Returns before the first assignment, so the caller's values survive a missing or refused file.
  if (read != SettingsRead::Read) return read;
  kv::platform::ProfileFile f;
  f.Parse(text);
  // From here every field is overwritten. A key absent from the file gets the default given here,
  // not the value s had before.
  s.driverType = ReadUnsigned(f, "audio", "driver", 0);
  s.audioInput = f.GetString("audio", "indev", "Built-in Input");
  s.audioOutput = f.GetString("audio", "outdev", "Built-in Output");
  s.input1 = ReadUnsigned(f, "audio", "in1", 1);
  s.input2 = ReadUnsigned(f, "audio", "in2", 2);
  s.output1 = ReadUnsigned(f, "audio", "out1", 1);
  s.output2 = ReadUnsigned(f, "audio", "out2", 2);
  s.bufferSize = ReadUnsigned(f, "audio", "buffer", 512);
  s.sampleRate = ReadUnsigned(f, "audio", "sr", 44100);
  s.midiInput = f.GetString("midi", "indev", "no input");
  s.midiOutput = f.GetString("midi", "outdev", "no output");
  s.midiInChannel = ReadUnsigned(f, "midi", "inchan", 0);
  s.midiOutChannel = ReadUnsigned(f, "midi", "outchan", 0);
  return SettingsRead::Read;
}

bool WriteSettingsFile(const std::string& path, const AudioMidiSettings& s)
{
  kv::platform::ProfileFile f;
  std::string text, ignored;
  // Parsing the old text first lets the new values be set over it. With any other outcome f starts
  // empty and the reason is dropped, so only the result of Save reaches the caller.
  if (LoadSettingsText(path, text, ignored) == SettingsRead::Read) f.Parse(text);
  f.Set("audio", "driver", std::to_string(s.driverType));
  f.Set("audio", "indev", s.audioInput);
  f.Set("audio", "outdev", s.audioOutput);
  f.Set("audio", "in1", std::to_string(s.input1));
  f.Set("audio", "in2", std::to_string(s.input2));
  f.Set("audio", "out1", std::to_string(s.output1));
  f.Set("audio", "out2", std::to_string(s.output2));
  f.Set("audio", "buffer", std::to_string(s.bufferSize));
  f.Set("audio", "sr", std::to_string(s.sampleRate));
  f.Set("midi", "indev", s.midiInput);
  f.Set("midi", "outdev", s.midiOutput);
  f.Set("midi", "inchan", std::to_string(s.midiInChannel));
  f.Set("midi", "outchan", std::to_string(s.midiOutChannel));
  return f.Save(path);
}

}  // namespace iplug
