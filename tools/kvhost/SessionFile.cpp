/*
 * Parses the text of a session into a SessionFile: the spec to render and the paths to write.
 * ParseSessionFile works in two passes. The first goes line by line, with session settings applied
 * at once and track lines going to the track or bus opened last. The second runs when the length
 * is known; it makes the test signals, turns track names into indices and fills the lists in file
 * order. Errors are HostErrors that start with the session's name and, where one line is to blame,
 * its number.
 */
#include "SessionFile.h"

#include <filesystem>
#include <optional>

#include "FileBytes.h"
#include "TestSignal.h"
#include "WavFile.h"
#include "kit/hosting/HostError.h"
#include "kit/hosting/TextUtil.h"
#include "platform/UserFolders.h"

namespace kvhost {
namespace {

namespace fs = std::filesystem;

// Words separated by blanks; "double quotes" keep blanks inside one word. A '#' that begins the line or stands
// before a blank starts a comment, so "#ff8800" stays a word.
std::vector<std::string> Words(const std::string& line)
{
  std::vector<std::string> words;
  std::string word;
  // "any" records that a word has begun, even an empty one, so "" counts as a word while a run of
  // blanks adds none.
  bool quoted = false, any = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    // In "colour #ff8800" the '#' follows a word and has no blank after it, so it is kept; in
    // "rate 48000 # note" it starts a comment. Inside quotes or in the middle of a word it is an
    // ordinary character.
    const bool comment = c == '#' && !any &&
                         (words.empty() || i + 1 == line.size() || line[i + 1] == ' ' || line[i + 1] == '\t');
    if (quoted) {
      if (c == '"')
        quoted = false;
      else
        word += c;
    } else if (c == '"') {
      quoted = any = true;
    } else if (comment) {
      // A carriage return counts as a blank, so files with Windows line ends parse the same.
      break;
    } else if (c == ' ' || c == '\t' || c == '\r') {
      if (any) words.push_back(word);
      word.clear();
      any = false;
    } else {
      word += c;
      any = true;
    }
  }
  if (quoted) throw HostError("a quote is not closed");
  if (any) words.push_back(word);
  return words;
}

// A track or the bus as read so far. The signal and the source name wait here because they need
// the session's length and the list of tracks; the line number is kept for errors found after the
// line loop.
struct PendingTrack {
  TrackSpec spec;
  std::optional<SignalSpec> signal;
  std::string from;
  std::string out;
  int line = 0;
};

}  // namespace

SessionFile ParseSessionFile(const std::string& text, const std::string& folder, const std::string& name)
{
  SessionFile file;
  SessionSpec& spec = file.spec;
  std::vector<PendingTrack> tracks;
  std::optional<PendingTrack> bus;
  // The track or bus that the following lines describe; null until the first one opens, which is
  // how session settings are told from track lines.
  PendingTrack* current = nullptr;
  std::optional<int64_t> frames;
  std::optional<double> seconds;
  // "~/" is the home folder, as in the shell; other relative paths are taken from the file's folder.
  const auto resolve = [&](const std::string& path) {
    // Dropping the '~' leaves "/x" of "~/x" to append to the home folder. A form such as "~name/x"
    // is treated as a relative path.
    if (path == "~" || path.rfind("~/", 0) == 0) return kv::platform::HomeFolder() + path.substr(1);
    return fs::path(path).is_absolute() ? path : (fs::path(folder) / path).string();
  };

  int lineNumber = 0;
  size_t start = 0;
  // The "<=" lets a last line without a newline through, and an empty text counts as one blank
  // line. At the end, start becomes size + 1 and the loop stops.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    // Advanced before parsing, because blank lines and the session's own state leave the iteration
    // early with continue.
    start = end + 1;
    ++lineNumber;
    try {
      const std::vector<std::string> w = Words(line);
      if (w.empty()) continue;
      const std::string& key = w[0];
      const auto need = [&](size_t count, const char* form) {
        // The key itself is w[0], so a line with two values has three words.
        if (w.size() != count + 1) throw HostError("'" + key + "' takes " + form);
      };
      const auto number = [&](size_t i) {
        double v = 0.0;
        if (!ParseNumber(w[i], v)) throw HostError("bad number '" + w[i] + "'");
        return v;
      };
      const auto integer = [&](size_t i) {
        long long v = 0;
        if (!ParseInteger(w[i], v) || v < 0) throw HostError("bad frame or count '" + w[i] + "'");
        return int64_t(v);
      };
      if (key == "track" || key == "bus") {
        need(2, "a name and a plug-in file");
        PendingTrack t;
        t.spec.name = w[1];
        t.spec.plugin = resolve(w[2]);
        t.line = lineNumber;
        if (key == "bus") {
          if (bus) throw HostError("a session has one bus");
          bus = t;
          current = &*bus;
        } else {
          tracks.push_back(t);
          // push_back may move the earlier elements, so the pointer is taken anew for each track.
          // The bus lives outside the vector and is not affected.
          current = &tracks.back();
        }
      } else if (key == "colour" || key == "id" || key == "in" || key == "signal" || key == "from" || key == "set" ||
                 key == "set-norm" || key == "state" || key == "out") {
        // "state" is the one key of this group that also works before the first track, where it
        // sets the state of the whole session.
        if (!current) {
          if (key == "state") {
            need(1, "a file");
            spec.state = ReadFileBytes(resolve(w[1]));
            continue;
          }
          throw HostError("'" + key + "' belongs to a track or the bus");
        }
        need(1, "one value");
        const std::string& v = w[1];
        const bool isBus = bus && current == &*bus;
        if (isBus && (key == "in" || key == "signal" || key == "from"))
          throw HostError("the bus takes the sum of the tracks as its input");
        if (key == "colour") {
          std::string hex = v[0] == '#' ? v.substr(1) : v;
          long long rgb = 0;
          // Checked before the conversion, since stoll would accept a sign or stop at the first
          // character that is not a hex digit.
          if (hex.size() != 6 || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
            throw HostError("a colour is six hex digits, as in #ff8800");
          rgb = std::stoll(hex, nullptr, 16);
          current->spec.colour = uint32_t(rgb);
        } else if (key == "id") {
          current->spec.id = v;
        } else if (key == "in") {
          current->spec.input = ReadWav(resolve(v));
        } else if (key == "signal") {
          current->signal = ParseSignalSpec(v);
        } else if (key == "from") {
          current->from = v;
        } else if (key == "state") {
          current->spec.state = ReadFileBytes(resolve(v));
        } else if (key == "out") {
          current->out = resolve(v);
        } else {
          // The last '=' splits the name from the value, so a parameter name may contain one:
          // "a=b=0.5" sets "a=b" to 0.5. An empty name is refused.
          const size_t eq = v.rfind('=');
          if (eq == std::string::npos || eq == 0) throw HostError("'" + key + "' takes NAME=VALUE[@FRAME]");
          SessionChange c;
          c.param = v.substr(0, eq);
          c.normalized = key == "set-norm";
          std::string value = v.substr(eq + 1);
          // "Gain=-6@24000" gives the value -6 at frame 24000. The '@' is looked for after the '='
          // only, so a name may contain one.
          if (const size_t at = value.find('@'); at != std::string::npos) {
            long long frame = 0;
            if (!ParseInteger(value.substr(at + 1), frame) || frame < 0) throw HostError("bad frame in '" + v + "'");
            c.frame = frame;
            // The frame part must go before the value is parsed as a number.
            value.erase(at);
          }
          if (!ParseNumber(value, c.value)) throw HostError("bad number in '" + v + "'");
          current->spec.changes.push_back(c);
        }
      } else if (current) {
        // Once a track or the bus is open, nothing returns to the session's settings, so a "rate"
        // line here is an error too.
        throw HostError("unknown line '" + key + "' in a track (session settings come before the first track)");
      } else if (key == "rate") {
        need(1, "a sample rate");
        spec.sampleRate = number(1);
      } else if (key == "block") {
        need(1, "a block size");
        // Limited while still 64 bits wide, so that a huge number cannot overflow the int.
        spec.blockSize = int(std::min<int64_t>(integer(1), 1 << 30));
      } else if (key == "seconds") {
        need(1, "a length");
        seconds = number(1);
        // Written as a negated range so that a NaN, for which both comparisons are false, is
        // refused as well.
        if (!(*seconds > 0.0 && *seconds <= 3600.0)) throw HostError("a session lasts 0..3600 seconds");
      } else if (key == "frames") {
        need(1, "a length");
        frames = integer(1);
      } else if (key == "double") {
        need(0, "no value");
        spec.doublePrecision = true;
      } else if (key == "realtime") {
        need(0, "no value");
        spec.realTime = true;
      } else if (key == "stopped") {
        need(0, "no value");
        spec.playing = false;
      } else if (key == "tempo") {
        need(1, "beats per minute");
        spec.tempo = number(1);
      } else if (key == "position") {
        need(1, "a timeline position in samples");
        spec.position = integer(1);
      } else if (key == "metre") {
        need(2, "a numerator and a denominator");
        spec.numerator = int(std::min<int64_t>(integer(1), 64));
        spec.denominator = int(std::min<int64_t>(integer(2), 64));
      } else if (key == "stop" || key == "start") {
        need(1, "a frame");
        // Events are stored in the order of the lines, not sorted by frame; the last field, the
        // timeline position, matters for jumps and is 0 here.
        spec.transport.push_back({key == "stop" ? TransportEvent::Stop : TransportEvent::Start, integer(1), 0});
      } else if (key == "jump") {
        need(2, "a frame and a timeline position");
        spec.transport.push_back({TransportEvent::Jump, integer(1), integer(2)});
      } else if (key == "save-state") {
        need(1, "a file");
        file.saveStatePath = resolve(w[1]);
      } else {
        throw HostError("unknown line '" + key + "'");
      }
    } catch (const std::exception& e) {
      // Adds the place to errors from the parsing helpers and file readers alike, as in
      // "song.txt:7: bad number 'x'".
      throw HostError(name + ":" + std::to_string(lineNumber) + ": " + e.what());
    }
  }
  if (tracks.empty()) throw HostError(name + ": no track");

  // The length: given, else the longest input file, else one second.
  int64_t longest = 0;
  // Only input files count; test signals do not exist yet and are made to fit the length chosen
  // here.
  for (const PendingTrack& t : tracks) longest = std::max(longest, t.spec.input.NumFrames());
  // "frames" wins over "seconds" whichever comes first. Adding 0.5 rounds to the nearest frame:
  // 0.33333 s at 48000 Hz is 15999.84 frames and becomes 16000.
  spec.frames = frames ? *frames : seconds ? int64_t(*seconds * spec.sampleRate + 0.5) : longest > 0 ? longest
                                                                                                     : int64_t(spec.sampleRate);
  for (size_t i = 0; i < tracks.size(); ++i) {
    PendingTrack& t = tracks[i];
    const std::string where = name + ":" + std::to_string(t.line) + ": ";
    // A track without an input file has no frames and passes.
    if (t.spec.input.NumFrames() > 0 && t.spec.input.sampleRate != spec.sampleRate)
      throw HostError(where + "the input's sample rate differs from the session's (kvhost does not resample)");
    if (t.signal) {
      if (spec.frames > (int64_t(1) << 31)) throw HostError(where + "the session is too long for a test signal");
      // One channel, as long as the session. A track with both "in" and "signal" ends up with the
      // signal.
      t.spec.input = MakeSignal(*t.signal, 1, spec.frames, spec.sampleRate);
    }
    if (!t.from.empty()) {
      // Looking only at earlier tracks rules out a track feeding itself and loops of tracks. There
      // is no break, so of several earlier tracks with the same name the last one is used.
      for (size_t j = 0; j < i; ++j)
        if (tracks[j].spec.name == t.from) t.spec.source = int(j);
      if (t.spec.source < 0) throw HostError(where + "no earlier track named \"" + t.from + "\"");
    }
    spec.tracks.push_back(t.spec);
    // Kept in step with spec.tracks, with an empty path for a track that has no "out" line.
    file.outputs.push_back(t.out);
  }
  if (bus) {
    spec.bus = bus->spec;
    // The bus comes after the tracks: with two tracks its path is outputs[2].
    file.outputs.push_back(bus->out);
  }
  return file;
}

SessionFile ReadSessionFile(const std::string& path)
{
  const std::vector<uint8_t> bytes = ReadFileBytes(path);
  // Relative paths in the session start from its own folder, or from "." when the path is a bare
  // file name. The full path serves as the name in error messages.
  const std::string folder = fs::path(path).parent_path().string();
  return ParseSessionFile(std::string(bytes.begin(), bytes.end()), folder.empty() ? "." : folder, path);
}

}  // namespace kvhost
