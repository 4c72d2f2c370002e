/*
 * Shows message boxes and tracks running modal dialogs, so that a quit can answer them.
 * RunModalDialog lists a dialog in gRunning while its nested main loop waits; gQuitting, once set,
 * stays set.
 */
#include "GtkPrompts.h"

#include <algorithm>
#include <vector>

namespace iplug {

namespace {

std::vector<GtkDialog*> gRunning;
bool gQuitting = false;

}  // namespace

int RunModalDialog(GtkDialog* dialog)
{
  if (gQuitting) return GTK_RESPONSE_DELETE_EVENT;
  gRunning.push_back(dialog);
  const int response = gtk_dialog_run(dialog);
  gRunning.erase(std::find(gRunning.begin(), gRunning.end(), dialog));
  // A Yes clicked just before the quit counts as closed too, so AskYesNo returns false once
  // quitting.
  return gQuitting ? GTK_RESPONSE_DELETE_EVENT : response;
}

bool ModalDialogRunning() { return !gRunning.empty(); }

void CloseModalDialogsForQuit()
{
  gQuitting = true;
  // Walks a copy, since a response handler may change gRunning.
  for (GtkDialog* dialog : std::vector<GtkDialog*>(gRunning)) gtk_dialog_response(dialog, GTK_RESPONSE_DELETE_EVENT);
}

int GtkPrompts::Run(const std::string& title, const std::string& text, GtkMessageType type, GtkButtonsType buttons)
{
  // The "%s" keeps percent signs in text from being read as a format.
  GtkWidget* box = gtk_message_dialog_new(mParent, GTK_DIALOG_MODAL, type, buttons, "%s", text.c_str());
  gtk_window_set_title(GTK_WINDOW(box), title.c_str());
  const int response = RunModalDialog(GTK_DIALOG(box));
  gtk_widget_destroy(box);
  return response;
}

void GtkPrompts::ShowMessage(const std::string& title, const std::string& text)
{
  Run(title, text, title == "Error" ? GTK_MESSAGE_ERROR : GTK_MESSAGE_INFO, GTK_BUTTONS_OK);
}

bool GtkPrompts::AskYesNo(const std::string& title, const std::string& text)
{
  return Run(title, text, GTK_MESSAGE_QUESTION, GTK_BUTTONS_YES_NO) == GTK_RESPONSE_YES;
}

}  // namespace iplug
