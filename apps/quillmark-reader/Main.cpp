// KV Quillmark Reader's entry: one instance per user. A later start hands its arguments (paths made absolute
// against its own working directory) to the running instance and ends; when it cannot reach it, it shows them itself.
#include <unistd.h>

#include <cstdio>

#include <string>
#include <vector>

#include "CommandLine.h"
#include "ReaderApplication.h"
#include "platform/InstanceHandOver.h"
#include "platform/SingleInstance.h"

namespace {

const char* const kInstanceWord = "quillmark-reader";
std::unique_ptr<kv::platform::HandOverListener> handOver;

juce::JUCEApplicationBase* createReader() { return new kelvara::reader::ReaderApplication(); }

// Back into one command line for anotherInstanceStarted: arguments with white space in double quotes.
juce::String commandLineOf(const std::vector<std::string>& arguments)
{
  juce::StringArray parts;
  for (const std::string& a : arguments) {
    const juce::String s = juce::String::fromUTF8(a.c_str());
    parts.add(s.containsAnyOf(" \t\r\n") ? s.quoted() : s);
  }
  return parts.joinIntoString(" ");
}

void acceptHandOver(int)
{
  while (std::optional<std::vector<std::string>> arguments = handOver->Accept())
    if (auto* app = juce::JUCEApplicationBase::getInstance()) app->anotherInstanceStarted(commandLineOf(*arguments));
}

}  // namespace

// Starts that arrive before this wait in the socket and are served once JUCE's loop runs.
void kelvara::reader::listenForLaterStarts()
{
  if (handOver) juce::LinuxEventLoop::registerFdCallback(handOver->Fd(), acceptHandOver);
}

int main(int argc, char* argv[])
{
  const std::vector<std::string> given(argv + 1, argv + argc);
  const int answered = kv::platform::AnswerCommandLine(kelvara::reader::checkArguments(given),
                                                       kelvara::reader::readerUsage());
  if (answered >= 0) return answered;
  std::unique_ptr<kv::platform::SingleInstanceLock> lock;
  if (kv::platform::SingleInstanceLock::Acquire(kInstanceWord, lock) ==
      kv::platform::SingleInstanceLock::Result::HeldByAnother) {
    const juce::File here = juce::File::getCurrentWorkingDirectory();
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
      const juce::String a = juce::String::fromUTF8(argv[i]);
      arguments.push_back((a.startsWith("-") ? a : here.getChildFile(a).getFullPathName()).toStdString());
    }
    // The running instance makes its socket right after taking the lock; a start in that moment tries again.
    for (int attempt = 0; attempt < 40; ++attempt) {
      if (kv::platform::SendHandOver(kInstanceWord, arguments)) return 0;
      usleep(50 * 1000);
    }
    // Its socket cannot be reached (its folder gone or not the user's own): the files are not lost, they open here.
    std::fputs("KV Quillmark Reader: Das schon laufende Programm ist nicht erreichbar; dieser Start l\xc3\xa4uft f\xc3\xbcr "
               "sich.\n",
               stderr);
  }
  if (lock) handOver = kv::platform::HandOverListener::Listen(kInstanceWord);
  juce::JUCEApplicationBase::createInstance = &createReader;
  const int result = juce::JUCEApplicationBase::main(argc, const_cast<const char**>(argv));
  handOver.reset();
  return result;
}
