/*
 * Shows the settings model in a GTK dialog and passes the user's choices back to it. A combo box
 * is tied by member pointers to one list of the view and one choose method. When a box changes,
 * the handler calls that method and then refills the whole dialog from the view, so the widgets
 * hold no rules of their own. The dialog loops on Apply and ends on OK or anything else, which
 * counts as Cancel.
 */
#include "SettingsDialog.h"

#include <functional>
#include <vector>

#include "GtkPrompts.h"
#include "SettingsDialogModel.h"

namespace iplug {

namespace {

// GTK's predefined response ids are negative, so a positive one cannot be mistaken for them.
enum { kResponseApply = 1 };

// The combo boxes of the dialog, each bound to one list of the model's view and one of its choices.
class DialogWidgets {
public:
  DialogWidgets(GtkWidget* dialog, IPlugAPPHost& host) : mModel(host)
  {
    const bool analyser = host.Identity().variant == AppVariant::Analyser;
    GtkWidget* content = gtk_dialog_get_content_area(GTK_DIALOG(dialog));
    gtk_container_set_border_width(GTK_CONTAINER(content), 8);
    using View = SettingsDialogModel::View;
    using M = SettingsDialogModel;

    GtkWidget* audio = Group(content, "Audio Device Settings");
    Add(audio, 0, 0, "Driver Type", &View::driver, &M::ChooseDriver);
    Add(audio, 2, 0, "Buffer Size", &View::bufferSize, &M::ChooseBufferSize);
    Add(audio, 0, 1, "Input Device", &View::input, &M::ChooseInput);
    Add(audio, 0, 2, "Output Device", &View::output, &M::ChooseOutput);
    Add(audio, 2, 2, "Sampling Rate", &View::sampleRate, &M::ChooseSampleRate);
    Add(audio, 0, 3, analyser ? "From input" : "Input 1 (L)", &View::input1, &M::ChooseInput1);
    Add(audio, 1, 3, analyser ? "(next)" : "Input 2 (R)", &View::input2, &M::ChooseInput2);
    Add(audio, 0, 4, analyser ? "From output" : "Output 1 (L)", &View::output1, &M::ChooseOutput1);
    Add(audio, 1, 4, analyser ? "(next)" : "Output 2 (R)", &View::output2, &M::ChooseOutput2);
    mConfig = gtk_button_new_with_label("Config...");
    gtk_widget_set_valign(mConfig, GTK_ALIGN_END);
    gtk_grid_attach(GTK_GRID(audio), mConfig, 2, 4, 1, 1);

    GtkWidget* midi = Group(content, "MIDI Device Settings");
    Add(midi, 0, 0, "Input Device", &View::midiInput, &M::ChooseMidiInput);
    Add(midi, 0, 1, "Output Device", &View::midiOutput, &M::ChooseMidiOutput);
    Add(midi, 1, 0, "Input Channel", &View::midiInChannel, &M::ChooseMidiInChannel);
    Add(midi, 1, 1, "Output Channel", &View::midiOutChannel, &M::ChooseMidiOutChannel);
    // Comes last because it walks the boxes added above and also sets the Config button, which
    // must exist by then.
    Show();
  }

  SettingsDialogModel& Model() { return mModel; }

private:
  // The data of one "changed" handler: which box, which list fills it and which method takes its
  // index.
  struct Bound {
    DialogWidgets* owner;
    GtkWidget* combo;
    SettingsDialogModel::List SettingsDialogModel::View::*list;
    void (SettingsDialogModel::*choose)(int);
  };

  static GtkWidget* Group(GtkWidget* content, const char* title)
  {
    GtkWidget* frame = gtk_frame_new(title);
    GtkWidget* grid = gtk_grid_new();
    gtk_grid_set_column_spacing(GTK_GRID(grid), 12);
    gtk_grid_set_row_spacing(GTK_GRID(grid), 4);
    gtk_container_set_border_width(GTK_CONTAINER(grid), 8);
    gtk_container_add(GTK_CONTAINER(frame), grid);
    gtk_box_pack_start(GTK_BOX(content), frame, FALSE, FALSE, 4);
    return grid;
  }

  void Add(GtkWidget* grid, int column, int row, const char* label,
           SettingsDialogModel::List SettingsDialogModel::View::*list, void (SettingsDialogModel::*choose)(int))
  {
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 2);
    GtkWidget* caption = gtk_label_new(label);
    gtk_widget_set_halign(caption, GTK_ALIGN_START);
    GtkWidget* combo = gtk_combo_box_text_new();
    gtk_box_pack_start(GTK_BOX(box), caption, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), combo, FALSE, FALSE, 0);
    gtk_grid_attach(GTK_GRID(grid), box, column, row, 1, 1);
    // Held by pointer because the signal keeps the record's address; records stored in the vector
    // itself would move when it grows.
    mBound.push_back(std::make_unique<Bound>(Bound{this, combo, list, choose}));
    g_signal_connect(combo, "changed", G_CALLBACK(&DialogWidgets::OnChanged), mBound.back().get());
  }

  static void OnChanged(GtkComboBox* combo, gpointer data)
  {
    auto* bound = static_cast<Bound*>(data);
    // Stops changes made by Show itself from reaching the model.
    if (bound->owner->mFilling) return;
    (bound->owner->mModel.*(bound->choose))(gtk_combo_box_get_active(combo));
    // Everything is shown again, since one choice can alter other lists, and a choice the model
    // turned down must jump back to the old selection.
    bound->owner->Show();
  }

  // Puts the model's lists into the combo boxes without taking the changes for the user's.
  void Show()
  {
    // Emptying a box and setting its active item emit "changed" at once. Without the flag the
    // handler would call the model with passing values such as -1 and enter Show again in the
    // middle of the loop.
    mFilling = true;
    const SettingsDialogModel::View& view = mModel.GetView();
    for (const auto& bound : mBound) {
      const SettingsDialogModel::List& list = view.*(bound->list);
      GtkComboBoxText* combo = GTK_COMBO_BOX_TEXT(bound->combo);
      gtk_combo_box_text_remove_all(combo);
      for (const std::string& item : list.items) gtk_combo_box_text_append_text(combo, item.c_str());
      // A selection of -1 leaves the box with no active item.
      gtk_combo_box_set_active(GTK_COMBO_BOX(combo), list.selected);
      gtk_widget_set_sensitive(bound->combo, list.enabled);
    }
    gtk_widget_set_sensitive(mConfig, view.configEnabled);
    mFilling = false;
  }

  SettingsDialogModel mModel;
  std::vector<std::unique_ptr<Bound>> mBound;
  GtkWidget* mConfig = nullptr;
  bool mFilling = false;
};

}  // namespace

bool RunSettingsDialog(GtkWindow* parent, IPlugAPPHost& host)
{
  const bool analyser = host.Identity().variant == AppVariant::Analyser;
  GtkWidget* dialog = gtk_dialog_new_with_buttons(analyser ? "Audio Settings" : "Preferences", parent,
                                                  GTK_DIALOG_MODAL, "Apply", kResponseApply, "Cancel",
                                                  GTK_RESPONSE_CANCEL, "OK", GTK_RESPONSE_OK, nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  bool ok = false;
  {
    DialogWidgets widgets(dialog, host);
    gtk_widget_show_all(dialog);
    for (;;) {
      const int response = RunModalDialog(GTK_DIALOG(dialog));
      if (response == kResponseApply) {
        widgets.Model().Apply();
        // Apply keeps the dialog open with the same model, so a later Cancel still works from the
        // copy taken at opening.
        continue;
      }
      if (response == GTK_RESPONSE_OK) {
        widgets.Model().Ok();
        ok = true;
      } else {
        // Closing the window gives a response other than OK or Apply and so lands here too.
        widgets.Model().Cancel();
      }
      break;
    }
  }
  gtk_widget_destroy(dialog);
  return ok;
}

}  // namespace iplug
