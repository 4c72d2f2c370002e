/*
 * Turns the host's window title into a song name. The host is first mapped to a title rule, then
 * the title is fetched through a HostWindowTitle and cut by that rule, and last the modified mark
 * and a project extension are removed. An empty string means no name, be it for an unlisted host,
 * a missing title or one that does not fit. The cutting works on plain strings, so it can be run
 * with a given title and rule, without a window.
 */
#include "ProjectName.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstring>

namespace kelvara {

namespace {

// endsWith respects case, so .rpp is listed in both spellings.
const char* const kExtensions[] = {".cpr", ".npr", ".logicx", ".rpp", ".RPP", ".ptx", ".als", ".song", ".bwproject",
                                   ".flp"};

// Space, TAB, CR, LF and '*' (the modified mark) at both ends.
juce::String TrimTitle(const juce::String& text)
{
  const juce::String set = " \t\r\n*";
  int start = 0, end = text.length();
  while (start < end && set.containsChar(text[start])) ++start;
  while (end > start && set.containsChar(text[end - 1])) --end;
  return text.substring(start, end);
}

juce::String StripProjectExtension(const juce::String& text)
{
  for (const char* ext : kExtensions)
    if (text.endsWith(ext)) return text.dropLastCharacters(static_cast<int>(std::strlen(ext)));
  return text;
}

// Cuts at the first separator, so later ones stay in the result; empty when there is none.
juce::String After(const juce::String& text, const char* sep)
{
  const int at = text.indexOf(sep);
  return at < 0 ? juce::String() : text.substring(at + static_cast<int>(std::strlen(sep)));
}

// Also empty when the separator stands at the very start, so callers can test for empty and fall
// back.
juce::String Before(const juce::String& text, const char* sep)
{
  const int at = text.indexOf(sep);
  return at <= 0 ? juce::String() : text.substring(0, at);
}

juce::String CutAtBracket(const juce::String& text)
{
  if (text.getNumBytesAsUTF8() < 2) return text;
  const int at = text.indexOf(" [");
  return at < 0 ? text : text.substring(0, at);
}

}  // namespace

// The first match wins. Nuendo and bridged Cubase share the Cubase rule.
HostTitleRule hostTitleRuleOfThisHost()
{
  const juce::PluginHostType host;
  if (host.isAbletonLive()) return HostTitleRule::Ableton;
  if (host.isProTools()) return HostTitleRule::ProTools;
  if (host.isBitwigStudio()) return HostTitleRule::Bitwig;
  if (host.isReaper()) return HostTitleRule::Reaper;
  if (host.isCubase() || host.isCubaseBridged() || host.isNuendo()) return HostTitleRule::Cubase;
  if (host.isStudioOne()) return HostTitleRule::StudioOne;
  if (host.isFruityLoops()) return HostTitleRule::FlStudio;
  return HostTitleRule::Unlisted;
}

// For Reaper, "Song.rpp [modified] - REAPER" becomes "Song.rpp [modified]", then "Song.rpp", then
// "Song".
juce::String projectNameFromTitle(const juce::String& title, HostTitleRule rule)
{
  const juce::String t = TrimTitle(title);
  if (t.isEmpty()) return {};
  juce::String name;
  switch (rule) {
    case HostTitleRule::Ableton:
      name = Before(t, " - Ableton");
      // A title without the host's name is taken whole as the song name.
      if (name.isEmpty()) name = t;
      name = CutAtBracket(name);
      break;
    case HostTitleRule::ProTools:
      name = t.startsWith("Edit: ") ? t.substring(6) : t.startsWith("Mix: ") ? t.substring(5) : juce::String();
      break;
    case HostTitleRule::Bitwig:
      name = Before(t, " - ");
      if (name.isEmpty()) name = t;
      break;
    case HostTitleRule::Reaper:
      // Trying the longer separator first keeps dashes in the name: "A - B - REAPER" gives "A -
      // B", where a cut at the first " - " would leave "A".
      name = Before(t, " - REAPER");
      if (name.isEmpty()) name = Before(t, " - ");
      name = CutAtBracket(name);
      break;
    case HostTitleRule::Cubase:
    case HostTitleRule::StudioOne: name = After(t, " - "); break;
    case HostTitleRule::FlStudio: name = Before(t, " - FL Studio"); break;
    case HostTitleRule::Unlisted: return {};
  }
  // The inner trim must come before the extension test: in "Song.cpr*" the star would hide the
  // ending. The outer one removes spaces left in front of the extension.
  return TrimTitle(StripProjectExtension(TrimTitle(name)));
}

juce::String detectProjectName(HostWindowTitle& source, HostTitleRule rule)
{
  // Returns before the source is asked, so an unlisted host costs no window search.
  if (rule == HostTitleRule::Unlisted) return {};
  return projectNameFromTitle(source.findHostMainWindowTitle(), rule);
}

juce::String detectProjectName()
{
  const std::unique_ptr<HostWindowTitle> source = makeX11HostWindowTitle();
  return detectProjectName(*source, hostTitleRuleOfThisHost());
}

}  // namespace kelvara
