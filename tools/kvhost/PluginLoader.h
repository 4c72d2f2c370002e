#pragma once
// The products' tests include the hosting layer under kvhost's name.
#include "kit/hosting/PluginLoader.h"
