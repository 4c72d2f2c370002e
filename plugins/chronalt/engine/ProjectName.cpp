/*
 * Turns the title of the host's main window into the project's name. The poll maps the host's name
 * to a number, that number picks the cutting rule in ProjectNameFromTitle, and the piece cut out
 * then loses a known project extension and its outer blanks. An empty result stands for "no name
 * found" at each stage, so the poll leaves projectName as it was. The title is fetched and cut
 * before stateLock is taken, which is held only for the assignment.
 */
#include "ProjectName.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "CText.h"
#include "Chronalt.h"

namespace chronalt {

int HostKindFromName(const std::string& hostName)
{
  std::string key;
  // Dropping spaces and case lets "Pro Tools" and "ProTools" both match "protools". The tests
  // below look for substrings and the first hit wins, so their order matters.
  for (const char c : hostName)
    if (c != ' ') key += char(std::tolower(uint8_t(c)));
  const auto has = [&](const char* word) { return key.find(word) != std::string::npos; };
  if (has("ardour")) return 9;
  if (has("qtractor")) return 10;
  if (has("cubase") || has("nuendo")) return 1;
  if (has("logic")) return 2;
  if (has("reaper")) return 3;
  if (has("protools")) return 4;
  if (has("ableton") || has("live")) return 5;
  if (has("studioone") || has("presonus")) return 6;
  if (has("bitwig")) return 7;
  if (has("fruity") || has("flstudio")) return 8;
  return 0;
}

std::string StripProjectExtension(const std::string& name)
{
  // The comparison is case-sensitive, hence both spellings of ".rpp". At most one extension goes:
  // "mix.als.rpp" gives "mix.als".
  for (const char* ext : {".cpr", ".npr", ".logicx", ".rpp", ".RPP", ".ptx", ".als", ".song", ".bwproject", ".flp"}) {
    const std::string e(ext);
    if (name.size() >= e.size() && name.compare(name.size() - e.size(), e.size(), e) == 0)
      return name.substr(0, name.size() - e.size());
  }
  return name;
}

namespace {

std::string CutAtBracket(const std::string& name)
{
  const size_t p = name.find(" [");
  return name.size() >= 2 && p != std::string::npos ? name.substr(0, p) : name;
}

std::string AfterPrefix(const std::string& text, const std::string& prefix)
{
  return text.compare(0, prefix.size(), prefix) == 0 ? text.substr(prefix.size()) : std::string();
}

// The text before the last occurrence of the program's part of the title; empty without it.
std::string BeforeLast(const std::string& text, const char* tail)
{
  // Searching from the end keeps a project name that contains the tail itself: "a - Ardour -
  // Ardour" gives "a - Ardour".
  const size_t p = text.rfind(tail);
  return p == std::string::npos ? std::string() : text.substr(0, p);
}

// "Song — Qtractor" (Qt adds the program's name after an em dash), "Song [modified] — Qtractor" before a save; with
// the complete path shown, "/home/u/songs/check/check.qts — Qtractor": the file's name without folder and extension,
// whatever the extension the session was saved with. A name without folder keeps any dot but ".qts" and ".qtz".
std::string QtractorSessionName(const std::string& title)
{
  std::string name = BeforeLast(title, " \u2014 Qtractor");
  if (name.empty()) name = BeforeLast(title, " - Qtractor");
  const bool file = !name.empty() && name[0] == '/';
  if (file) name.erase(0, name.rfind('/') + 1);
  // The bracket goes before the extension is looked for, since "check.qts [modified]" does not end
  // in ".qts".
  name = CutAtBracket(name);
  if (file) {
    const size_t dot = name.rfind('.');
    // A dot in first place starts the name rather than an extension, so such a name stays whole.
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
  }
  for (const char* ext : {".qts", ".qtz"}) {
    const size_t n = std::strlen(ext);
    if (name.size() > n && name.compare(name.size() - n, n, ext) == 0) return name.substr(0, name.size() - n);
  }
  return name;
}

}  // namespace

std::string ProjectNameFromTitle(const std::string& title, int hostKind)
{
  const std::string t = Trim(title);
  if (t.empty()) return {};
  std::string name;
  switch (hostKind) {
    case 1:
    case 6: {
      // The project follows the first separator, and later ones belong to its name: "Cubase - A -
      // B.cpr" becomes "A - B" once the extension is gone.
      const size_t p = t.find(" - ");
      name = p == std::string::npos ? std::string() : t.substr(p + 3);
      break;
    }
    case 2:
    case 7:
      name = TextBefore(t, " - ");
      if (name.empty()) name = t;
      break;
    case 3:
      name = TextBefore(t, " - REAPER");
      if (name.empty()) name = TextBefore(t, " - ");
      name = CutAtBracket(name);
      break;
    case 4:
      name = AfterPrefix(t, "Edit: ");
      if (name.empty()) name = AfterPrefix(t, "Mix: ");
      break;
    case 5:
      name = TextBefore(t, " - Ableton");
      if (name.empty()) name = t;
      name = CutAtBracket(name);
      break;
    case 8:
      name = TextBefore(t, " - FL Studio");
      break;
    case 9:
      // "sess - Ardour", or the snapshot's name, with "*" in front while there are unsaved changes.
      name = BeforeLast(t, " - Ardour");
      if (!name.empty() && name[0] == '*') name.erase(0, 1);
      break;
    case 10:
      name = QtractorSessionName(t);
      break;
    default:
      name = TextAfter(t, " - ");
      if (name.empty()) name = t;
      break;
  }
  // The inner Trim comes first because a trailing blank would hide the extension from the suffix
  // test; the outer one removes a blank the extension leaves exposed, as in "Song .cpr".
  return Trim(StripProjectExtension(Trim(name)));
}

}  // namespace chronalt

void Chronalt::PollProjectName(double now)
{
  if (!ParamOn(chronalt::kNameFromDaw)) {
    nameFromHostWasOn = false;
    return;
  }
  // Cleared only on the change from off to on, so a customName set later, while the switch stays
  // on, holds the polling back.
  if (!nameFromHostWasOn) customName.store(false);
  nameFromHostWasOn = true;
  if (customName.load() || now - lastNamePoll < 2.0) return;
  // Stamped before the lookup, so a title that yields no name also waits out the interval.
  lastNamePoll = now;
  const std::string name = chronalt::ProjectNameFromTitle(chronalt::GetHostMainWindowTitle(),
                                                          chronalt::HostKindFromName(GetHostName()));
  if (name.empty()) return;
  std::lock_guard lock(stateLock);
  projectName = name;
}
