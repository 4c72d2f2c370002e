/*
 * Turns settings text into a flat list of lines and answers lookups and edits from that list, so
 * text it cannot interpret survives a rewrite. Parse keeps a line's text beside the section, key
 * or value read from it, and Text writes only that text back. A section is the run of lines from
 * its header to the next one, so Get and Set find the header first and then the key below it. Set
 * changes the list in memory; nothing reaches the disk until Save.
 */
#include "platform/ProfileFile.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>

#include "platform/RegularFile.h"

namespace kv::platform {

namespace {

std::string_view Trim(std::string_view s)
{
  const size_t begin = s.find_first_not_of(" \t\r");
  if (begin == std::string_view::npos) return {};
  const size_t end = s.find_last_not_of(" \t\r");
  return s.substr(begin, end - begin + 1);
}

// Folds ASCII letters only, so the match does not depend on the locale; all other bytes must be
// equal.
bool SameName(std::string_view a, std::string_view b)
{
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::string Unquote(std::string_view value)
{
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
    value = value.substr(1, value.size() - 2);
  return std::string(value);
}

}  // namespace

long long ProfileFile::ParseInt(std::string_view text)
{
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  long long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    // Testing before the multiplication keeps value * 10 + 9 within range; the digits read so far
    // stand as the result.
    if (value > (LLONG_MAX - 9) / 10) break;  // more digits than any setting holds
    value = value * 10 + (text[i] - '0');
  }
  return negative ? -value : value;
}

void ProfileFile::Parse(std::string_view text)
{
  mLines.clear();
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view raw = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    Line line;
    std::string_view bare = raw;
    while (!bare.empty() && bare.back() == '\r') bare.remove_suffix(1);  // "\r\n" line ends, however many
    line.text = std::string(bare);
    const std::string_view t = Trim(line.text);
    if (!t.empty() && t.front() == '[') {
      const size_t close = t.find(']');
      // Without a closing bracket the rest of the line is the name: "[ Main" gives "Main", just as
      // "[Main]" does.
      line.section = std::string(Trim(t.substr(1, close == std::string_view::npos ? t.size() - 1 : close - 1)));
      if (line.section.empty()) line.section.assign(1, ' ');  // "[]" still starts a section nobody names
    } else if (!t.empty() && t.front() != ';') {
      const size_t eq = t.find('=');
      // A line that starts with '=' has no name and stays plain text. Only the first '=' splits:
      // "a=b=c" gives key "a" and value "b=c".
      if (eq != std::string_view::npos && eq > 0) {
        line.key = std::string(Trim(t.substr(0, eq)));
        line.value = Unquote(Trim(t.substr(eq + 1)));
      }
    }
    mLines.push_back(std::move(line));
  }
}

bool ProfileFile::Load(const std::string& path)
{
  mLines.clear();
  std::string text;
  if (ReadRegularFile(path, text, kMaxBytes) != ReadOutcome::Read) return false;
  Parse(text);
  return true;
}

std::string ProfileFile::Text() const
{
  std::string out;
  for (const Line& line : mLines) out += line.text + "\n";
  return out;
}

bool ProfileFile::Save(const std::string& path) const
{
  // In the same folder, because rename works only within one file system; the process id keeps two
  // processes saving at once apart.
  const std::string temp = path + ".tmp" + std::to_string(getpid());
  FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) return false;
  const std::string text = Text();
  const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // fflush comes first, since fsync does not see stdio's own buffer. Both precede the rename, so
  // the path is not switched to data that failed to reach the disk.
  const bool flushed = std::fflush(f) == 0 && fsync(fileno(f)) == 0;
  const bool closed = std::fclose(f) == 0;
  if (!written || !flushed || !closed || std::rename(temp.c_str(), path.c_str()) != 0) {
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

int ProfileFile::FindSection(std::string_view section) const
{
  // Stops at the first header of that name; keys under a later one of the same name are kept but
  // not found.
  for (size_t i = 0; i < mLines.size(); ++i)
    if (!mLines[i].section.empty() && SameName(mLines[i].section, section)) return int(i);
  return -1;
}

int ProfileFile::FindKey(int sectionLine, std::string_view key) const
{
  for (size_t i = size_t(sectionLine) + 1; i < mLines.size() && mLines[i].section.empty(); ++i)
    if (!mLines[i].key.empty() && SameName(mLines[i].key, key)) return int(i);
  return -1;
}

std::optional<std::string> ProfileFile::Get(std::string_view section, std::string_view key) const
{
  const int s = FindSection(section);
  if (s < 0) return std::nullopt;
  const int k = FindKey(s, key);
  if (k < 0) return std::nullopt;
  return mLines[size_t(k)].value;
}

std::string ProfileFile::GetString(std::string_view section, std::string_view key, const std::string& fallback) const
{
  return Get(section, key).value_or(fallback);
}

long long ProfileFile::GetInt(std::string_view section, std::string_view key, long long fallback) const
{
  const std::optional<std::string> value = Get(section, key);
  // The fallback serves only a missing key; one that is there with an empty value or "abc" gives
  // 0.
  return value ? ParseInt(*value) : fallback;
}

void ProfileFile::Set(std::string_view section, std::string_view key, std::string_view value)
{
  std::string v(value);
  for (char& c : v)
    if (c == '\n' || c == '\r') c = ' ';
  // Reading strips one pair of quotes, so a value "a" that has its own is written as ""a"" and
  // comes back whole.
  const bool loses = !v.empty() && (v.front() == ' ' || v.front() == '\t' || v.back() == ' ' || v.back() == '\t' ||
                                    ((v.front() == '"' || v.front() == '\'') && v.size() >= 2 && v.back() == v.front()));
  Line line;
  line.key = std::string(key);
  line.value = v;
  line.text = line.key + "=" + (loses ? "\"" + v + "\"" : v);

  int s = FindSection(section);
  if (s < 0) {
    Line header;
    header.section = std::string(section);
    header.text = "[" + header.section + "]";
    mLines.push_back(std::move(header));
    mLines.push_back(std::move(line));
    return;
  }
  const int k = FindKey(s, key);
  if (k >= 0) {
    mLines[size_t(k)] = std::move(line);
    return;
  }
  // After the section's last key line, before blank lines that separate it from the next section.
  size_t at = size_t(s) + 1, insert = at;
  // Comment lines count as well as keys. With "[a]", "x=1", a blank line and "[b]", insert ends at
  // 2, between "x=1" and the blank line.
  for (; at < mLines.size() && mLines[at].section.empty(); ++at)
    if (!Trim(mLines[at].text).empty()) insert = at + 1;
  mLines.insert(mLines.begin() + long(insert), std::move(line));
}

}  // namespace kv::platform
