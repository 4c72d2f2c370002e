// Scans of temporary folder trees: what is found, how it is named and classified, what is left out, and the
// module-information scanner.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "hosting/Discovery.h"
#include "tests/support/TempFolder.h"

namespace pc {
namespace {

namespace fs = std::filesystem;

// Fixture shared by the folder tests: File plants a file in the test's own temporary tree, and
// Names turns a scan result into strings such as "CLAP Echo Box Delay", so that one comparison
// covers order, format, name and category.
class Scan : public ::testing::Test {
protected:
  // Each test runs as a process of its own, side by side with the others: a shared folder would be wiped under them.
  kelvara::test::TempFolder folder{"versamo-scan"};
  // Has to stay declared below folder, since members are initialized in declaration order and this
  // one reads it.
  fs::path root = folder.Path();
  fs::path File(const std::string& relative, const std::string& text = "x")
  {
    const fs::path p = root / relative;
    // An ofstream does not create missing directories; without this step the write would fail
    // without a word and the scan would find nothing.
    fs::create_directories(p.parent_path());
    // The stream is a temporary, so it is flushed and closed at the end of the statement and the
    // text is on disk before any scan starts.
    std::ofstream(p) << text;
    return p;
  }
  static std::vector<std::string> Names(const std::vector<PluginRef>& refs)
  {
    std::vector<std::string> names;
    for (const PluginRef& r : refs) names.push_back(std::string(FormatLabel(r.format)) + " " + r.name + " " + r.category);
    return names;
  }
};

TEST_F(Scan, FindsBundlesAndClapFilesWithoutLoadingThem)
{
  // Two vendors and two sub-categories compete here. The expected entry takes the factory's
  // vendor, with its escaped quote decoded, and passes over the generic "Fx" for "Dynamics",
  // although the bundle's name would suggest a reverb.
  File("vst3/Sub/Big Reverb.vst3/Contents/Resources/moduleinfo.json",
       R"({"Factory Info": {"Vendor": "Ac\"me"}, "Classes": [{"Category": "Audio Module Class",
          "Sub Categories": ["Fx", "Dynamics"], "Vendor": "Other"}]})");
  File("vst3/Plain.vst3/Contents/x86_64-linux/Plain.so");
  // Neither this bundle nor "KV Versamo.clap" below is in the expected list: the rack leaves
  // itself out, spelled with or without the space.
  File("vst3/KVVersamo.vst3/Contents/x86_64-linux/KVVersamo.so");
  File("clap1/Echo Box.clap");
  // Absent from the expected list, because the extension is matched in lower case only.
  File("clap1/Upper.CLAP");
  // A directory with the extension counts as one plug-in, listed as "Folder", and is not searched
  // further, so "Hidden" must not turn up.
  File("clap1/Folder.clap/inner/Hidden.clap");
  File("clap2/KV Versamo.clap");
  // The literal is split because E is a hex digit: written in one piece, the escape would run on
  // into "ELF".
  File("clap2/Crash Test.clap", "\x7f" "ELF and then garbage");
  // The empty string between the two CLAP folders must add nothing and must not stop the scan from
  // reaching clap2.
  const std::vector<PluginRef> found = ScanPlugins({{(root / "vst3").string()},
                                                    {(root / "clap1").string(), "", (root / "clap2").string()}});
  // VST3 entries come before CLAP ones, and names are sorted across folders: "Crash Test" from
  // clap2 precedes "Echo Box" from clap1. The CLAP files hold no metadata, so "Tools" and "Delay"
  // can only come from their names.
  EXPECT_EQ(Names(found), (std::vector<std::string>{"VST3 Big Reverb Dynamics", "VST3 Plain Other",
                                                    "CLAP Crash Test Tools", "CLAP Echo Box Delay",
                                                    "CLAP Folder Other"}));
  EXPECT_EQ(found[0].vendor, "Ac\"me");
  EXPECT_TRUE(found[0].id.empty());
}

TEST_F(Scan, TheSameFileReachedTwiceIsListedOnce)
{
  File("c/One.clap");
  const std::string folder = (root / "c").string();
  EXPECT_EQ(ScanPlugins({{}, {folder, folder}}).size(), 1u);
}

TEST_F(Scan, TheBuiltCrashingPluginScansHarmlessly)
{
  // A real built module is copied under a plain name, and that file name is what the scan has to
  // report.
  fs::copy_file(KV_CRASHING_CLAP, root / "Crashing.clap");
  const std::vector<PluginRef> found = ScanPlugins({{}, {root.string()}});
  // Fatal on purpose, since the next line indexes the first entry.
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].name, "Crashing");
}

TEST_F(Scan, ModuleInfoThatIsNoRegularFileIsPassedOver)
{
  const std::string info = "/Contents/Resources/moduleinfo.json";
  const std::string vendor = R"({"Factory Info": {"Vendor": "Acme"}})";
  File("vst3/Normal.vst3" + info, vendor);
  // Only the first 4 MiB count, and a longer file is still read.
  File("vst3/Long.vst3" + info, vendor + std::string(5 << 20, ' '));
  // A directory stands where the JSON file is expected.
  fs::create_directories(root / ("vst3/Folder.vst3" + info));
  fs::create_directories(root / "vst3/Device.vst3/Contents/Resources");
  // Reading this device to its end would never finish, so the scan has to look at the file type
  // before it reads.
  fs::create_symlink("/dev/zero", root / ("vst3/Device.vst3" + info));
  fs::create_directories(root / "vst3/Fifo.vst3/Contents/Resources");
  const std::string fifo = (root / ("vst3/Fifo.vst3" + info)).string();
  // Opening a FIFO for reading blocks until somebody opens it for writing, which would hang a scan
  // that simply opened the path.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

  // The scan gets a thread of its own so that a hang can be timed out. The launch policy matters:
  // a deferred task would not start until get() and wait_for would not report it as ready.
  auto scan = std::async(std::launch::async, [&] { return ScanPlugins({{(root / "vst3").string()}, {}}); });
  if (scan.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    // A non-fatal failure, because the test must go on to open the write end; otherwise get()
    // below would wait forever on the blocked scan.
    ADD_FAILURE() << "the scan waits for a writer of the FIFO";
    ::close(::open(fifo.c_str(), O_WRONLY));  // lets it go on
  }
  const std::vector<PluginRef> found = scan.get();
  // Unusable module information costs a bundle its vendor, not its place in the list.
  EXPECT_EQ(Names(found), (std::vector<std::string>{"VST3 Device Other", "VST3 Fifo Other", "VST3 Folder Other",
                                                    "VST3 Long Other", "VST3 Normal Other"}));
  std::vector<std::string> vendors;
  for (const PluginRef& r : found) vendors.push_back(r.vendor);
  // Same order as the names above: Device, Fifo and Folder have no vendor, Long and Normal have
  // one.
  EXPECT_EQ(vendors, (std::vector<std::string>{"", "", "", "Acme", "Acme"}));
}

// Which files a slot not picked in the browser may load, and which file then runs: what its loader would map, links
// resolved, must lie inside a folder of its format, unless the reference is one of the scanned ones; the file to map
// is that resolved one either way.
TEST_F(Scan, OnlyFilesInsideTheFoldersOrOnTheScannedListMayLoadUnpicked)
{
  File("vst3/In.vst3/Contents/x86_64-linux/In.so");
  File("clap/In.clap");
  File("outside/Out.clap");
  File("outside/Out.vst3/Contents/x86_64-linux/Out.so");
  File("other/Real.vst3/Contents/x86_64-linux/Real.so");
  fs::create_directories(root / "clap/sub");
  fs::create_symlink(root / "outside/Out.clap", root / "clap/sub/Link.clap");
  fs::create_directory_symlink(root / "outside/Out.vst3", root / "vst3/Link.vst3");
  // A bundle inside whose shared object lies outside.
  fs::create_directories(root / "vst3/Inner.vst3/Contents/x86_64-linux");
  fs::create_symlink(root / "outside/Out.vst3/Contents/x86_64-linux/Out.so", root / "vst3/Inner.vst3/Contents/x86_64-linux/Inner.so");
  // A folder that is itself a link: what lies in its target is inside.
  fs::create_directory_symlink(root / "other", root / "linked-vst3");
  // The empty CLAP entry must not act as a folder that contains everything: the relative and the
  // empty path below are still refused.
  const ScanFolders folders{{(root / "vst3").string(), (root / "linked-vst3").string()}, {"", (root / "clap").string()}};
  const std::string r = root.string();
  // Accepted files are reported with links resolved, and the temporary folder may itself lie
  // behind a link, so expected files start from the canonical root while requests use the plain
  // one.
  const std::string real = fs::canonical(root).string();
  // These entries carry the name "Link" while the requests below leave it empty, so a match rests
  // on format and path.
  const std::vector<PluginRef> scanned = {{kFormatClap, r + "/clap/sub/Link.clap", "", "Link", "", ""},
                                          {kFormatVst3, r + "/vst3/Link.vst3", "", "Link", "", ""}};
  // For a bundle, the shared object is named after the path asked for, not after the link's
  // target: Link.vst3 leads to Out.vst3 but resolves to Link.so inside it. That file does not
  // exist, which is left for the loader to report.
  struct Case {
    const char* what;
    int32_t format;
    std::string path;
    std::string file;  // the resolved file that loads; empty when refused
  } cases[] = {
      {"a CLAP file inside", kFormatClap, r + "/clap/In.clap", real + "/clap/In.clap"},
      {"a VST3 bundle inside", kFormatVst3, r + "/vst3/In.vst3", real + "/vst3/In.vst3/Contents/x86_64-linux/In.so"},
      {"a VST3 bundle with a trailing slash", kFormatVst3, r + "/vst3/In.vst3/",
       real + "/vst3/In.vst3/Contents/x86_64-linux/In.so"},
      {"a bundle in a folder that is a link", kFormatVst3, r + "/linked-vst3/Real.vst3",
       real + "/other/Real.vst3/Contents/x86_64-linux/Real.so"},
      {"the same bundle by its real path", kFormatVst3, r + "/other/Real.vst3",
       real + "/other/Real.vst3/Contents/x86_64-linux/Real.so"},
      {"a missing file inside: the loader says so", kFormatClap, r + "/clap/Gone.clap", real + "/clap/Gone.clap"},
      {"a scanned link to a file outside", kFormatClap, r + "/clap/sub/Link.clap", real + "/outside/Out.clap"},
      {"a scanned link to a bundle outside", kFormatVst3, r + "/vst3/Link.vst3",
       real + "/outside/Out.vst3/Contents/x86_64-linux/Link.so"},
      {"a CLAP file outside", kFormatClap, r + "/outside/Out.clap", ""},
      {"a VST3 bundle outside", kFormatVst3, r + "/outside/Out.vst3", ""},
      {"a CLAP file in a VST3 folder", kFormatClap, r + "/vst3/In.vst3/Contents/x86_64-linux/In.so", ""},
      {"out of a folder by ..", kFormatClap, r + "/clap/../outside/Out.clap", ""},
      {"a bundle whose shared object is linked from outside", kFormatVst3, r + "/vst3/Inner.vst3", ""},
      {"a missing file outside", kFormatClap, r + "/outside/Gone.clap", ""},
      {"a relative path", kFormatClap, "Out.clap", ""},
      {"an empty path", kFormatClap, "", ""},
      {"the folder itself", kFormatClap, r + "/clap", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const AcceptedModule accepted = AcceptUnpicked({c.format, c.path, "", "", "", ""}, folders, scanned);
    // A refusal quotes the path as it was requested, not its resolved form.
    EXPECT_EQ(accepted.error, c.file.empty() ? "Not in a plug-in folder: " + c.path : "");
    EXPECT_EQ(accepted.file, c.file);
  }
  // The scanned links are let through only by their list entries, of their format.
  EXPECT_NE(AcceptUnpicked({kFormatClap, r + "/clap/sub/Link.clap", "", "", "", ""}, folders, {}).error, "");
  EXPECT_NE(AcceptUnpicked({kFormatVst3, r + "/vst3/Link.vst3", "", "", "", ""}, folders, {}).error, "");
  // The path is on the scanned list, but as a CLAP file; asking for it as VST3 must not borrow
  // that entry.
  EXPECT_NE(AcceptUnpicked({kFormatVst3, r + "/clap/sub/Link.clap", "", "", "", ""}, folders, scanned).error, "");
  // Formats the loader refuses unopened are not judged here.
  const AcceptedModule au = AcceptUnpicked({kFormatAu, r + "/outside/Out.clap", "", "", "", ""}, folders, {});
  EXPECT_EQ(au.error, "");
  EXPECT_EQ(au.file, "");
}

TEST(ModuleInfo, StringValuesAndLists)
{
  const std::string text = R"({"Vendor" :  "A\\B\"C\n", "Sub Categories": ["Fx","Reverb" , "x"], "Empty": 3})";
  // A backslash is dropped and the character after it kept as it is, so \n becomes the letter n
  // and not a line break.
  EXPECT_EQ(JsonStringValue(text, "Vendor", 0), "A\\B\"Cn");
  // Items are joined with a bar, and blanks around the commas do not count.
  EXPECT_EQ(JsonStringList(text, "Sub Categories", 0), "Fx|Reverb|x");
  // A value that is not a string reads like a missing key.
  EXPECT_EQ(JsonStringValue(text, "Empty", 0), "");
  EXPECT_EQ(JsonStringValue(text, "Missing", 0), "");
  // A list without its closing bracket yields nothing, not the items read so far.
  EXPECT_EQ(JsonStringList(R"("Sub Categories": ["Fx")", "Sub Categories", 0), "");
}

TEST(ModuleInfo, ClapPathIsSplitAtColons)
{
  // The trailing colon gives an empty third entry, which is kept and not dropped.
  setenv("CLAP_PATH", "/one:/two:", 1);
  const ScanFolders folders = InstalledFolders();
  // Three entries from the variable plus at least one standard folder; the indexing below relies
  // on it.
  ASSERT_GE(folders.clap.size(), 4u);
  EXPECT_EQ(folders.clap[0], "/one");
  EXPECT_EQ(folders.clap[1], "/two");
  EXPECT_EQ(folders.clap[2], "");
  EXPECT_EQ(folders.clap.back(), "/usr/lib/clap");
  unsetenv("CLAP_PATH");
}

}  // namespace
}  // namespace pc
