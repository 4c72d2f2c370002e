// KV Quillmark Reader: loading a folder of 24 generated projects against reading those files and decoding their
// base64 once, and laying out and painting a list of 300 rows against the 16.7 ms of one 60 Hz frame.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "NotesList.h"
#include "ReaderSongs.h"
#include "import/StoredNotes.h"

namespace {

// Cubase, Logic and Reaper projects of 2 to 20 MB, each holding base64 states of another plug-in in 128-column lines
// and one note of ours.
const juce::File& ProjectFolder()
{
  static const juce::File folder = [] {
    const juce::File dir = juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("quillmark-reader-bench");
    dir.deleteRecursively();
    dir.createDirectory();
    juce::Random random(3);
    for (int i = 0; i < 24; ++i) {
      const size_t megabytes = 2 + size_t(i) * 18 / 23;
      std::string body;
      while (body.size() < megabytes * 1024 * 1024) {
        std::vector<uint8_t> state(60000);
        for (auto& b : state) b = uint8_t(random.nextInt(256));
        const juce::String b64 = juce::Base64::toBase64(state.data(), state.size());
        body += "  <TRACK\n    NAME T\n    <VST \"VST3: Other\" other.vst3 0\n";
        for (int c = 0; c < b64.length(); c += 128) body += "      " + b64.substring(c, c + 128).toStdString() + "\n";
        body += "    >\n  >\n";
      }
      std::string file;
      const char* extension = "rpp";
      if (i % 3 == 0) {
        file = std::string("RIFF") + std::string(4, '\0') + "NUNDROOT" + std::string(20, '\0') + body;
        extension = "cpr";
      } else if (i % 3 == 1) {
        file = std::string("\0\0\0\0gnoS", 8) + std::string(40, '\0') + body;
        extension = "ProjectData";
      } else {
        file = "<REAPER_PROJECT 0.1\n" + body + ">\n";
      }
      const juce::File target = i % 3 == 1 ? dir.getChildFile("Song" + juce::String(i) + ".logicx/Alternatives/000/ProjectData")
                                           : dir.getChildFile("Song" + juce::String(i) + "." + extension);
      target.getParentDirectory().createDirectory();
      target.replaceWithData(file.data(), file.size());
    }
    return dir;
  }();
  return folder;
}

void BM_ReadAndDecodeOnce(benchmark::State& state)
{
  const juce::File& dir = ProjectFolder();
  int64_t bytes = 0;
  for (auto _ : state)
    for (const juce::File& f : dir.findChildFiles(juce::File::findFiles, true, "*")) {
      juce::MemoryBlock data;
      f.loadFileAsData(data);
      bytes += int64_t(data.getSize());
      benchmark::DoNotOptimize(kelvara::decodeBase64(static_cast<const char*>(data.getData()), data.getSize()));
    }
  state.SetBytesProcessed(bytes);
}

void BM_LoadFolder(benchmark::State& state)
{
  const juce::File& dir = ProjectFolder();
  for (auto _ : state) {
    std::vector<kelvara::reader::ReaderSong> songs;
    kelvara::reader::addSongs(songs, {dir}, false);
    if (songs.size() != 24) state.SkipWithError("not every project was found");
    benchmark::DoNotOptimize(songs.data());
  }
}

void BM_LayoutAndPaint300Rows(benchmark::State& state)
{
  kelvara::reader::NotesList list;
  for (int song = 0; song < 30; ++song) {
    list.visibleRows.push_back({"Song " + juce::String(song), "SONG", song % 2 ? "Ein Projekt mit einer Notiz" : "",
                                juce::Colour(255, 183, 74), juce::Colour(255, 183, 74), true});
    for (int c = 0; c < 9; ++c)
      list.visibleRows.push_back({"Kanal " + juce::String(c), c % 3 ? "KV QUILLMARK" : "",
                                  "Eine Notiz, die etwas länger ist und deshalb in der Liste umbricht " + juce::String(c),
                                  juce::Colour(62, 232, 242), juce::Colour(62, 232, 242), false});
  }
  juce::Image frame(juce::Image::ARGB, 816, 431, true);
  for (auto _ : state) {
    const kelvara::reader::ListLayout layout = list.layoutRows(804.0f);
    list.setSize(804, int(layout.totalHeight) + 4);
    juce::Graphics g(frame);
    g.reduceClipRegion(0, 0, 804, 431);
    list.paint(g);
  }
}

}  // namespace

BENCHMARK(BM_ReadAndDecodeOnce)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_LoadFolder)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_LayoutAndPaint300Rows)->Unit(benchmark::kMillisecond);
// JUCE lives for the whole run and is shut down before static destruction: shutting it down from a static made before
// JUCE's own list of objects deleted at shutdown (first filled by the font code while painting) cleared that list
// after it had been destroyed, a double free that glibc noticed after the folder benchmarks.
int main(int argc, char** argv)
{
  juce::ScopedJuceInitialiser_GUI gui;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
