#pragma once
// A settings file of [section] headers and key=value lines, read and written by the profile rules: section and key
// names match without regard to letter case, the first of two equal keys wins, white space around names and
// values is dropped and one pair of quotes around a value is removed; integers are read from their leading decimal
// digits (0 when there are none). Writing keeps every other line, replaces a key's value in place, adds new keys
// at the end of their section and new sections at the end, and replaces the whole file at once.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kv::platform {

class ProfileFile {
public:
  // Reads a regular file of at most kMaxBytes (platform/RegularFile); false for anything else (a FIFO, a folder, a
  // huge file), and the contents are then empty.
  static constexpr size_t kMaxBytes = size_t(1) << 20;
  bool Load(const std::string& path);
  void Parse(std::string_view text);
  std::string Text() const;
  // Writes a temporary file beside path and renames it over path; false when that fails (path is untouched).
  bool Save(const std::string& path) const;

  std::optional<std::string> Get(std::string_view section, std::string_view key) const;
  std::string GetString(std::string_view section, std::string_view key, const std::string& fallback) const;
  long long GetInt(std::string_view section, std::string_view key, long long fallback) const;
  // Line breaks in a value become spaces; a value that would lose white space or quotes on reading is quoted.
  void Set(std::string_view section, std::string_view key, std::string_view value);

  // The profile rule for integers: leading white space, an optional sign, then decimal digits.
  static long long ParseInt(std::string_view text);

private:
  struct Line {
    std::string text;     // the line as it stands in the file
    std::string section;  // for a header: the section's name
    std::string key;      // for a key line: its name
    std::string value;    // for a key line: its value as read
  };
  int FindSection(std::string_view section) const;
  int FindKey(int sectionLine, std::string_view key) const;
  std::vector<Line> mLines;
};

}  // namespace kv::platform
