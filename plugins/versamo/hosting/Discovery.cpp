/*
 * Builds the browser's plug-in list from file names and bundle text, lists the effects of one file
 * through the module loader, and decides whether a reference the user did not pick may load. A
 * scan walks the folders, classifies each find, drops the comparison plug-in itself, applies the
 * maker rule, then sorts and removes repeats. AcceptUnpicked takes the result of such a scan
 * together with the same folders, since a reference can pass by either.
 */
#include "Discovery.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <iterator>

#include "Categories.h"
#include "kit/hosting/PluginLoader.h"
#include "platform/RegularFile.h"

namespace pc {

namespace fs = std::filesystem;

namespace {

constexpr size_t kMaxModuleInfoBytes = 4 * 1024 * 1024;

// The first 4 MiB of a bundle's module information. Only a regular file is read: a FIFO there would hold the scan
// for ever, a folder or device reads as no information.
std::string ReadModuleInfo(const std::string& bundle)
{
  kv::platform::ReadOutcome outcome;
  uint64_t size = 0;
  const int fd = kv::platform::OpenRegularFile(bundle + "/Contents/Resources/moduleinfo.json", outcome, size);
  if (fd < 0) return {};
  std::string text(size_t(std::min<uint64_t>(size, kMaxModuleInfoBytes)), '\0');
  size_t got = 0;
  // A read may return fewer bytes than asked, so it repeats until the buffer is full, the file
  // ends or an error other than an interrupted call occurs. The text is then cut to what arrived,
  // leaving no zero bytes at its end.
  while (got < text.size()) {
    const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += size_t(n);
  }
  ::close(fd);
  text.resize(got);
  return text;
}

// Vendor and sub-categories from a bundle's module information; the sub-category text is returned.
std::string ReadVst3Info(PluginRef& ref)
{
  const std::string text = ReadModuleInfo(ref.path);
  if (text.empty()) return {};
  // The search runs from the section's name to the end of the text, so the first "Vendor" after
  // that point counts.
  if (const size_t at = text.find("\"Factory Info\""); text.size() > 13 && at != std::string::npos)
    ref.vendor = JsonStringValue(text, "Vendor", at);
  std::string sub;
  // Only the first audio class describes the bundle, even when it holds several.
  if (const size_t at = text.find("\"Audio Module Class\""); text.size() >= 20 && at != std::string::npos) {
    sub = JsonStringList(text, "Sub Categories", at);
    if (ref.vendor.empty()) ref.vendor = JsonStringValue(text, "Vendor", at);
  }
  return sub;
}

// Every entry with the extension (case-sensitive) below a folder, not descending into what it finds.
void Walk(const std::string& folder, const std::string& extension, std::vector<std::string>& found)
{
  std::error_code ec;
  if (folder.empty() || !fs::is_directory(folder, ec)) return;
  auto it = fs::recursive_directory_iterator(folder, fs::directory_options::skip_permission_denied, ec);
  // An iteration error ends this folder's walk but keeps what was found. An error from
  // is_directory below does not, because increment sets ec anew before it is tested. Linked
  // subfolders are not entered, while a link that has the extension itself is listed.
  for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (it->path().extension().string() != extension) continue;
    found.push_back(it->path().string());
    if (it->is_directory(ec)) it.disable_recursion_pending();
  }
}

std::string Stem(const std::string& path) { return fs::path(path).stem().string(); }

bool IsVersamo(const PluginRef& ref) { return NamesVersamo(ref.name); }

std::string Home()
{
  const char* home = std::getenv("HOME");
  return home ? home : "";
}

}  // namespace

// Finds the quoted key by text search, not by parsing, then skips the colon and white space; the 2
// counts the key's quotes. A backslash is dropped and the character after it kept, so an escaped
// quote does not end the value. A value that is not a string gives an empty result.
std::string JsonStringValue(const std::string& text, const std::string& key, size_t from)
{
  const size_t at = text.find("\"" + key + "\"", from);
  if (at == std::string::npos) return {};
  size_t p = text.find(':', at + key.size() + 2);
  if (p == std::string::npos) return {};
  ++p;
  while (p < text.size() && (text[p] == ' ' || text[p] == '\t' || text[p] == '\r' || text[p] == '\n')) ++p;
  if (p >= text.size() || text[p] != '"') return {};
  std::string value;
  for (++p; p < text.size() && text[p] != '"'; ++p) {
    if (text[p] == '\\' && p + 1 < text.size()) ++p;
    value += text[p];
  }
  return value;
}

std::string JsonStringList(const std::string& text, const std::string& key, size_t from)
{
  const size_t at = text.find("\"" + key + "\"", from);
  if (at == std::string::npos) return {};
  const size_t open = text.find('[', at + key.size() + 2);
  if (open == std::string::npos) return {};
  const size_t close = text.find(']', open);
  if (close == std::string::npos) return {};
  std::string joined;
  // Strings are taken only up to the closing bracket, so later keys stay out: ["Fx", "Reverb"]
  // becomes Fx|Reverb, which Classify splits again at '|'.
  for (size_t p = open + 1; p < close;) {
    const size_t q1 = text.find('"', p);
    if (q1 == std::string::npos || q1 >= close) break;
    const size_t q2 = text.find('"', q1 + 1);
    if (q2 == std::string::npos || q2 >= close) break;
    if (!joined.empty()) joined += '|';
    joined += text.substr(q1 + 1, q2 - q1 - 1);
    p = q2 + 1;
  }
  return joined;
}

ScanFolders InstalledFolders()
{
  ScanFolders folders;
  const std::string home = Home();
  if (!home.empty()) folders.vst3.push_back(home + "/.vst3");
  folders.vst3.push_back("/usr/lib/vst3");
  folders.vst3.push_back("/usr/local/lib/vst3");
  if (const char* clapPath = std::getenv("CLAP_PATH")) {
    const std::string paths = clapPath;
    size_t start = 0;
    // Empty parts are kept: "/a::/b" gives "/a", "" and "/b". Walk and AcceptUnpicked both skip an
    // empty folder.
    for (;;) {
      const size_t end = paths.find(':', start);
      folders.clap.push_back(paths.substr(start, end == std::string::npos ? std::string::npos : end - start));
      if (end == std::string::npos) break;
      start = end + 1;
    }
  }
  if (!home.empty()) folders.clap.push_back(home + "/.clap");
  folders.clap.push_back("/usr/lib/clap");
  return folders;
}

std::vector<PluginRef> ScanPlugins(const ScanFolders& folders)
{
  std::vector<PluginRef> found;
  std::vector<std::string> paths;
  for (const std::string& folder : folders.vst3) Walk(folder, ".vst3", paths);
  for (const std::string& path : paths) {
    // The id stays empty, which stands for the first effect in the file, because the scan does not
    // open the module to learn its ids.
    PluginRef ref{kFormatVst3, path, "", Stem(path), "", ""};
    const std::string sub = ReadVst3Info(ref);
    ref.category = Classify(sub, ref.name);
    found.push_back(std::move(ref));
  }
  paths.clear();
  for (const std::string& folder : folders.clap) Walk(folder, ".clap", paths);
  for (const std::string& path : paths) {
    PluginRef ref{kFormatClap, path, "", Stem(path), "", ""};
    ref.category = Classify("", ref.name);
    found.push_back(std::move(ref));
  }
  // This tests the name as the file gives it, before the maker rule removes a prefix. The rule in
  // turn runs before the sort, which orders by the final name.
  std::erase_if(found, IsVersamo);
  for (PluginRef& ref : found) ApplyMakerRule(ref);
  std::stable_sort(found.begin(), found.end(), [](const PluginRef& a, const PluginRef& b) {
    if (a.format != b.format) return a.format < b.format;
    return ToLower(a.name) < ToLower(b.name);
  });
  // std::unique compares neighbours only and so needs the sorted list. Equal names under different
  // paths remain separate entries.
  found.erase(std::unique(found.begin(), found.end(),
                          [](const PluginRef& a, const PluginRef& b) {
                            return a.format == b.format && a.path == b.path && a.id == b.id;
                          }),
              found.end());
  return found;
}

AcceptedModule AcceptUnpicked(const PluginRef& ref, const ScanFolders& folders, const std::vector<PluginRef>& scanned)
{
  if (ref.format != kFormatVst3 && ref.format != kFormatClap) return {};  // the loader refuses it unopened
  const AcceptedModule refused{"", "Not in a plug-in folder: " + ref.path};
  // A file that is missing goes to the loader only when its resolved folder is one of them (it reports the loss).
  std::error_code ec;
  // The weak form also resolves a path whose last parts do not exist, so a missing file can still
  // be placed in a folder.
  const fs::path file = fs::weakly_canonical(kvhost::ModuleFile(ref.path), ec);
  if (ec || !file.is_absolute()) return refused;
  const AcceptedModule accepted{file.string(), ""};
  // The path is compared as the scan wrote it, not resolved, which is how a listed link passes
  // although its target lies elsewhere.
  for (const PluginRef& s : scanned)
    if (s.format == ref.format && s.path == ref.path) return accepted;
  for (const std::string& folder : ref.format == kFormatVst3 ? folders.vst3 : folders.clap) {
    if (folder.empty()) continue;
    const fs::path root = fs::canonical(folder, ec);
    if (ec) continue;
    // Inside the folder: the resolved file's path goes on from the resolved folder's.
    const auto [end, at] = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
    // Paths are compared by whole components: "/usr/lib/clap-old/a.clap" fails against
    // "/usr/lib/clap" at the last folder, where a text prefix would match. Something must also
    // follow the root, so the folder itself is refused.
    if (end == root.end() && at != file.end()) return accepted;
  }
  return refused;
}

std::vector<PluginRef> ListEffectsInFile(const PluginRef& ref, std::string& error)
{
  std::vector<PluginRef> list;
  if (ref.format == kFormatAu) {
    list.push_back(ref);
  } else if (ref.format == kFormatVst3 || ref.format == kFormatClap) {
    const kvhost::Result<std::vector<kvhost::PluginInfo>> infos = kvhost::TryListPlugins(ref.path);
    error = infos.error;
    for (const kvhost::PluginInfo& info : infos.value) {
      // A module of the other format than the reference names is left out, since each entry takes
      // over the reference's format.
      if ((info.format == kvhost::PluginFormat::Clap) != (ref.format == kFormatClap)) continue;
      if (!IsEffect(ref.format, info.categories)) continue;
      list.push_back(PluginRef{ref.format, ref.path, info.id, info.name, info.vendor, ""});
    }
  }
  // The names now come from the module, not the file name, so a renamed file is caught here though
  // the scan listed it.
  std::erase_if(list, IsVersamo);
  for (PluginRef& r : list) ApplyMakerRule(r);
  return list;
}

}  // namespace pc
