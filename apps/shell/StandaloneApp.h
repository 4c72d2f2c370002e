#pragma once
// The whole program: one instance per user, the device host with the product's plug-in, the main window and its
// loop. Returns the exit code.
#include "AppIdentity.h"

namespace iplug {

int RunStandaloneApp(const AppIdentity& identity, int argc, char** argv);

}  // namespace iplug
