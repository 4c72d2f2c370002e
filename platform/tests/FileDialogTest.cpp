/*
 * Checks how a file dialog request becomes the command line of an outside dialog program, and how
 * that program's output and exit status become an answer. The first test compares argument lists
 * alone and starts nothing. The process tests write a small shell script, name it as the dialog
 * program, start it and poll until it has ended. The program name is set through a free function
 * and outlives a test object, so the fixture puts it back after each test.
 */
#include "platform/FileDialog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "tests/support/TempFolder.h"

namespace kv::platform {
namespace {

using Kind = FileDialogRequest::Kind;

TEST(FileDialogArguments, EachRequestAsSeparateArguments)
{
  struct Case {
    const char* trace;
    FileDialogRequest request;
    std::vector<std::string> expected;
  };
  // The folder gains a slash if it lacks one and the name follows it: "/m" with no name gives
  // "/m/", and "/p/Presets" with "Neues Preset" gives one argument with the space kept.
  const Case cases[] = {
      {"open with filter", {Kind::OpenFile, "/m", "", "wav aiff"},
       {"--file-selection", "--filename=/m/", "--file-filter=*.wav *.aiff"}},
      {"save proposes the name", {Kind::SaveFile, "/p/Presets", "Neues Preset", "dvpreset"},
       {"--file-selection", "--save", "--confirm-overwrite", "--filename=/p/Presets/Neues Preset",
        "--file-filter=*.dvpreset"}},
      {"folder ignores name and filter", {Kind::Directory, "/x/", "n", "wav"},
       {"--file-selection", "--directory", "--filename=/x/"}},
      {"a name with shell characters stays one argument", {Kind::OpenFile, "", "$(rm -rf ~); a b", ""},
       {"--file-selection", "--filename=$(rm -rf ~); a b"}},
      {"nothing given", {Kind::OpenFile, "", "", ""}, {"--file-selection"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trace);
    EXPECT_EQ(DialogArguments(c.request), c.expected);
  }
}

// A stand-in dialog program: the script's body decides the answer.
class FileDialogProcess : public ::testing::Test {
protected:
  void UseProgram(const std::string& body)
  {
    const std::string path = folder.Path() + "/dialog";
    // The temporary stream closes at the end of this statement. Linux refuses to execute a file
    // that is still open for writing, so the close has to come before the start.
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    chmod(path.c_str(), 0755);
    SetDialogProgram(path);
  }
  void TearDown() override { SetDialogProgram("zenity"); }

  std::string Answer(const FileDialogRequest& request)
  {
    auto process = DialogProcess::Start(request);
    if (!process) return "<not started>";
    std::string answer;
    // Poll returns false while the program runs, so this spins until the script ends.
    while (!process->Poll(answer)) {
    }
    return answer;
  }

  kelvara::test::TempFolder folder{"kv-dialog"};
};

TEST_F(FileDialogProcess, AnswersTheChosenPathOrEmpty)
{
  struct Case {
    const char* trace;
    const char* body;
    const char* answer;
  };
  // printf repeats its format for each argument, so two arguments print two bars; splitting "a b"
  // at its space would print a third.
  const Case cases[] = {
      {"chosen path without its line end", "printf '/music/Mix 2.wav\\n'", "/music/Mix 2.wav"},
      {"the arguments arrive unchanged", "printf '%s|' \"$@\"", "--file-selection|--filename=/m/a b|"},
      {"cancel", "exit 1", ""},
      {"printed and then failed", "echo /x.wav; exit 5", ""},
      {"two lines are no answer", "printf '/a\\n/b\\n'", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trace);
    UseProgram(c.body);
    EXPECT_EQ(Answer({Kind::OpenFile, "/m", "a b", ""}), c.answer);
  }
}

TEST_F(FileDialogProcess, MissingProgramIsNotStarted)
{
  SetDialogProgram(folder.Path() + "/no-such-dialog");
  EXPECT_EQ(DialogProcess::Start({}), nullptr);
}

TEST_F(FileDialogProcess, PollDoesNotWaitForAnOpenDialog)
{
  // The script waits for its stdin to close, which never happens while it runs: Poll must return at once.
  UseProgram("exec sleep 30");
  auto process = DialogProcess::Start({});
  ASSERT_NE(process, nullptr);
  std::string answer = "x";
  EXPECT_FALSE(process->Poll(answer));
  process.reset();  // ends the program without waiting for it
}

}  // namespace
}  // namespace kv::platform
