#pragma once
// Message boxes on GTK, over the main window once it exists.
#include <gtk/gtk.h>

#include "ShellPrompts.h"

namespace iplug {

// Every modal dialog of the program runs through here, so that quitting can close them first: a dialog left running
// would outlive the host it works on.
int RunModalDialog(GtkDialog* dialog);
bool ModalDialogRunning();
// Answers every running dialog as closed by the window manager; dialogs started afterwards return at once.
void CloseModalDialogsForQuit();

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
