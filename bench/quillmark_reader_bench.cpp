// KV Quillmark Reader: loading a folder of 24 generated projects against reading those files and decoding their
// base64 once, laying out and painting a list of 300 rows against the 16.7 ms of one 60 Hz frame, and the texts
// made from crafted 50 MB projects (the page, the list with its first picture, the clipboard text, and the plug-in's
// import of the same file), each of which should take a few seconds at most.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "NotesList.h"
#include "NotesText.h"
#include "QuillmarkProcessor.h"
#include "ReaderComponent.h"
#include "ReaderSongs.h"
#include "editor/QuillmarkEditor.h"
#include "import/ProjectFileBytes.h"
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
      kelvara::readRegularFileBytes(f, data);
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

// ---- crafted projects whose texts once grew with the square of the file ------------------------------------------
constexpr size_t kCraftedSize = 50u << 20;

enum Shape {
  kCubaseNotesOfOneTrack,   // one track "Vox" and note markers that all give one short text
  kReaperNoteOfShortLines,  // one track whose note is many short lines
  kStatesSharingLongNote,   // groups of old state markers, each group pointing at its own copy of one 600 kB note
};
enum Output { kPage, kList, kClipboard, kImport };

std::string Be32(uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }
std::string Le32(uint32_t v) { return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }

std::string CraftedBytes(Shape shape)
{
  std::string file;
  file.reserve(kCraftedSize + 64);
  switch (shape) {
    case kCubaseNotesOfOneTrack: {
      file = std::string("RIFF") + std::string(4, '\0') + "NUNDROOT" + std::string(20, '\0') +
             std::string("MAudioTrackEvent\0", 17) + Be32(4) + std::string("Vox\0", 4);
      const std::string unit = std::string("UTextEditorBuffer\0Text\0", 23) + Be32(2) + std::string("n\0", 2);
      while (file.size() + unit.size() <= kCraftedSize) file += unit;
      break;
    }
    case kReaperNoteOfShortLines:
      file = "<REAPER_PROJECT 0.1\n<TRACK\nNAME a\n<NOTES\n";
      while (file.size() < kCraftedSize) file += "|short line\n";
      file += ">\n>\n>\n";
      break;
    case kStatesSharingLongNote: {
      const std::string note(600 * 1024, 'w');
      const std::string tail = std::string("note\0\x04", 6) + Le32(uint32_t(note.size() + 2)) + "\x05" + note + '\0';
      const size_t markers = (1000 * 1024 - tail.size()) / 24;
      std::string group;
      for (size_t i = 0; i < markers; ++i) {
        std::string unit = std::string("NOTIZEN\0\x01\x02x\0\x04", 13) + Le32(uint32_t(markers * 24 - (i * 24 + 17))) + "\x08";
        group += unit + std::string(24 - unit.size(), '\0');
      }
      group += tail;
      while (file.size() + group.size() <= kCraftedSize) file += group;
      break;
    }
  }
  return file;
}

const juce::File& CraftedFile(Shape shape)
{
  static std::map<Shape, juce::File> files;
  auto& file = files[shape];
  if (file == juce::File()) {
    file = juce::File::getSpecialLocation(juce::File::tempDirectory)
               .getChildFile("quillmark-reader-bench-crafted")
               .getChildFile("shape" + juce::String(int(shape)) + (shape == kReaperNoteOfShortLines ? ".rpp" : ".cpr"));
    file.getParentDirectory().createDirectory();
    const std::string bytes = CraftedBytes(shape);
    file.replaceWithData(bytes.data(), bytes.size());
  }
  return file;
}

void BM_CraftedText(benchmark::State& state)
{
  const juce::File& file = CraftedFile(static_cast<Shape>(state.range(0)));
  size_t made = 0;
  for (auto _ : state) {
    switch (static_cast<Output>(state.range(1))) {
      case kPage: made = size_t(kelvara::reader::writeNotesHtml(file).getNumBytesAsUTF8()); break;
      case kList: {
        kelvara::reader::ReaderComponent window;
        window.loadFiles({file}, false);
        made = window.getVisibleRows().size();
        benchmark::DoNotOptimize(window.createComponentSnapshot(window.getLocalBounds(), true, 1.0f));
        break;
      }
      case kClipboard: {
        std::vector<kelvara::reader::ReaderSong> songs;
        kelvara::reader::addSongs(songs, {file}, false);
        made = size_t(kelvara::reader::clipboardText(kelvara::reader::allRowsOf(songs)).getNumBytesAsUTF8());
        break;
      }
      case kImport: {
        kelvara::QuillmarkProcessor vox;
        vox.setTrackName("Vox");
        std::unique_ptr<kelvara::QuillmarkEditor> editor(static_cast<kelvara::QuillmarkEditor*>(vox.createEditor()));
        editor->importFromProjectFile(file);
        made = size_t(editor->lastInfoMessage.getNumBytesAsUTF8());
        break;
      }
    }
  }
  state.counters["made_bytes_or_rows"] = static_cast<double>(made);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.getSize()));
}

void CraftedTexts(benchmark::internal::Benchmark* b)
{
  for (int shape = kCubaseNotesOfOneTrack; shape <= kStatesSharingLongNote; ++shape)
    for (int output = kPage; output <= kImport; ++output) b->Args({shape, output});
}

}  // namespace

BENCHMARK(BM_CraftedText)->Apply(CraftedTexts)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ReadAndDecodeOnce)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_LoadFolder)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_LayoutAndPaint300Rows)->Unit(benchmark::kMillisecond);
// JUCE lives for the whole run and is shut down before static destruction: shutting it down from a static made before
// JUCE's own list of objects deleted at shutdown (first filled by the font code while painting) cleared that list
// after it had been destroyed, a double free that glibc noticed after the folder benchmarks.
int main(int argc, char** argv)
{
  // The plug-in's editor reads its settings from a folder of the run's own.
  const juce::File config = juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("quillmark-reader-bench-config");
  setenv("XDG_CONFIG_HOME", config.getFullPathName().toRawUTF8(), 1);
  juce::ScopedJuceInitialiser_GUI gui;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
