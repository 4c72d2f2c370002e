/*
 * Runs one product without a window and writes a PNG of its editor. ParseOptions checks the
 * command line; Run then parses the event scripts, creates the plug-in and any further instances,
 * and applies state, parameters and signal in that order, so each step works on what the one
 * before left. The editor opens only after the idle work has settled; Play then feeds it the
 * events one at a time, with idle ticks and a frame after each. Failures leave Run through Fail,
 * with exit code 2 for bad input and 1 for a product, drawing or output that failed.
 */
#include "KvShot.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

#include "EditorSize.h"
#include "EventScript.h"
#include "Usage.h"
#include "kvhost/HostError.h"
#include "kvhost/KitChunk.h"
#include "kvhost/StateFile.h"
#include "kvhost/TestSignal.h"
#include "kit/core/Plugin.h"
#include "kit/window/OffscreenEditor.h"
#include "platform/PngFile.h"
#include "platform/RegularFile.h"

namespace kvshot {

namespace ig = iplug::igraphics;

namespace {

// Limits each side given to --size, in editor units and before any scale.
constexpr int kMaxEditorSide = 8192;
constexpr size_t kMaxInputFileBytes = 64u << 20;
// Also the length of the output buffers, so no call to ProcessBuffers may pass more frames than
// this.
constexpr int kBlock = 512;
constexpr double kIdleSeconds = 1.0 / 30.0;  // a host's idle tick

// No host around the plug-in, as in the product's own program.
class ProgramBridge final : public iplug::IHostBridge {
public:
  void BeginEdit(int) override {}
  void PerformEdit(int, double) override {}
  void EndEdit(int) override {}
  void LatencyChanged() override {}
  bool IsAppWrapper() const override { return true; }
};

// A host of the given format that takes every edit, for products that show which format they run as.
class FormatBridge final : public iplug::IHostBridge {
public:
  explicit FormatBridge(std::string format) : mFormat(std::move(format)) {}
  void BeginEdit(int) override {}
  void PerformEdit(int, double) override {}
  void EndEdit(int) override {}
  void LatencyChanged() override {}
  const char* FormatName() const override { return mFormat.c_str(); }

private:
  std::string mFormat;
};

// Empty when read; else why not (only a regular file of at most kMaxInputFileBytes is read).
std::string ReadFile(const std::string& path, std::string& out)
{
  const kv::platform::ReadOutcome outcome = kv::platform::ReadRegularFile(path, out, kMaxInputFileBytes);
  return kv::platform::DescribeRefusal(outcome, kMaxInputFileBytes);
}

// Accepts only a finite number that fills the whole text. v is written even on failure, so callers
// must look at the result first.
bool ParseDouble(const std::string& s, double& v)
{
  char* end = nullptr;
  v = std::strtod(s.c_str(), &end);
  return !s.empty() && *end == '\0' && std::isfinite(v);
}

// Finds a parameter by index or by name.
int FindParam(const iplug::Plugin& plugin, const std::string& key)
{
  char* end = nullptr;
  const long idx = std::strtol(key.c_str(), &end, 10);
  // A text that is all digits is only ever an index: out of range it gives -1 and is not tried as
  // a name. "3 Band" is not all digits and goes on to the names.
  if (!key.empty() && *end == '\0') return idx >= 0 && idx < plugin.NParams() ? int(idx) : -1;
  for (int i = 0; i < plugin.NParams(); ++i)
    if (key == plugin.GetParam(i)->GetName()) return i;
  return -1;
}

void Tell(const std::string& message) { std::fprintf(stderr, "kvshot: %s\n", message.c_str()); }

int Fail(int code, const std::string& message)
{
  Tell(message);
  return code;
}

// Plays one event as the calls a window would make. Press and release come in pairs except for
// Down and Up, which a script must pair itself.
void Play(const ScriptEvent& e, ig::IGraphics& g, iplug::Plugin& plugin)
{
  using Kind = ScriptEvent::Kind;
  switch (e.kind) {
    case Kind::Move: g.OnMouseOver(e.x, e.y, e.mod); break;
    case Kind::Click:
      g.OnMouseDown(e.x, e.y, e.mod);
      g.OnMouseUp(e.x, e.y, e.mod);
      break;
    case Kind::DblClick:
      g.OnMouseDown(e.x, e.y, e.mod);
      g.OnMouseUp(e.x, e.y, e.mod);
      // The second press of a double click arrives as the double-click call in place of a mouse
      // down, and has its own release.
      g.OnMouseDblClick(e.x, e.y, e.mod);
      g.OnMouseUp(e.x, e.y, e.mod);
      break;
    case Kind::Down: g.OnMouseDown(e.x, e.y, e.mod); break;
    case Kind::Up: g.OnMouseUp(e.x, e.y, e.mod); break;
    case Kind::Drag: {
      constexpr int kSteps = 8;
      g.OnMouseDown(e.x, e.y, e.mod);
      float px = e.x, py = e.y;
      for (int i = 1; i <= kSteps; ++i) {
        // Each step is reckoned from the start point, so rounding does not add up. A drag from x =
        // 10 to 90 visits 20, 30 and so on to 90, with a delta of 10 each time.
        const float x = e.x + (e.x2 - e.x) * float(i) / kSteps, y = e.y + (e.y2 - e.y) * float(i) / kSteps;
        g.OnMouseDrag(x, y, x - px, y - py, e.mod);
        px = x;
        py = y;
      }
      // The release takes the script's own end point, not the last computed one.
      g.OnMouseUp(e.x2, e.y2, e.mod);
      break;
    }
    case Kind::Wheel: g.OnMouseWheel(e.x, e.y, e.mod, e.amount); break;
    case Kind::Key: {
      char text[2] = {0, 0};
      // Letter codes are upper case, so 65 gives "a", or "A" with shift. Keys that are neither
      // letter, digit nor space, such as escape, carry an empty text.
      if (std::isalnum(e.vk) || e.vk == ig::kVK_SPACE) text[0] = char(e.mod.S ? e.vk : std::tolower(e.vk));
      const ig::IKeyPress key(text, e.vk, e.mod.S, e.mod.C, e.mod.A);
      g.OnKeyDown(0.f, 0.f, key);
      g.OnKeyUp(0.f, 0.f, key);
      break;
    }
    case Kind::Type:
      for (size_t i = 0; i < e.text.size();) {
        // One UTF-8 character per key.
        size_t n = 1;
        while (i + n < e.text.size() && (static_cast<unsigned char>(e.text[i + n]) & 0xC0) == 0x80 && n < 4) ++n;
        const std::string ch = e.text.substr(i, n);
        const unsigned char c = static_cast<unsigned char>(ch[0]);
        // Only ASCII letters and digits get a key code: "a" gives 65 and "7" gives 55. Anything
        // else carries its text with code 0.
        const int vk = n == 1 && std::isalpha(c) ? std::toupper(c) : n == 1 && std::isdigit(c) ? c : 0;
        const ig::IKeyPress key(ch.c_str(), vk);
        g.OnKeyDown(0.f, 0.f, key);
        g.OnKeyUp(0.f, 0.f, key);
        i += n;
      }
      break;
    case Kind::Idle:
      for (int i = 0; i < int(e.amount); ++i) plugin.RunIdle();
      break;
  }
}

}  // namespace

// Reads the options in order into o and stops at the first bad one with its reason in error.
// Options that are given twice keep the last value, except the parameters and instances, which add
// up.
bool ParseOptions(const std::vector<std::string>& args, Options& o, std::string& error)
{
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next argument as the option's value and moves i past it, whatever it looks like: a
    // value that starts with a dash is still a value.
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) {
        error = a + " needs a value";
        return false;
      }
      out = args[++i];
      return true;
    };
    std::string v;
    if (a == "-h" || a == "--help") {
      // Returns at once, before the check for an output file, so help works without -o.
      o.help = true;
      return true;
    } else if (a == "-o" || a == "--out") {
      if (!value(o.out)) return false;
    } else if (a == "--rate") {
      if (!value(v)) return false;
      if (!ParseDouble(v, o.sampleRate) || o.sampleRate < 1000.0 || o.sampleRate > 1536000.0) {
        error = "--rate wants a sample rate in Hz, not '" + v + "'";
        return false;
      }
    } else if (a == "--size") {
      if (!value(v)) return false;
      char x = 0;
      std::istringstream in(v);
      std::string rest;
      // The last read must fail: "800x600" passes, while "800x600px" leaves "px" over and is
      // refused.
      if (!(in >> o.width >> x >> o.height) || x != 'x' || (in >> rest) || o.width < 1 || o.height < 1 ||
          o.width > kMaxEditorSide || o.height > kMaxEditorSide) {
        error = "--size wants WIDTHxHEIGHT in editor units, not '" + v + "'";
        return false;
      }
    } else if (a == "--scale") {
      if (!value(v)) return false;
      double s = 0.0;
      if (!ParseDouble(v, s) || s < 0.1 || s > 8.0) {
        error = "--scale wants a number from 0.1 to 8, not '" + v + "'";
        return false;
      }
      o.scale = float(s);
    } else if (a == "--param") {
      if (!value(v)) return false;
      // The first '=' splits, so a value may hold further ones, and an empty name is refused. An
      // empty value passes here and is left to the parameter to judge.
      const size_t eq = v.find('=');
      if (eq == std::string::npos || eq == 0) {
        error = "--param wants INDEX=VALUE or NAME=VALUE, not '" + v + "'";
        return false;
      }
      o.params.emplace_back(v.substr(0, eq), v.substr(eq + 1));
    } else if (a == "--params") {
      if (!value(v)) return false;
      std::string text;
      if (const std::string why = ReadFile(v, text); !why.empty()) {
        error = "cannot read the parameter list '" + v + "': " + why;
        return false;
      }
      std::istringstream in(text);
      int lineNo = 0;
      for (std::string line; std::getline(in, line);) {
        ++lineNo;
        // Drops the carriage return of a Windows line ending, which would otherwise become part of
        // the value.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        const size_t eq = line.find('=');
        if (eq == std::string::npos || eq == 0) {
          error = "parameter list '" + v + "' line " + std::to_string(lineNo) + ": expected NAME=VALUE";
          return false;
        }
        // Joins the same list as --param, so entries are applied in the order of the command line,
        // with a file's lines at the place of its option.
        o.params.emplace_back(line.substr(0, eq), line.substr(eq + 1));
      }
    } else if (a == "--program") {
      o.program = true;
    } else if (a == "--state") {
      if (!value(o.stateFile)) return false;
    } else if (a == "--signal") {
      if (!value(o.signal)) return false;
    } else if (a == "--seconds") {
      if (!value(v)) return false;
      if (!ParseDouble(v, o.seconds) || o.seconds <= 0.0 || o.seconds > 60.0) {
        error = "--seconds wants a length from above 0 to 60 seconds, not '" + v + "'";
        return false;
      }
    } else if (a == "--track") {
      if (!value(o.trackName)) return false;
    } else if (a == "--instance") {
      std::string v;
      if (!value(v)) return false;
      // "Drums=a.state" names an instance and its state file; "Drums" alone leaves the file empty,
      // and Run then loads none.
      const size_t eq = v.find('=');
      o.instances.emplace_back(v.substr(0, eq), eq == std::string::npos ? std::string() : v.substr(eq + 1));
    } else if (a == "--format") {
      if (!value(o.format)) return false;
      if (o.format != "VST3" && o.format != "CLAP") {
        error = "--format wants VST3 or CLAP, not '" + o.format + "'";
        return false;
      }
    } else if (a == "--script") {
      if (!value(o.script)) return false;
    } else if (a == "--script-file") {
      if (!value(o.scriptFile)) return false;
    } else {
      error = "unknown option '" + a + "'";
      return false;
    }
  }
  if (o.out.empty()) {
    error = "no output file (-o FILE.png)";
    return false;
  }
  // Checked after the loop, so the order of the two options does not matter. Run relies on it to
  // set at most one host bridge.
  if (o.program && !o.format.empty()) {
    error = "--program runs without a host, so it has no --format";
    return false;
  }
  return true;
}

int Run(int argc, char** argv, const Product& product)
{
  Options o;
  std::string error;
  if (!ParseOptions(std::vector<std::string>(argv + 1, argv + argc), o, error))
    return Fail(2, error + "\n" + kUsage);
  if (o.help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  const std::string formats = product.formats;
  // The blanks around both texts make this a match of whole words, so a format is not found inside
  // a longer name.
  if (!o.format.empty() && (" " + formats + " ").find(" " + o.format + " ") == std::string::npos)
    return Fail(1, std::string(product.name) + " has no " + o.format + " build (it is built as " +
                     (formats.empty() ? "none" : formats) + ")");

  std::vector<ScriptEvent> events, fileEvents;
  // Scripts are parsed before the product is created, so a typing error shows at once. Commands
  // from --script play first, then those of the file, in whatever order the options came.
  if (!ParseScript(o.script, ';', events, error)) return Fail(2, "--script " + error);
  if (!o.scriptFile.empty()) {
    std::string text;
    if (const std::string why = ReadFile(o.scriptFile, text); !why.empty())
      return Fail(2, "cannot read the script file '" + o.scriptFile + "': " + why);
    if (!ParseScript(text, '\n', fileEvents, error)) return Fail(2, "script file '" + o.scriptFile + "' " + error);
    events.insert(events.end(), fileEvents.begin(), fileEvents.end());
  }

  ProgramBridge programBridge;  // both outlive the plug-in
  FormatBridge formatBridge(o.format);
  // Creates an instance ready to run: bridge, sample rate and channels are set before OnReset, so
  // the reset sees their final values. Gives null when the product cannot be created, and each
  // caller must check for that.
  auto make = [&](const std::string& trackName) {
    std::unique_ptr<iplug::Plugin> p(iplug::MakePlug(iplug::InstanceInfo{}));
    if (!p) return p;
    if (o.program) p->SetHostBridge(&programBridge);
    if (!o.format.empty()) p->SetHostBridge(&formatBridge);
    p->SetSampleRateAndBlockSize(o.sampleRate, 512);
    p->SetChannelConnections(p->MaxNInputChannels(), p->MaxNOutputChannels());
    p->OnReset();
    if (!trackName.empty()) {
      iplug::TrackInfo track;
      track.name = trackName;
      p->SetTrackInfo(track);
    }
    return p;
  };
  // Returns 0 when the state was taken, else the exit code, with the message already printed.
  auto loadState = [&](iplug::Plugin& p, const std::string& file) {
    std::string bytes;
    if (const std::string why = ReadFile(file, bytes); !why.empty())
      return Fail(2, "cannot read the state file '" + file + "': " + why);
    // kvhost's state files hold the chunk in the kit's frame; other files are the chunk itself.
    std::vector<uint8_t> data(bytes.begin(), bytes.end());
    if (kvhost::IsStateFile(data)) {
      try {
        if (!kvhost::HasKitChunk(data))
          return Fail(2, "the state file '" + file + "' holds the state of a plug-in that is not " + product.name);
        data = kvhost::KitChunkOf(data);
      } catch (const kvhost::HostError& e) {
        return Fail(2, "the state file '" + file + "': " + e.what());
      }
    }
    iplug::IByteChunk chunk;
    // The cast to int holds because ReadFile refuses files above 64 MiB.
    chunk.PutBytes(data.data(), int(data.size()));
    if (!p.SetStateChunk(chunk)) return Fail(2, "the state file '" + file + "' was refused by the product");
    return 0;
  };
  std::unique_ptr<iplug::Plugin> plugin = make(o.trackName);
  if (!plugin) return Fail(1, "the product could not be created");
  if (!o.stateFile.empty())
    if (const int rc = loadState(*plugin, o.stateFile)) return rc;
  std::vector<std::unique_ptr<iplug::Plugin>> others;  // live until the picture is written
  for (const auto& [name, file] : o.instances) {
    others.push_back(make(name));
    if (!others.back()) return Fail(1, "the product could not be created");
    if (!file.empty())
      if (const int rc = loadState(*others.back(), file)) return rc;
  }
  // After the state, so that a parameter named on the command line overrides the value the state
  // brought.
  for (const auto& [key, text] : o.params) {
    const int idx = FindParam(*plugin, key);
    if (idx < 0) return Fail(2, "no parameter '" + key + "'");
    iplug::IParam* param = plugin->GetParam(idx);
    double plain = 0.0;
    if (!param->StringToValue(text, plain)) return Fail(2, "'" + text + "' means nothing to parameter '" + key + "'");
    // The parameter takes the nearest end of its range for a number outside it: said, not silently done.
    char* end = nullptr;
    const double typed = std::strtod(text.c_str(), &end);
    // A text that does not start with a number, such as a choice's name, gives no note. The min
    // and max put the ends of the range in order, whichever of the two is greater.
    if (end != text.c_str() && std::isfinite(typed) &&
        (typed < std::min(param->GetMin(), param->GetMax()) || typed > std::max(param->GetMin(), param->GetMax()))) {
      std::ostringstream note;
      note << param->GetName() << "=" << typed << " lies outside " << param->GetMin() << " .. " << param->GetMax()
           << ": set to " << plain;
      Tell(note.str());
    }
    plugin->SetParameterFromHost(idx, param->ToNormalized(plain));
  }
  if (!o.signal.empty()) {
    // Meters and scopes show this signal as if the host had played it.
    kvhost::AudioBuffer in;
    // A signal text that cannot be used arrives as a HostError and becomes exit code 2. The length
    // is seconds times rate: 2 s at 48000 Hz make 96000 frames.
    try {
      in = kvhost::MakeSignal(kvhost::ParseSignalSpec(o.signal), plugin->MaxNInputChannels(),
                              int64_t(o.seconds * o.sampleRate), o.sampleRate);
    } catch (const kvhost::HostError& e) {
      return Fail(2, std::string("--signal: ") + e.what());
    }
    // Each block overwrites the last one here: the sound is not kept, only its effect on the
    // plug-in.
    std::vector<std::vector<float>> out(size_t(plugin->MaxNOutputChannels()), std::vector<float>(kBlock));
    std::vector<float*> inPtrs(in.channels.size()), outPtrs(out.size());
    // Paced as a host's audio runs, with its idle calls between: a product that analyses on a thread of its own
    // keeps up with that, and would report a gap of the tool's making if the blocks came as fast as they are made.
    const auto start = std::chrono::steady_clock::now();
    int64_t nextIdle = 0;
    for (int64_t pos = 0; pos < in.NumFrames(); pos += kBlock) {
      // The last block may be short: 48000 frames make 93 blocks of 512 and one of 384.
      const int n = int(std::min<int64_t>(kBlock, in.NumFrames() - pos));
      for (size_t c = 0; c < in.channels.size(); ++c) inPtrs[c] = in.channels[c].data() + pos;
      for (size_t c = 0; c < out.size(); ++c) outPtrs[c] = out[c].data();
      plugin->ProcessBuffers(inPtrs.data(), int(inPtrs.size()), outPtrs.data(), int(outPtrs.size()), n);
      // Ticks after the first block and then on the first block end at or past nextIdle. At 48000
      // Hz the step is about 1600 frames, so the second tick comes after 2048.
      if (pos + n >= nextIdle) {
        plugin->RunIdle();
        nextIdle += int64_t(o.sampleRate * kIdleSeconds);
      }
      // The wake-up time is counted from the start and not from the last block, so one slow block
      // does not delay all that follow. A signal of 2 s therefore takes about 2 s to play.
      std::this_thread::sleep_until(start + std::chrono::duration<double>(double(pos + n) / o.sampleRate));
    }
  }
  // The pictured plug-in ticks last, after anything the other instances do in their ticks.
  for (auto& other : others) other->RunIdle();
  plugin->RunIdle();
  // A state naming files is pictured once they are read: idle calls finish what the product's worker prepared.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  // Waits for the pictured plug-in only, with a tick every 5 ms or so. The steady clock keeps the
  // time limit unaffected by changes of the system's time.
  while (plugin->IdleWorkPending()) {
    if (std::chrono::steady_clock::now() > deadline) return Fail(1, "the product did not settle within 120 s");
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    plugin->RunIdle();
  }

  // Opened after state, parameters and signal, so the editor starts out on their results.
  auto editor = iplug::window::OffscreenEditor::Open(*plugin, error);
  if (!editor) return Fail(1, error);
  ig::IGraphics& g = editor->Graphics();
  // A width above 0 means --size was given, since ParseOptions refuses anything smaller.
  if (o.width > 0) {
    const EditorSize requested{o.width, o.height};
    // The size passed as current is the one the editor opened with, which a fixed editor keeps.
    const EditorSize size = FitEditorSize(plugin->GetConfig(), {g.Width(), g.Height()}, requested);
    g.Resize(size.width, size.height, o.scale > 0.f ? o.scale : g.GetDrawScale());
    // What the editor made of it, which may hold rules of its own beyond the limits.
    if (const std::string note = SizeChangeNote(plugin->GetConfig(), product.name, requested, {g.Width(), g.Height()});
        !note.empty())
      Tell(note);
  } else {
    // Without --size the editor keeps its own size and only the scale may change. A scale that is
    // not above 0 means none was given, as the option takes 0.1 and up.
    g.Resize(g.Width(), g.Height(), o.scale > 0.f ? o.scale : g.GetDrawScale());
  }

  // Draws once before the events, so the first of them meets an editor that has been drawn.
  editor->Render();
  for (const ScriptEvent& e : events) {
    Play(e, g, *plugin);
    // All instances get a tick after each event, on top of those an idle event runs itself, and a
    // frame follows before the next event.
    for (auto& other : others) other->RunIdle();
    plugin->RunIdle();
    editor->Render(false);
  }
  // Draws the state after the last event; these are the pixels that are written, so a failure here
  // ends the run without a picture.
  if (!editor->Render()) return Fail(1, "the editor could not be drawn");
  if (const std::string why = kv::platform::WritePngFile(o.out, editor->Width(), editor->Height(), 4, editor->Pixels());
      !why.empty())
    return Fail(1, "cannot write '" + o.out + "': " + why);
  return 0;
}

}  // namespace kvshot
