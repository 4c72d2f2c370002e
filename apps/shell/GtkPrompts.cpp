#include "GtkPrompts.h"

namespace iplug {

int GtkPrompts::Run(const std::string& title, const std::string& text, GtkMessageType type, GtkButtonsType buttons)
{
  GtkWidget* box = gtk_message_dialog_new(mParent, GTK_DIALOG_MODAL, type, buttons, "%s", text.c_str());
  gtk_window_set_title(GTK_WINDOW(box), title.c_str());
  const int response = gtk_dialog_run(GTK_DIALOG(box));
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
