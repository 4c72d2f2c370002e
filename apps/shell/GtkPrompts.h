#pragma once
// Message boxes on GTK, over the main window once it exists.
#include <gtk/gtk.h>

#include "ShellPrompts.h"

namespace iplug {

class GtkPrompts : public ShellPrompts {
public:
  void SetParent(GtkWindow* parent) { mParent = parent; }
  void ShowMessage(const std::string& title, const std::string& text) override;
  bool AskYesNo(const std::string& title, const std::string& text) override;

private:
  int Run(const std::string& title, const std::string& text, GtkMessageType type, GtkButtonsType buttons);
  GtkWindow* mParent = nullptr;
};

}  // namespace iplug
