/*
 * Renders a one-second sine through the plug-ins found in the given folders and prints a table of
 * what came out. RunDemo takes the files one at a time and hands each to PlayFile, which forks;
 * the child lists and plays the plug-ins and sends rows back as text over a pipe, since the two
 * processes share no memory after the fork. The parent parses that text into Row values, adds a
 * "failed" row for a file that reported an error, and prints once the rows are complete, because
 * the column widths depend on them.
 */
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <iomanip>
#include <ostream>
#include <sstream>

#include "Cli.h"
#include "kvhost/PluginLoader.h"
#include "TestSignal.h"

namespace kvhost {
namespace {

constexpr double kRate = 48000.0;
constexpr int kBlock = 512;

// Plain text in each field, so a row can cross the pipe as it is and a "failed" row can leave
// columns empty.
struct Row {
  std::string name, format, version, latency, params, level;
};

std::string Level(double dbfs)
{
  // Digital silence has no finite level in dB and shows as "-inf"; a finite value keeps one
  // decimal, so -18.04 becomes "-18.0".
  if (!std::isfinite(dbfs)) return "-inf";
  std::ostringstream s;
  s << std::fixed << std::setprecision(1) << dbfs;
  return s.str();
}

Row Play(const std::string& path, const PluginInfo& info)
{
  auto plugin = LoadPlugin(path, info.id);
  plugin->SetTrackName("kvhost demo");
  plugin->Activate({kRate, kBlock, false});
  // A plug-in without inputs still gets a one-channel signal. The length is the rate taken as a
  // frame count, 48000 frames, hence exactly one second.
  const AudioBuffer input = MakeSignal(ParseSignalSpec("sine:1000:-18"), std::max(plugin->NumInputChannels(), 1),
                                       int64_t(kRate), kRate);
  const AudioBuffer output = plugin->Render(input, {});
  return {info.name,
          FormatName(info.format),
          info.version,
          std::to_string(plugin->Latency()),
          std::to_string(plugin->Params().size()),
          Level(RmsDbfs(output))};
}

// A tab or newline inside a field would be read by the parent as the end of a column or row, so
// both become blanks.
std::string Clean(std::string text)
{
  std::replace(text.begin(), text.end(), '\t', ' ');
  std::replace(text.begin(), text.end(), '\n', ' ');
  return text;
}

// Plays every plug-in of one file in a child process, so a plug-in that crashes costs its own row only.
// The child sends one tab-separated line per row, or a line starting with '!' and the error.
std::vector<Row> PlayFile(const std::string& path, std::string& error)
{
  // fds[0] is the read end, kept by the parent, and fds[1] the write end, kept by the child.
  int fds[2];
  if (pipe(fds) != 0) {
    error = path + ": cannot start a process: " + std::strerror(errno);
    return {};
  }
  const pid_t child = fork();
  if (child < 0) {
    error = path + ": cannot start a process: " + std::strerror(errno);
    close(fds[0]);
    close(fds[1]);
    return {};
  }
  if (child == 0) {
    close(fds[0]);
    std::string lines;
    int code = 0;
    try {
      for (const PluginInfo& info : ListPlugins(path)) {
        const Row r = Play(path, info);
        for (const std::string* field : {&r.name, &r.format, &r.version, &r.latency, &r.params, &r.level})
          lines += Clean(*field) + (field == &r.level ? "\n" : "\t");
      }
    } catch (const std::exception& e) {
      // Rows gathered before the exception stay in the text, so the parent receives them together
      // with the error line.
      lines += "!" + Clean(e.what()) + "\n";
      code = 1;
    }
    // write may accept only part of the text, so the loop resumes at the first unsent byte.
    for (size_t done = 0; done < lines.size();) {
      const ssize_t n = write(fds[1], lines.data() + done, lines.size() - done);
      if (n <= 0) break;
      done += size_t(n);
    }
    _exit(code);  // no exit handlers: they belong to the parent
  }
  // While the parent holds a write end itself, read never reports the end of the data and the loop
  // below would not finish.
  close(fds[1]);
  std::string text;
  char buffer[4096];
  // Drains the pipe before waiting for the child: a child with more text than the pipe holds
  // blocks in write, and a parent already in waitpid would then wait forever.
  for (ssize_t n; (n = read(fds[0], buffer, sizeof(buffer))) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    text.append(buffer, size_t(n));
  }
  close(fds[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }

  std::vector<Row> rows;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line[0] == '!') {
      error = line.substr(1);
      continue;
    }
    Row r;
    std::istringstream fields(line);
    for (std::string* field : {&r.name, &r.format, &r.version, &r.latency, &r.params, &r.level})
      std::getline(fields, *field, '\t');
    rows.push_back(r);
  }
  // Death by a signal replaces an error the child sent; a plain bad exit status is reported only
  // when no error text arrived.
  if (WIFSIGNALED(status))
    error = path + ": the plug-in crashed (" + strsignal(WTERMSIG(status)) + ")";
  else if (error.empty() && (!WIFEXITED(status) || WEXITSTATUS(status) != 0))
    error = path + ": the plug-in's process failed";
  return rows;
}

}  // namespace

int RunDemo(const std::vector<std::string>& folders, std::ostream& out, std::ostream& err)
{
  if (folders.empty()) {
    err << "kvhost: demo needs at least one folder (kvhost help)\n";
    return 2;
  }
  std::vector<Row> rows;
  bool failed = false;
  for (const std::string& folder : folders) {
    if (!std::filesystem::is_directory(folder)) {
      err << "kvhost: " << folder << ": no such folder, skipped\n";
      continue;
    }
    for (const std::string& path : FindPluginFiles(folder)) {
      // The fork copies unflushed stream buffers into the child, where pending text could be
      // printed a second time.
      out.flush();
      err.flush();
      std::string error;
      for (Row& r : PlayFile(path, error)) rows.push_back(std::move(r));
      if (!error.empty()) {
        failed = true;
        err << "kvhost: " << error << "\n";
        // The file name stands in for the plug-in's name, and the row keeps the table from being
        // empty when nothing else played.
        rows.push_back({std::filesystem::path(path).filename().string(), "", "", "", "", "failed"});
      }
    }
  }
  if (rows.empty()) {
    out << "No plug-ins found in";
    for (const std::string& f : folders) out << " " << f;
    out << "\n";
    return failed ? 1 : 0;
  }
  const Row header{"name", "format", "version", "latency", "params", "output dBFS RMS"};
  // Widths start from the header, so short names cannot make a column narrower than its title.
  size_t nameWidth = header.name.size(), versionWidth = header.version.size();
  for (const Row& r : rows) {
    nameWidth = std::max(nameWidth, r.name.size());
    versionWidth = std::max(versionWidth, r.version.size());
  }
  const auto print = [&](const Row& r) {
    out << std::left << std::setw(int(nameWidth) + 2) << r.name << std::setw(8) << r.format
        << std::setw(int(versionWidth) + 2) << r.version << std::right << std::setw(8) << r.latency << std::setw(8)
        << r.params << std::setw(17) << r.level << "\n";
  };
  out << "Test signal: 1 kHz sine at -18 dBFS, 1 s, " << int(kRate) << " Hz, blocks of " << kBlock << "\n";
  print(header);
  for (const Row& r : rows) print(r);
  return failed ? 1 : 0;
}

}  // namespace kvhost
