#pragma once
// Project files for the Reader's tests, built from the DAWs' layouts, with states the plug-in's processor writes.
#include <juce_data_structures/juce_data_structures.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "QuillmarkProcessor.h"

namespace kelvara::reader::test {

inline juce::String U(const char* utf8) { return juce::String::fromUTF8(utf8); }

// A state as the plug-in saves it: its note, the host's track name and colour.
inline std::string PluginState(const char* note, const char* track = "", juce::Colour colour = {})
{
  QuillmarkProcessor p;
  p.setNote(U(note));
  juce::AudioProcessor::TrackProperties properties;
  if (*track) properties.name = U(track);
  if (!colour.isTransparent()) properties.colour = colour;
  p.updateTrackProperties(properties);
  juce::MemoryBlock block;
  p.getStateInformation(block);
  return std::string(static_cast<const char*>(block.getData()), block.getSize());
}

// A hand-made state for fields only an album or a project sets.
inline std::string TreeState(const char* type, std::initializer_list<std::pair<const char*, const char*>> props)
{
  juce::ValueTree tree(type);
  for (const auto& [k, v] : props) tree.setProperty(k, U(v), nullptr);
  juce::MemoryOutputStream out;
  tree.writeToStream(out);
  return std::string(static_cast<const char*>(out.getData()), out.getDataSize());
}

inline std::string Base64Lines(const std::string& bytes, int column = 128)
{
  const juce::String b64 = juce::Base64::toBase64(bytes.data(), bytes.size());
  std::string out;
  for (int i = 0; i < b64.length(); i += column) out += "      " + b64.substring(i, i + column).toStdString() + "\n";
  return out;
}

inline std::string BigEndianString(const std::string& text)
{
  const uint32_t len = uint32_t(text.size() + 1);
  std::string s{char(len >> 24), char(len >> 16), char(len >> 8), char(len)};
  return s + text + std::string(1, '\0');
}

// A Cubase project with one track note per (track, note) pair, then any further bytes (stored states).
inline std::string CubaseProject(std::initializer_list<std::pair<const char*, const char*>> trackNotes,
                                 const std::string& tail = {})
{
  std::string data = std::string("RIFF") + std::string(4, '\0') + "NUNDROOT" + std::string(20, '\0');
  for (const auto& [track, note] : trackNotes) {
    data += std::string("MAudioTrackEvent") + std::string(4, '\0') + BigEndianString(track) + std::string(6, '\0');
    data += std::string("UTextEditorBuffer") + std::string(1, '\0') + "Text" + std::string(1, '\0') + BigEndianString(note);
  }
  return data + tail;
}

// Logic's ProjectData: text chunks and tracks pointing at them.
struct LogicData {
  std::string data = std::string("\0\0\0\0gnoS", 8) + std::string(40, '\0');
  LogicData& text(uint32_t id, const std::string& rtf)
  {
    std::string chunk(36, '\0');
    std::memcpy(chunk.data(), "qSxT", 4);
    std::memcpy(chunk.data() + 10, &id, 4);
    const uint32_t len = uint32_t(rtf.size());
    std::memcpy(chunk.data() + 28, &len, 4);
    data += chunk + rtf;
    return *this;
  }
  LogicData& track(uint16_t textId, const std::string& name)
  {
    std::string chunk(196, '\0');
    std::memcpy(chunk.data(), "ivnE", 4);
    std::memcpy(chunk.data() + 82, &textId, 2);
    const uint16_t n = uint16_t(name.size());
    std::memcpy(chunk.data() + 194, &n, 2);
    data += chunk + name + std::string(8, '\0');
    return *this;
  }
};

inline void Write(const juce::File& file, const std::string& bytes)
{
  file.getParentDirectory().createDirectory();
  file.deleteFile();
  file.create();  // JUCE deletes the file when asked to write nothing
  if (!bytes.empty()) file.replaceWithData(bytes.data(), bytes.size());
}

}  // namespace kelvara::reader::test
