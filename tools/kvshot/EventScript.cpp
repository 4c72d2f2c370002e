/*
 * Turns a script's text into a list of ScriptEvents without playing them. ParseScript cuts the
 * text at the separator, trims each piece and numbers it; ParseLine looks up the command, reads
 * its numbers and hands the trailing words to ParseMods. The first bad command ends the parse with
 * its reason, so a caller that checks the result can refuse a script before any event has run.
 */
#include "EventScript.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>

namespace kvshot {

using iplug::igraphics::IMouseMod;
namespace ig = iplug::igraphics;

namespace {

constexpr float kMaxCoordinate = 100000.f;
constexpr int kMaxIdleTicks = 10000;

std::string Trim(const std::string& s)
{
  const size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(" \t\r") - a + 1);
}

// The whole word must be a number: "12px" stops at the p and is refused, as are "nan", "inf" and
// anything beyond kMaxCoordinate either way. On failure out keeps its value.
bool ParseNumber(const std::string& word, float& out)
{
  if (word.empty()) return false;
  char* end = nullptr;
  const float v = std::strtof(word.c_str(), &end);
  if (*end != '\0' || !std::isfinite(v) || std::fabs(v) > kMaxCoordinate) return false;
  out = v;
  return true;
}

// Tries names first, then single letters and digits, then decimal codes from 1 to 255, ignoring
// case.
bool KeyCode(const std::string& name, int& vk)
{
  static const std::map<std::string, int> kNames = {
    {"escape", ig::kVK_ESCAPE}, {"esc", ig::kVK_ESCAPE},     {"return", ig::kVK_RETURN}, {"enter", ig::kVK_RETURN},
    {"tab", ig::kVK_TAB},       {"backspace", ig::kVK_BACK}, {"delete", ig::kVK_DELETE}, {"left", ig::kVK_LEFT},
    {"right", ig::kVK_RIGHT},   {"up", ig::kVK_UP},          {"down", ig::kVK_DOWN},     {"home", ig::kVK_HOME},
    {"end", ig::kVK_END},       {"space", ig::kVK_SPACE},    {"shift", ig::kVK_SHIFT},   {"ctrl", ig::kVK_CONTROL},
    {"alt", ig::kVK_MENU},
  };
  std::string lower;
  for (char c : name) lower += char(std::tolower(static_cast<unsigned char>(c)));
  if (auto it = kNames.find(lower); it != kNames.end()) {
    vk = it->second;
    return true;
  }
  // Comes before the code test, so "5" is the digit key with code 53, while "13" is read as code
  // 13. Letters get their upper-case code: "a" gives 65.
  if (lower.size() == 1 && std::isalnum(static_cast<unsigned char>(lower[0]))) {
    vk = std::toupper(static_cast<unsigned char>(lower[0]));
    return true;
  }
  char* end = nullptr;
  const long code = std::strtol(lower.c_str(), &end, 10);
  if (!lower.empty() && *end == '\0' && code > 0 && code < 256) {
    vk = int(code);
    return true;
  }
  return false;
}

// Reads modifier words from position `from` on; the left button is held unless "right" is given.
bool ParseMods(const std::vector<std::string>& words, size_t from, IMouseMod& mod, std::string& bad)
{
  // Starts with the left button held; "right" swaps the buttons, it does not add one.
  mod = IMouseMod(true);
  for (size_t i = from; i < words.size(); ++i) {
    const std::string& w = words[i];
    if (w == "shift") mod.S = true;
    else if (w == "ctrl") mod.C = true;
    else if (w == "alt") mod.A = true;
    else if (w == "right") mod.L = false, mod.R = true;
    else {
      bad = w;
      return false;
    }
  }
  return true;
}

// Fills e from one trimmed line that is not empty. On false, error holds the reason without the
// line number, which ParseScript puts in front.
bool ParseLine(const std::string& line, ScriptEvent& e, std::string& error)
{
  std::istringstream in(line);
  std::string command;
  in >> command;
  if (command == "type") {
    e.kind = ScriptEvent::Kind::Type;
    // The line is taken by position and not by words, so blanks inside the text survive. Only the
    // one character after "type" is skipped: with two blanks, the typed text starts with a blank.
    const size_t at = line.find("type") + 4;
    e.text = at < line.size() ? line.substr(at + 1) : "";
    if (e.text.empty()) error = "'type' needs a text";
    return !e.text.empty();
  }
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);

  struct Shape {
    ScriptEvent::Kind kind;
    // How many numbers must follow the command; words after them are modifiers.
    size_t numbers;
  };
  static const std::map<std::string, Shape> kCommands = {
    {"move", {ScriptEvent::Kind::Move, 2}},   {"click", {ScriptEvent::Kind::Click, 2}},
    {"dblclick", {ScriptEvent::Kind::DblClick, 2}}, {"down", {ScriptEvent::Kind::Down, 2}},
    {"up", {ScriptEvent::Kind::Up, 2}},       {"drag", {ScriptEvent::Kind::Drag, 4}},
    {"wheel", {ScriptEvent::Kind::Wheel, 3}}, {"key", {ScriptEvent::Kind::Key, 0}},
    {"idle", {ScriptEvent::Kind::Idle, 0}},
  };
  const auto it = kCommands.find(command);
  if (it == kCommands.end()) {
    error = "unknown command '" + command + "'";
    return false;
  }
  e.kind = it->second.kind;

  if (e.kind == ScriptEvent::Kind::Idle) {
    float n = 1.f;
    // A missing count means 1. Fractions are refused because the amount is later cut to an int for
    // the loop.
    if (words.size() > 1 || (words.size() == 1 && (!ParseNumber(words[0], n) || n < 1.f || n > kMaxIdleTicks ||
                                                    n != std::floor(n)))) {
      error = "'idle' takes a count from 1 to " + std::to_string(kMaxIdleTicks);
      return false;
    }
    e.amount = n;
    return true;
  }
  if (e.kind == ScriptEvent::Kind::Key) {
    if (words.empty() || !KeyCode(words[0], e.vk)) {
      error = "'key' needs a key name or code";
      return false;
    }
  }
  const size_t numbers = it->second.numbers;
  if (words.size() < numbers) {
    error = "'" + command + "' needs " + std::to_string(numbers) + " numbers";
    return false;
  }
  // Commands with fewer than four numbers leave zeros here, so a key event gets the position 0, 0.
  float v[4] = {};
  for (size_t i = 0; i < numbers; ++i) {
    if (!ParseNumber(words[i], v[i])) {
      error = "'" + words[i] + "' is not a usable number";
      return false;
    }
  }
  e.x = v[0];
  e.y = v[1];
  if (e.kind == ScriptEvent::Kind::Drag) e.x2 = v[2], e.y2 = v[3];
  if (e.kind == ScriptEvent::Kind::Wheel) e.amount = v[2];
  std::string bad;
  // A key's first word is its name, so modifiers start at 1. A surplus number is taken for a
  // modifier: "click 10 20 30" fails on "30".
  const size_t modsFrom = e.kind == ScriptEvent::Kind::Key ? 1 : numbers;
  if (!ParseMods(words, modsFrom, e.mod, bad)) {
    error = "unknown modifier '" + bad + "'";
    return false;
  }
  // Modifiers after "move" are still checked but then dropped, because a move has no button held.
  if (e.kind == ScriptEvent::Kind::Move) e.mod = IMouseMod();
  return true;
}

}  // namespace

bool ParseScript(const std::string& script, char separator, std::vector<ScriptEvent>& events, std::string& error)
{
  events.clear();
  std::istringstream in(script);
  int lineNo = 0;
  for (std::string raw; std::getline(in, raw, separator);) {
    // Counted before blank lines and comments are skipped, so the number in an error matches the
    // user's own text.
    ++lineNo;
    const std::string line = Trim(raw);
    if (line.empty() || line[0] == '#') continue;
    ScriptEvent e;
    e.line = lineNo;
    std::string why;
    if (!ParseLine(line, e, why)) {
      error = (separator == '\n' ? "line " : "command ") + std::to_string(lineNo) + ": " + why;
      return false;
    }
    events.push_back(std::move(e));
  }
  return true;
}

}  // namespace kvshot
