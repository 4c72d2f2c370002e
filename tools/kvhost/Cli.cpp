/*
 * Turns a command line into one run of the plug-in host. RunCli parses the words behind the
 * command into Options and hands them to that command's function. The commands that work on a
 * plug-in build on shared steps: Open loads it, SetupFrom chooses rate and block size,
 * RestoreStateFile puts a state in, ParseSets turns the --set texts into changes, and PrintRecord
 * reports what the plug-in told the host. Process and Compare render through RenderFromOptions.
 * Failures travel as exceptions up to RunCli, which turns them into a message and an exit code.
 */
#include "Cli.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <optional>
#include <ostream>
#include <sstream>

#include "FileBytes.h"
#include "KitChunk.h"
#include "StateFile.h"
#include "kit/hosting/HostError.h"
#include "kvhost/PluginLoader.h"
#include "TestSignal.h"
#include "kit/hosting/TextUtil.h"
#include "SessionFile.h"
#include "kit/hosting/EditorWindow.h"
#include "WavFile.h"

namespace kvhost {
namespace {

// Plain text that the parser does not read: a new option or command has to be added here as well
// as in ParseOptions or RunCli.
const char kUsage[] = R"(usage:
  kvhost list PLUGIN...
  kvhost params PLUGIN [options]
  kvhost latency PLUGIN [options]
  kvhost process PLUGIN -o OUT.wav [--in IN.wav | --signal SPEC] [options]
  kvhost compare PLUGIN PLUGIN [--in IN.wav | --signal SPEC] [options]
  kvhost state save PLUGIN FILE [options]
  kvhost state restore PLUGIN FILE [options]
  kvhost session FILE [-o FOLDER] [--verbose]
  kvhost editor PLUGIN [--script FILE] [--shot OUT.png] [options]
  kvhost demo FOLDER...
options:
  --id ID                 which plug-in of a file that holds several
  --set NAME=VALUE[@FRAME]       plain value (NAME: parameter name or index; outside the range: its end)
  --set-norm NAME=VALUE[@FRAME]  normalised value 0..1
  --signal SPEC           sine[:HZ[:DBFS]] | impulse[:DBFS] | noise[:DBFS] | silence (default sine:1000:-18)
  --seconds S             length of a generated signal (default 1)
  --channels N            channels of a generated signal (default: the plug-in's inputs)
  --rate HZ               sample rate (default 48000, or the input file's)
  --block N               block size (default 512)
  --double                64-bit processing
  --state FILE            restore this state first (kvhost's state file or the product's bare chunk)
  --save-state FILE       save the state after processing
  --track NAME            track name told to the plug-in
  --host-name NAME        the host's name told to the plug-in (default kvhost)
  --script FILE           editor: pointer and key actions to deliver (press, release, click, move, drag, wheel, key)
  --shot OUT.png          editor: a picture of the window after the actions
  --verbose               print what the plug-in told the host
)";

// Tells a wrong command line from a failed run: RunCli answers it with exit code 2 and a pointer
// to the help, other errors with 1.
class UsageError : public HostError {
public:
  using HostError::HostError;
};

// The optional members keep "not given" apart from a given value, so that the default can depend
// on something known only later, such as the input file's rate or the plug-in's input count.
struct Options {
  std::vector<std::string> positional;
  std::string id, inPath, outPath, statePath, saveStatePath, track, hostName, script, shot;
  std::optional<std::string> signal;
  // Kept as text because a parameter name can be resolved only once the plug-in is loaded. The
  // order of the command line is kept.
  std::vector<std::pair<std::string, bool>> sets;  // text, normalised
  double seconds = 1.0;
  std::optional<int> channels, block;
  std::optional<double> rate;
  bool wide = false, verbose = false;
};

double NumberArg(const std::string& option, const std::string& text)
{
  // The whole option fails on text that is not a number; there is no fallback to a default.
  double v = 0.0;
  if (!ParseNumber(text, v)) throw UsageError("bad number '" + text + "' for " + option);
  return v;
}

// Options and positional words may be mixed in any order. A repeated option replaces its earlier
// value, except --set and --set-norm, which add up.
Options ParseOptions(const std::vector<std::string>& args, size_t first)
{
  Options o;
  for (size_t i = first; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Whatever does not begin with two dashes is positional, and so is a bare "--". The one short
    // option is -o, so a word like "-x" ends up among the positional words too.
    if (a.size() < 2 || a.compare(0, 2, "--") != 0 || a == "--") {
      if (a == "-o") {
        if (i + 1 >= args.size()) throw UsageError("-o needs a value");
        o.outPath = args[++i];
      } else {
        o.positional.push_back(a);
      }
      continue;
    }
    // The two flags without a value must be handled before the next word is taken as one.
    if (a == "--double") {
      o.wide = true;
      continue;
    }
    if (a == "--verbose") {
      o.verbose = true;
      continue;
    }
    if (i + 1 >= args.size()) throw UsageError(a + " needs a value");
    // The next word is the value whatever it looks like, which lets "--set-norm" or a number begin
    // with a minus: "--id --double" sets the id to "--double".
    const std::string& v = args[++i];
    if (a == "--id") o.id = v;
    else if (a == "--in") o.inPath = v;
    else if (a == "--out") o.outPath = v;
    else if (a == "--state") o.statePath = v;
    else if (a == "--save-state") o.saveStatePath = v;
    else if (a == "--track") o.track = v;
    else if (a == "--host-name") o.hostName = v;
    else if (a == "--script") o.script = v;
    else if (a == "--shot") o.shot = v;
    else if (a == "--signal") o.signal = v;
    else if (a == "--set") o.sets.emplace_back(v, false);
    else if (a == "--set-norm") o.sets.emplace_back(v, true);
    else if (a == "--seconds") o.seconds = NumberArg(a, v);
    else if (a == "--rate") o.rate = NumberArg(a, v);
    else if (a == "--channels") o.channels = int(NumberArg(a, v));
    else if (a == "--block") o.block = int(NumberArg(a, v));
    else throw UsageError("unknown option " + a);
  }
  return o;
}

std::string Number(double v)
{
  std::ostringstream s;
  s << v;
  return s.str();
}

// The changes of --set and --set-norm. A plain value outside the parameter's range is set to the nearest end, and
// said so on err.
std::vector<ParamChange> ParseSets(ThrowingPlugin& plugin, const Options& o, std::ostream& err)
{
  std::vector<ParamChange> changes;
  std::vector<ParamInfo> params;
  // Asked for only when there is something to set; the ranges are needed for the clamping below.
  if (!o.sets.empty()) params = plugin.Params();
  for (const auto& [text, normalized] : o.sets) {
    // The last "=" splits, so a parameter name may hold one itself: "A=B=0.5" sets "A=B" to 0.5.
    // An "=" in first place leaves no name and is refused.
    const size_t eq = text.rfind('=');
    if (eq == std::string::npos || eq == 0) throw UsageError("--set needs NAME=VALUE, not '" + text + "'");
    ParamChange c;
    c.normalized = normalized;
    c.index = plugin.FindParam(text.substr(0, eq));
    std::string value = text.substr(eq + 1);
    // "Gain=-6@4800" has the value text "-6@4800" here: the frame becomes 4800 and the text is cut
    // to "-6" before it is read as a number. Without an "@" the change keeps its default frame.
    if (const size_t at = value.find('@'); at != std::string::npos) {
      long long frame = 0;
      if (!ParseInteger(value.substr(at + 1), frame) || frame < 0)
        throw UsageError("bad frame in '" + text + "' (a sample position from 0)");
      c.frame = frame;
      value.resize(at);
    }
    c.value = NumberArg("--set", value);
    // Normalised values pass through unclamped. The cast turns a negative index into a huge one,
    // so the size check covers both ends.
    if (!normalized && size_t(c.index) < params.size()) {
      const ParamInfo& p = params[size_t(c.index)];
      // std::clamp needs its lower bound first, and a range may run downwards. With minValue 10
      // and maxValue -10, a value of 20 is clamped between -10 and 10 and becomes 10.
      const double clamped = std::clamp(c.value, std::min(p.minValue, p.maxValue), std::max(p.minValue, p.maxValue));
      if (clamped != c.value)
        err << "kvhost: " << p.name << "=" << Number(c.value) << " lies outside " << Number(p.minValue) << " .. "
            << Number(p.maxValue) << ": set to " << Number(clamped) << "\n";
      c.value = clamped;
    }
    changes.push_back(c);
  }
  return changes;
}

std::string Quantity(uint32_t samples)
{
  // The largest 32-bit value stands for "without end" and must not be printed as a sample count.
  return samples == UINT32_MAX ? "infinite" : std::to_string(samples) + " samples";
}

// Loads the first positional word as the plug-in; command serves only the error text. The track
// name is told before the due timers run, and both happen before the caller activates the plug-in
// or restores a state.
std::unique_ptr<ThrowingPlugin> Open(const Options& o, const std::string& command)
{
  if (o.positional.empty()) throw UsageError(command + " needs a plug-in file");
  auto plugin = LoadPlugin(o.positional[0], o.id);
  if (!o.track.empty()) plugin->SetTrackName(o.track);
  plugin->RunDueTimers();
  return plugin;
}

// Restores a state file: kvhost's own layout, or a product's bare chunk as kvshot and the products' tests keep it,
// which goes into the frame of the plug-in's current state in its format.
void RestoreStateFile(ThrowingPlugin& plugin, const std::string& path, const std::vector<uint8_t>& bytes)
{
  // A file in kvhost's own layout goes in whole, and an error from loading it reaches the user as
  // it is.
  if (IsStateFile(bytes)) {
    plugin.LoadState(bytes);
    return;
  }
  const std::vector<uint8_t> current = plugin.SaveState();
  const std::string refused = path + ": not a kvhost state file, nor a state " + plugin.Info().name + " takes";
  // Without a chunk in the plug-in's own state there is no frame to put the bare bytes into.
  if (!HasKitChunk(current)) throw HostError(refused);
  // A bare chunk has nothing that marks it beforehand, so the plug-in's refusal is the test. Its
  // error is replaced by one that names the file.
  try {
    plugin.LoadState(WithKitChunk(current, bytes));
  } catch (const HostError&) {
    throw HostError(refused);
  }
}

ProcessSetup SetupFrom(const Options& o, double fileRate)
{
  ProcessSetup setup;
  // --rate wins, then the file's rate, then 48000. Callers without an input file pass 0.0, which
  // counts as no rate: a 44100 Hz file without --rate gives 44100.
  setup.sampleRate = o.rate.value_or(fileRate > 0.0 ? fileRate : 48000.0);
  setup.maxBlockSize = o.block.value_or(512);
  setup.doublePrecision = o.wide;
  return setup;
}

void PrintRecord(const ThrowingPlugin& plugin, const Options& o, std::ostream& err)
{
  if (!o.verbose) return;
  const HostRecord r = plugin.Record();
  for (const std::string& m : r.messages) err << "kvhost: note: " << m << "\n";
  // std::hex stays set on the stream, so it is set back to decimal before the counts that follow.
  if (r.restartFlags) err << "kvhost: note: restartComponent flags 0x" << std::hex << r.restartFlags << std::dec << "\n";
  if (r.latencyChanges) err << "kvhost: note: latency changed " << r.latencyChanges << " time(s)\n";
  if (r.dirtyMarks) err << "kvhost: note: state marked as changed " << r.dirtyMarks << " time(s)\n";
  if (!r.edits.empty()) err << "kvhost: note: " << r.edits.size() << " edit call(s) from the plug-in\n";
}

void PrintParams(ThrowingPlugin& plugin, std::ostream& out)
{
  out << "index  id          name                      value         display               steps  range\n";
  for (const ParamInfo& p : plugin.Params()) {
    // A width applies to the next item only, so display and unit are joined into one string to
    // share a column. A longer text is not cut; it pushes the rest of its row to the right.
    out << std::left << std::setw(7) << p.index << std::setw(12) << p.id << std::setw(26) << p.name << std::setw(14)
        << p.value << std::setw(22) << (p.display + (p.unit.empty() ? "" : " " + p.unit)) << std::setw(7)
        << p.stepCount << p.minValue << " .. " << p.maxValue << " (default " << p.defaultValue << ")\n";
  }
}

int List(const Options& o, std::ostream& out)
{
  if (o.positional.empty()) throw UsageError("list needs a plug-in file");
  for (const std::string& path : o.positional) {
    for (const PluginInfo& info : ListPlugins(path)) {
      // Each entry is loaded by its id, since one file can hold several plug-ins, and the channel
      // and parameter counts are asked of the loaded instance.
      auto plugin = LoadPlugin(path, info.id);
      out << "name     " << info.name << "\nvendor   " << info.vendor << "\nversion  " << info.version
          << "\nid       " << info.id << "\nformat   " << FormatName(info.format) << "\npath     " << info.path
          << "\nchannels " << plugin->NumInputChannels() << " in, " << plugin->NumOutputChannels() << " out"
          << "\nparams   " << plugin->Params().size() << " (kvhost params lists them)\n\n";
    }
  }
  return 0;
}

int Params(const Options& o, std::ostream& out, std::ostream& err)
{
  auto plugin = Open(o, "params");
  if (!o.statePath.empty()) RestoreStateFile(*plugin, o.statePath, ReadFileBytes(o.statePath));
  // The changes come after the state, so a --set overrides the restored value. The table is
  // printed last and shows the result of both.
  plugin->ApplyChanges(ParseSets(*plugin, o, err));
  PrintParams(*plugin, out);
  PrintRecord(*plugin, o, err);
  return 0;
}

int Latency(const Options& o, std::ostream& out, std::ostream& err)
{
  auto plugin = Open(o, "latency");
  // Activated first, so that latency and tail are asked of a plug-in that knows its rate and block
  // size. State and changes follow because either may alter the answer.
  plugin->Activate(SetupFrom(o, 0.0));
  if (!o.statePath.empty()) RestoreStateFile(*plugin, o.statePath, ReadFileBytes(o.statePath));
  plugin->ApplyChanges(ParseSets(*plugin, o, err));
  out << "latency  " << Quantity(uint32_t(plugin->Latency())) << "\ntail     " << Quantity(plugin->Tail()) << "\n";
  PrintRecord(*plugin, o, err);
  return 0;
}

// A plug-in instance that has rendered the input the options describe.
struct Rendered {
  // Kept alive beside its output because the callers still ask it for latency, state and record
  // after the render.
  std::unique_ptr<ThrowingPlugin> plugin;
  AudioBuffer output;
};

Rendered RenderFromOptions(const Options& o, const std::string& pluginPath, const std::string& command,
                           std::ostream& err)
{
  if (!o.inPath.empty() && o.signal) throw UsageError("use either --in or --signal");
  // Read the input before loading, so a bad file fails fast.
  std::optional<AudioBuffer> file;
  if (!o.inPath.empty()) file = ReadWav(o.inPath);
  // Parsed even when a file is given, where the default "sine" goes unused. Doing it here makes a
  // bad --signal fail before the plug-in is loaded.
  const SignalSpec spec = ParseSignalSpec(o.signal.value_or("sine"));
  // Half a hertz of tolerance lets a rounded rate match. A 44100 Hz file with --rate 48000 is
  // refused.
  if (file && o.rate && std::abs(*o.rate - file->sampleRate) > 0.5)
    throw UsageError(o.inPath + " is at " + std::to_string(int(file->sampleRate)) + " Hz; kvhost does not resample");

  // Open takes the first positional word, so each render gets a copy that names just its own
  // plug-in. Otherwise Compare would load the first one twice.
  Options one = o;
  one.positional = {pluginPath};
  auto plugin = Open(one, command);
  const ProcessSetup setup = SetupFrom(o, file ? file->sampleRate : 0.0);
  plugin->Activate(setup);
  if (!o.statePath.empty()) RestoreStateFile(*plugin, o.statePath, ReadFileBytes(o.statePath));

  AudioBuffer input;
  if (file) {
    input = std::move(*file);
  } else {
    // Written as a negated range, so that a NaN, for which both comparisons are false, is refused
    // as well.
    if (!(o.seconds > 0.0 && o.seconds <= 3600.0)) throw UsageError("--seconds must lie in 0..3600");
    // A plug-in without inputs still gets one channel, since the input also sets how long the
    // render runs.
    const int channels = o.channels.value_or(std::max(plugin->NumInputChannels(), 1));
    if (channels < 1 || channels > 64) throw UsageError("--channels must lie in 1..64");
    // The length is rounded to whole frames and is at least one: 0.5 s at 44100 Hz gives 22050,
    // while 0.00001 s at 48000 Hz rounds to 0 and becomes 1.
    input = MakeSignal(spec, channels, std::max<int64_t>(1, std::llround(o.seconds * setup.sampleRate)), setup.sampleRate);
  }
  if (plugin->NumOutputChannels() < 1) throw HostError(plugin->Info().name + " has no audio output");
  // The changes go into the render together with the input, since each may carry the frame it
  // belongs to. They are parsed after the state is in.
  AudioBuffer output = plugin->Render(input, ParseSets(*plugin, o, err));
  return {std::move(plugin), std::move(output)};
}

int Process(const Options& o, std::ostream& out, std::ostream& err)
{
  if (o.outPath.empty()) throw UsageError("process needs -o OUT.wav");
  if (o.positional.empty()) throw UsageError("process needs a plug-in file");
  // Output paths are checked before the render, so a path that cannot be written fails before the
  // work is done.
  CheckWritableFile(o.outPath);
  if (!o.saveStatePath.empty()) CheckWritableFile(o.saveStatePath);
  const Rendered r = RenderFromOptions(o, o.positional[0], "process", err);
  WriteWavFloat(o.outPath, r.output);
  // Saved after the render, so the state includes what the changes did during it.
  if (!o.saveStatePath.empty()) WriteFileBytes(o.saveStatePath, r.plugin->SaveState());
  out << "wrote " << o.outPath << ": " << r.output.NumFrames() << " frames, " << r.output.NumChannels()
      << " channels, " << std::fixed << std::setprecision(2) << RmsDbfs(r.output) << " dBFS RMS, latency "
      << r.plugin->Latency() << " samples\n";
  PrintRecord(*r.plugin, o, err);
  return 0;
}

// Renders the same input with the same settings through two plug-ins (typically one product in both formats).
int Compare(const Options& o, std::ostream& out, std::ostream& err)
{
  if (o.positional.size() != 2) throw UsageError("compare needs two plug-in files");
  // Each plug-in gets its own instance and its own input built from the same options, so nothing
  // carries over from the first render to the second.
  const Rendered a = RenderFromOptions(o, o.positional[0], "compare", err);
  const Rendered b = RenderFromOptions(o, o.positional[1], "compare", err);
  // Printed before the comparison, because a difference leaves this function by an exception.
  PrintRecord(*a.plugin, o, err);
  PrintRecord(*b.plugin, o, err);
  if (a.output.NumChannels() != b.output.NumChannels())
    throw HostError("outputs differ: " + std::to_string(a.output.NumChannels()) + " against " +
                    std::to_string(b.output.NumChannels()) + " channels");
  const BufferDifference diff = LargestDifference(a.output, b.output);
  const int latencyA = a.plugin->Latency(), latencyB = b.plugin->Latency();
  // There is no tolerance: one differing sample or a different latency makes the two unequal.
  if (diff.largest == 0.0 && latencyA == latencyB) {
    out << "identical: " << a.output.NumFrames() << " frames, " << a.output.NumChannels() << " channels, latency "
        << latencyA << " samples\n";
    return 0;
  }
  std::ostringstream why;
  why << "outputs differ: ";
  // Only a difference above zero has a logarithm to show. 0.001 gives 20 * log10(0.001) = -60.00
  // dBFS. When only the latencies differ, this part is left out.
  if (diff.largest > 0.0)
    why << "largest difference " << std::fixed << std::setprecision(2) << 20.0 * std::log10(diff.largest)
        << " dBFS at frame " << diff.frame << " of channel " << diff.channel;
  if (latencyA != latencyB) why << (diff.largest > 0.0 ? "; " : "") << "latency " << latencyA << " against " << latencyB;
  // Thrown, not returned, so a difference ends with exit code 1 and a script can tell it from
  // "identical".
  throw HostError(why.str());
}

int State(const Options& o, std::ostream& out, std::ostream& err)
{
  if (o.positional.size() != 3) throw UsageError("state needs save|restore PLUGIN FILE");
  // The positional words are action, plug-in and file. Open expects the plug-in in first place, so
  // action and file are copied out before the list is cut down to the plug-in.
  Options rest = o;
  const std::string action = rest.positional[0];
  const std::string file = rest.positional[2];
  rest.positional = {rest.positional[1]};
  if (action == "save") {
    // Checked before the plug-in is loaded, so a bad target fails early.
    CheckWritableFile(file);
    auto plugin = Open(rest, "state save");
    plugin->ApplyChanges(ParseSets(*plugin, rest, err));
    WriteFileBytes(file, plugin->SaveState());
    out << "saved the state of " << plugin->Info().name << " to " << file << "\n";
    PrintRecord(*plugin, rest, err);
    return 0;
  }
  if (action == "restore") {
    // The file is read before the plug-in is loaded, for the same reason.
    const std::vector<uint8_t> bytes = ReadFileBytes(file);
    auto plugin = Open(rest, "state restore");
    RestoreStateFile(*plugin, file, bytes);
    PrintParams(*plugin, out);
    PrintRecord(*plugin, rest, err);
    return 0;
  }
  throw UsageError("state needs save or restore, not '" + action + "'");
}

// Plays a session file: one line per instance, outputs and the session state written as the file asks.
int RunSessionFile(const Options& o, std::ostream& out, std::ostream& err)
{
  if (o.positional.size() != 1) throw UsageError("session needs one session file");
  SessionFile file = ReadSessionFile(o.positional[0]);
  if (!o.outPath.empty()) {
    CheckWritableFolder(o.outPath);
    // -o FOLDER: every instance without an `out` line writes "<name>.wav" there.
    std::vector<std::string> names;
    // The names must line up with file.outputs, which is indexed by the same i: the tracks in
    // order, then the bus if there is one.
    for (const TrackSpec& t : file.spec.tracks) names.push_back(t.name);
    if (file.spec.bus) names.push_back(file.spec.bus->name);
    for (size_t i = 0; i < names.size(); ++i) {
      // The name becomes a file name: "Lead/Dry" gives "Lead_Dry.wav". An empty name or one with a
      // leading dot gets an underscore in front, so ".x" gives "_.x.wav" and no hidden file
      // appears.
      std::string safe = names[i];
      // The cast to unsigned keeps bytes from 0x80 up, as in UTF-8 names, from comparing as
      // negative and being replaced.
      for (char& c : safe)
        if (c == '/' || c == '\\' || (unsigned char)(c) < 0x20) c = '_';
      if (file.outputs[i].empty()) file.outputs[i] = o.outPath + "/" + (safe.empty() || safe[0] == '.' ? "_" + safe : safe) + ".wav";
    }
  }
  // Every target is checked before the session runs, including those just filled in from the
  // folder.
  for (const std::string& path : file.outputs)
    if (!path.empty()) CheckWritableFile(path);
  if (!file.saveStatePath.empty()) CheckWritableFile(file.saveStatePath);
  const SessionResult result = RunSession(file.spec);
  // An error of the session as a whole ends here. Errors of single instances stay in their results
  // and are listed in the table.
  if (!result.error.empty()) throw HostError(result.error);
  std::vector<const TrackResult*> all;
  for (const TrackResult& t : result.tracks) all.push_back(&t);
  // The bus goes last, as in the names above, so that index i finds the same instance in all and
  // in file.outputs.
  if (result.bus) all.push_back(&*result.bus);
  out << std::left << std::setw(24) << "track" << std::setw(10) << "latency" << std::setw(12) << "rms dBFS" << "result\n";
  for (size_t i = 0; i < all.size(); ++i) {
    const TrackResult& t = *all[i];
    std::ostringstream rms;
    rms << std::fixed << std::setprecision(2) << RmsDbfs(t.output);
    std::string status = t.ok() ? "ok" : "failed: " + t.error;
    // A failed instance writes no file; its row shows the error instead.
    if (t.ok() && !file.outputs[i].empty()) {
      WriteWavFloat(file.outputs[i], t.output);
      status += ", " + file.outputs[i];
    }
    out << std::left << std::setw(24) << t.name << std::setw(10) << t.latency << std::setw(12) << rms.str() << status
        << "\n";
    // Without --verbose a failed instance shows only its messages that begin with "host rule
    // broken"; rfind with position 0 tests just the beginning.
    if (o.verbose || !t.ok())
      for (const std::string& m : t.record.messages)
        if (o.verbose || m.rfind("host rule broken", 0) == 0) err << t.name << ": " << m << "\n";
  }
  if (!file.saveStatePath.empty()) WriteFileBytes(file.saveStatePath, result.state);
  // Single failures still leave the full table, the good outputs and the saved state behind, but
  // the exit code becomes 1.
  if (!result.ok()) {
    err << "kvhost: " << std::count_if(all.begin(), all.end(), [](const TrackResult* t) { return !t->ok(); })
        << " of " << all.size() << " instances failed\n";
    return 1;
  }
  return 0;
}

// Opens the editor in a window, delivers the script's actions, takes the picture and lists what the editor changed.
int Editor(const Options& o, std::ostream& out, std::ostream& err)
{
  if (o.positional.size() != 1) throw UsageError("editor needs one plug-in");
  // The script is read and parsed before the plug-in is loaded, so a mistake in it shows before
  // any window opens.
  std::vector<EditorInput> actions;
  if (!o.script.empty()) {
    const std::vector<uint8_t> bytes = ReadFileBytes(o.script);
    std::string error;
    actions = ParseEditorScript(std::string(bytes.begin(), bytes.end()), error);
    if (!error.empty()) throw HostError(o.script + ": " + error);
  }
  if (!o.shot.empty()) CheckWritableFile(o.shot);
  // Set up as a host has it when its user opens the editor: active at the rate, the state and the values in.
  auto plugin = Open(o, "editor");
  plugin->Activate(SetupFrom(o, 0.0));
  if (!o.statePath.empty()) RestoreStateFile(*plugin, o.statePath, ReadFileBytes(o.statePath));
  plugin->ApplyChanges(ParseSets(*plugin, o, err));
  // Taken after the state and the --set values are in, so the list at the end holds only what
  // changed from here on.
  const std::vector<ParamInfo> before = plugin->Params();
  std::string error;
  auto window = EditorWindow::Open(*plugin, error);
  if (!window) throw HostError(error);
  for (int i = 0; i < 3; ++i) window->Serve();  // the first frames
  if (std::string e = window->SendAll(actions); !e.empty()) throw HostError(o.script + ": " + e);
  // Served again so that the window can take in the actions before the picture is taken and the
  // values are read.
  for (int i = 0; i < 3; ++i) window->Serve();
  if (!o.shot.empty())
    if (std::string e = window->WritePng(o.shot); !e.empty()) throw HostError(e);
  out << plugin->Info().name << ": editor " << window->Width() << " x " << window->Height() << ", "
      << actions.size() << " action(s)\n";
  // The window was opened on the plug-in and is closed while that still lives. On an exception the
  // reverse order of destruction does the same.
  window.reset();
  const std::vector<ParamInfo> after = plugin->Params();
  // Bounded by both lists, in case the number of parameters changed while the editor was open. The
  // plain values are compared; the display texts are only printed.
  for (size_t i = 0; i < after.size() && i < before.size(); ++i)
    if (after[i].value != before[i].value)
      out << "changed " << after[i].name << ": " << before[i].display << " -> " << after[i].display << "\n";
  PrintRecord(*plugin, o, err);
  return 0;
}

}  // namespace

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
  // Asking for help is a success and prints to out. Giving no command at all is a usage error: the
  // same text goes to err, with code 2.
  if (args.empty() || args[0] == "help" || args[0] == "--help" || args[0] == "-h") {
    (args.empty() ? err : out) << kUsage;
    return args.empty() ? 2 : 0;
  }
  const std::string& command = args[0];
  // UsageError derives from the exceptions caught by the second handler, so its own handler has to
  // come first. The options are parsed before the command is looked up, so with both wrong, the
  // option is the one reported.
  try {
    const Options o = ParseOptions(args, 1);
    SetPosedHostName(o.hostName);  // before any plug-in is loaded; empty poses as kvhost
    if (command == "list") return List(o, out);
    if (command == "params") return Params(o, out, err);
    if (command == "latency") return Latency(o, out, err);
    if (command == "process") return Process(o, out, err);
    if (command == "compare") return Compare(o, out, err);
    if (command == "state") return State(o, out, err);
    if (command == "demo") return RunDemo(o.positional, out, err);
    if (command == "session") return RunSessionFile(o, out, err);
    if (command == "editor") return Editor(o, out, err);
    throw UsageError("unknown command '" + command + "'");
  } catch (const UsageError& e) {
    err << "kvhost: " << e.what() << " (kvhost help)\n";
    return 2;
  } catch (const std::exception& e) {
    err << "kvhost: " << e.what() << "\n";
    return 1;
  }
}

}  // namespace kvhost
