#pragma once
#include <gtk/gtk.h>

#include "DeviceHost.h"

namespace iplug {

// Runs the audio settings dialog ("Audio Settings" in the analyser, "Preferences" in the mix comparison) modally
// over parent; true when it was closed with OK.
bool RunSettingsDialog(GtkWindow* parent, IPlugAPPHost& host);

}  // namespace iplug
