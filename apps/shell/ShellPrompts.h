#pragma once
// Message boxes of the shell; the program shows them with GTK, tests answer them.
#include <string>

namespace iplug {

class ShellPrompts {
public:
  virtual ~ShellPrompts() = default;
  virtual void ShowMessage(const std::string& title, const std::string& text) = 0;
  virtual bool AskYesNo(const std::string& title, const std::string& text) = 0;
};

}  // namespace iplug
