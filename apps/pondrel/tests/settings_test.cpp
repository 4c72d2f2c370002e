/*
 * Tests the stored settings first as text, converted to JSON and back, and then as a file on disk,
 * found through XDG_CONFIG_HOME or HOME. Reading is all or nothing: one fault anywhere gives the
 * defaults, not the parts that could be read. Text beyond the depth or size limit is told apart
 * from other faults, because the state then has to carry a flag that makes saving leave the file
 * alone. The disk tests change the process's environment, so nothing else in the process may
 * depend on it meanwhile.
 */
#include "settings.h"

#include "test_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

namespace pondrel {
namespace {

using test::TempDir;

// Points the user's configuration folder at a temporary folder for the length of a test.
class PondrelSettingsFile : public ::testing::Test {
protected:
  void SetUp() override {
    // The value is copied into a string because the setenv below may invalidate the pointer getenv
    // returned.
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) oldConfig_ = old;
    ::setenv("XDG_CONFIG_HOME", config_.path().c_str(), 1);
  }
  void TearDown() override {
    // A variable that was not set before is removed again, since an empty value is not the same as
    // none.
    if (oldConfig_) {
      ::setenv("XDG_CONFIG_HOME", oldConfig_->c_str(), 1);
    } else {
      ::unsetenv("XDG_CONFIG_HOME");
    }
  }
  std::filesystem::path folder() const { return config_.path() / "Kelvara Audio" / "KV Pondrel"; }
  std::filesystem::path file() const { return folder() / "settings.json"; }

  // GoogleTest builds a new fixture for each test, so every test starts with an empty folder,
  // which is removed after TearDown has run.
  TempDir config_;
  std::optional<std::string> oldConfig_;
};

// The exact bytes expected of the writer: two spaces per level and no newline after the last
// brace.
constexpr const char* kExampleFile = R"({
  "ui": {
    "showCurve": true,
    "showDetails": true,
    "showTarget": false,
    "target": "-14"
  },
  "window": {
    "x": 640,
    "y": 220,
    "width": 300,
    "height": 390
  }
})";

// By default nlohmann::json sorts object keys, which suits ui but would put the window's height
// before its width and x. The window's order therefore has to be produced deliberately, and
// comparing whole strings catches a change in either.
TEST(PondrelSettingsFormat, WritesUiKeysSortedAndWindowMembersInOrder) {
  StoredSettings settings;
  // Sent in the front end's order; written in ascending byte order.
  settings.ui = nlohmann::json::parse(R"({"showTarget":false,"target":"-14","showCurve":true,"showDetails":true})");
  settings.window = WindowGeometry{640, 220, 300, 390};
  EXPECT_EQ(serialize_settings(settings), kExampleFile);

  const auto back = parse_settings(kExampleFile);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->ui, settings.ui);
  EXPECT_EQ(back->window, settings.window);
}

TEST(PondrelSettingsFormat, WritesNullsForNothingStored) {
  EXPECT_EQ(serialize_settings(StoredSettings{}), "{\n  \"ui\": null,\n  \"window\": null\n}");
}

// A window may be an object in any member order or an array read as x, y, width, height. Missing
// members and null both mean nothing stored.
TEST(PondrelSettingsFormat, AcceptsEveryMatchingForm) {
  struct Case {
    const char* name;
    const char* text;
    nlohmann::json ui;
    std::optional<WindowGeometry> window;
  };
  // x and y take the signed 32-bit range, width and height the unsigned one. The smallest x is
  // written as -2147483647 - 1 because 2147483648 does not fit an int before the minus is applied.
  const Case cases[] = {
      {"members reversed, no whitespace", R"({"window":[-5,7,250,300],"ui":{"target":"-23"}})",
       {{"target", "-23"}}, WindowGeometry{-5, 7, 250, 300}},
      {"ui as a string", R"({"ui":"plain"})", "plain", std::nullopt},
      {"ui as a number", "{ \"ui\" : 12.5 , \"window\" : null }", 12.5, std::nullopt},
      {"nothing at all", "{}", nullptr, std::nullopt},
      {"other members ignored", R"({"theme":"dark","ui":[1,2],"version":3})", nlohmann::json::array({1, 2}),
       std::nullopt},
      {"window extremes", R"({"window":{"height":4294967295,"width":0,"y":2147483647,"x":-2147483648}})", nullptr,
       WindowGeometry{-2147483647 - 1, 2147483647, 0, 4294967295u}},
      {"leading whitespace", " \n\t{\"ui\":true}\n", true, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto parsed = parse_settings(c.text);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->ui, c.ui);
    EXPECT_EQ(parsed->window, c.window);
  }
}

TEST(PondrelSettingsFormat, RejectsAnyFaultWhole) {
  // The range cases lie one past the accepted extremes: 2147483648 for x and 4294967296 for the
  // height. 300.0 is refused although its value is whole, so the number's written form counts.
  // Duplicates need a check of their own, as a plain nlohmann parse keeps one of them without an
  // error.
  const std::pair<const char*, std::string> cases[] = {
      {"duplicate ui", R"({"ui":1,"ui":2})"},
      {"duplicate inside ui", R"({"ui":{"a":1,"a":1}})"},
      {"duplicate inside window", R"({"window":{"x":1,"x":1,"y":2,"width":3,"height":4}})"},
      {"window member missing", R"({"window":{"x":1,"y":2,"width":3}})"},
      {"window width negative", R"({"window":{"x":1,"y":2,"width":-3,"height":4}})"},
      {"window x too large", R"({"window":{"x":2147483648,"y":2,"width":3,"height":4}})"},
      {"window height too large", R"({"window":[1,2,3,4294967296]})"},
      {"window not integer", R"({"window":{"x":1.5,"y":2,"width":3,"height":4}})"},
      {"window integral float", R"({"window":[1,2,300.0,4]})"},
      {"window string", R"({"window":{"x":"1","y":2,"width":3,"height":4}})"},
      {"window array of three", R"({"window":[1,2,3]})"},
      {"window is text", R"({"window":"left"})"},
      {"text after the brace", R"({"ui":null} x)"},
      {"two objects", R"({}{})"},
      {"not an object", R"([1,2])"},
      {"truncated", R"({"ui":{"showCurve":tr)"},
      {"empty", ""},
      {"not UTF-8", std::string("{\"ui\":\"caf\xe9\"}")},
      {"binary", std::string("\0\x01\x02", 3)},
  };
  for (const auto& [name, text] : cases) {
    EXPECT_FALSE(parse_settings(text)) << name;
  }
}

TEST_F(PondrelSettingsFile, FolderFollowsTheUsersConfigurationFolder) {
  EXPECT_EQ(settings_dir(), folder());
  EXPECT_FALSE(std::filesystem::exists(folder()));  // asking creates nothing
}

TEST_F(PondrelSettingsFile, MissingFileGivesDefaults) {
  const auto loaded = load_settings_file();
  EXPECT_TRUE(loaded.ui.is_null());
  EXPECT_FALSE(loaded.window);
}

TEST_F(PondrelSettingsFile, SaveCreatesTheFoldersAndLoadReadsItBack) {
  settings::State state;
  state.stored.ui = {{"target", "-23"}, {"showTarget", true}};
  state.stored.window = WindowGeometry{-1900, 40, 300, 390};
  save_settings_file(state);

  ASSERT_TRUE(std::filesystem::exists(file()));
  // Masking with perms::all leaves out the set-group-ID bit, which a new folder can inherit from
  // its parent.
  EXPECT_EQ(std::filesystem::status(folder()).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all)
      << "a folder it makes is the user's alone";
  const auto loaded = load_settings_file();
  EXPECT_EQ(loaded.ui, state.stored.ui);
  EXPECT_EQ(loaded.window, state.stored.window);
  // Only the file itself remains: the temporary file was renamed over it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder()), std::filesystem::directory_iterator()), 1);
}

TEST_F(PondrelSettingsFile, CorruptFileGivesDefaultsUntilTheNextWriteReplacesIt) {
  // writeText makes no folders; without this one no file would exist and the test would only
  // repeat the missing-file case.
  std::filesystem::create_directories(folder());
  test::writeText(file(), R"({"ui":{"target":"-9"},"ui":null})");
  EXPECT_TRUE(load_settings_file().ui.is_null());
  EXPECT_EQ(test::readText(file()), R"({"ui":{"target":"-9"},"ui":null})");  // left alone

  settings::State state;
  state.stored.ui = {{"target", "-9"}};
  save_settings_file(state);
  EXPECT_EQ(load_settings_file().ui, state.stored.ui);
}

// Puts the number 1 inside the given number of levels: nested("[", "]", 2) gives [[1]].
std::string nested(const std::string& open, const std::string& close, int levels) {
  std::string text;
  for (int i = 0; i < levels; ++i) text += open;
  text += "1";
  for (int i = 0; i < levels; ++i) text += close;
  return text;
}

// The depth limit also covers members that are otherwise ignored, and the size limit covers both
// the text as read and the text it would become when written back.
TEST(PondrelSettingsFormat, NestingAndSizeHaveLimits) {
  struct Case {
    const char* name;
    std::string text;
    bool accepted;
  };
  // {"ui":1} is 8 bytes long, so padding it with kMaxSettingsBytes - 8 spaces fills the limit
  // exactly.
  const Case cases[] = {
      // The outer object counts as the first level.
      {"ui nested to the limit", "{\"ui\":" + nested("[", "]", kMaxSettingsDepth - 1) + "}", true},
      {"ui one level deeper", "{\"ui\":" + nested("[", "]", kMaxSettingsDepth) + "}", false},
      {"deep objects", "{\"ui\":" + nested("{\"a\":", "}", kMaxSettingsDepth) + "}", false},
      {"deep member other than ui", "{\"old\":" + nested("[", "]", 10000) + "}", false},
      {"200 KB of brackets, never closed", "{\"ui\":" + std::string(200 * 1024, '['), false},
      {"largest file", "{\"ui\":1}" + std::string(kMaxSettingsBytes - 8, ' '), true},
      {"one byte more", "{\"ui\":1}" + std::string(kMaxSettingsBytes - 7, ' '), false},
      // Each number gets a line of its own when written back: the file would grow past the limit.
      {"small file that writes back larger", "{\"ui\":[1" + [] {
         // Read, this is about 600,000 bytes; written back, each number takes a line of four
         // spaces, digit, comma and newline, about 2.1 million in all. The case tests the written
         // size only while the limit lies between the two.
         std::string many;
         for (int i = 0; i < 300000; ++i) many += ",1";
         return many;
       }() + "]}", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_settings(c.text).has_value(), c.accepted) << c.name;
  }
}

// within_settings_limits judges a ui value before it is stored, and must agree with what
// parse_settings accepts later. Otherwise a value could be saved that the next start refuses.
TEST(PondrelSettingsFormat, UiWithinLimitsIsWhatTheFileCanHold) {
  nlohmann::json deep = 1;
  // json::array always wraps its argument, whereas plain braces around a single json value may
  // just copy it and add no level.
  for (int i = 0; i < 1000; ++i) deep = nlohmann::json::array({std::move(deep)});
  struct Case {
    const char* name;
    nlohmann::json ui;
    bool within;
  };
  const Case cases[] = {
      {"front end's object", {{"showCurve", true}, {"target", "-14"}}, true},
      {"deepest", nlohmann::json::parse(nested("[", "]", kMaxSettingsDepth - 1)), true},
      {"one level too deep", nlohmann::json::parse(nested("[", "]", kMaxSettingsDepth)), false},
      {"1,000 levels", deep, false},
      {"too large", std::string(kMaxSettingsBytes, 'a'), false},
      {"not UTF-8", std::string("caf\xe9"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(within_settings_limits(c.ui), c.within);
    // Whatever is accepted reads back from the file.
    if (c.within) {
      // A window is stored along with ui, so the value has to fit the file together with the other
      // member.
      EXPECT_TRUE(parse_settings(serialize_settings({c.ui, WindowGeometry{-1, -1, 1, 1}})));
    }
  }
}

// Follows the flag from reading to saving: overLimit becomes keepFile, and with it the save writes
// nothing. Without it the file would be replaced, as happens to a corrupt one.
TEST_F(PondrelSettingsFile, FileBeyondTheLimitsIsKeptAsTheUserLeftIt) {
  std::filesystem::create_directories(folder());
  const std::string deep = "{\"ui\":" + nested("[", "]", 10000) + "}";
  test::writeText(file(), deep);

  const auto loaded = read_settings_file();
  EXPECT_TRUE(loaded.overLimit);
  EXPECT_TRUE(loaded.stored.ui.is_null());

  // As the shell does: the defaults stay in force and the exit's write leaves the file alone.
  settings::State state;
  state.stored = loaded.stored;
  state.keepFile = loaded.overLimit;
  // Gives the state something new to store, so that the unchanged file below is due to keepFile
  // and not to equal contents.
  state.stored.window = WindowGeometry{1, 2, 300, 390};
  save_settings_file(state);
  EXPECT_EQ(test::readText(file()), deep);

  // An ordinary invalid file is not "over the limit": the next write replaces it as before.
  test::writeText(file(), "{");
  EXPECT_FALSE(read_settings_file().overLimit);
}

TEST_F(PondrelSettingsFile, OnlyARegularFileIsRead) {
  // A FIFO without a writer would hold the program at its start; a folder is no file either.
  std::filesystem::create_directories(folder());
  ASSERT_EQ(::mkfifo(file().c_str(), 0600), 0);
  auto loaded = read_settings_file();
  EXPECT_TRUE(loaded.stored.ui.is_null());
  EXPECT_FALSE(loaded.overLimit);
  std::filesystem::remove(file());
  std::filesystem::create_directory(file());
  loaded = read_settings_file();
  EXPECT_TRUE(loaded.stored.ui.is_null());
  EXPECT_FALSE(loaded.overLimit);
}

// A save renames a new file over the old one, so the old mode has to be carried over to the new
// file. With three different modes, no fixed mode could pass.
TEST_F(PondrelSettingsFile, SavingKeepsTheFilesPermissions) {
  settings::State state;
  state.stored.ui = true;
  save_settings_file(state);
  for (const auto mode : {std::filesystem::perms(0600), std::filesystem::perms(0644), std::filesystem::perms(0640)}) {
    std::filesystem::permissions(file(), mode);
    save_settings_file(state);
    EXPECT_EQ(std::filesystem::status(file()).permissions(), mode);
  }
}

// A file in the way stops the folders from being made even for root, whom permission bits would
// not hold back. The save must neither throw nor change the state.
TEST_F(PondrelSettingsFile, UnwritableFolderIsSwallowed) {
  // A plain file where the maker's folder should be: the folders cannot be made.
  test::writeText(config_.path() / "Kelvara Audio", "in the way");
  settings::State state;
  state.stored.ui = true;
  save_settings_file(state);
  EXPECT_TRUE(load_settings_file().ui.is_null());
  EXPECT_EQ(state.stored.ui, true);  // kept for the next occasion
}

// A relative XDG_CONFIG_HOME is passed over in favour of .config below HOME; with neither variable
// set there is no folder at all.
TEST(PondrelSettingsDir, NeedsAnAbsoluteConfigurationOrHomeFolder) {
  const char* oldConfig = std::getenv("XDG_CONFIG_HOME");
  const char* oldHome = std::getenv("HOME");
  // Copied before the first setenv, which may invalidate the pointers. The checks that follow are
  // EXPECT, since a failing ASSERT would return before the variables are restored.
  const std::optional<std::string> savedConfig = oldConfig ? std::optional<std::string>(oldConfig) : std::nullopt;
  const std::optional<std::string> savedHome = oldHome ? std::optional<std::string>(oldHome) : std::nullopt;

  ::setenv("XDG_CONFIG_HOME", "relative/folder", 1);
  ::setenv("HOME", "/home/anna", 1);
  EXPECT_EQ(settings_dir(), std::filesystem::path("/home/anna/.config/Kelvara Audio/KV Pondrel"));
  ::unsetenv("XDG_CONFIG_HOME");
  ::unsetenv("HOME");
  EXPECT_FALSE(settings_dir());

  // Both variables are unset by now, so one that was missing at the start needs no further step.
  if (savedConfig) ::setenv("XDG_CONFIG_HOME", savedConfig->c_str(), 1);
  if (savedHome) ::setenv("HOME", savedHome->c_str(), 1);
}

}  // namespace
}  // namespace pondrel
