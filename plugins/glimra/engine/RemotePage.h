#pragma once
#include <string>

// The remote display's web page, self-contained (style and script inline); made once per process.
const std::string& RemoteDisplayPage();
