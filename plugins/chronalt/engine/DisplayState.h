#pragma once
// What the editor's display draws from: refreshed by the plug-in on every counting tick, only read by painters.
#include <cstdint>
#include <string>

namespace chronalt {

struct DisplayState {
  double projectSeconds = 0.0;
  double hourlyRate = 50.0;
  int32_t currency = 0;
  // 0 counting, 1 running but waiting for activity, 2 not running, 3 another instance of the process counts.
  int32_t status = 1;
  bool manualMode = false;
  bool running = true;
  bool overlayOpen = false;
  int32_t idlePauseMinutes = 5;
  bool showEarnings = false;
  std::string projectName;
  bool nameFromDaw = true;
  double todaySeconds = 0.0;
  double sessionSeconds = 0.0;
  const char* statusText = nullptr;  // static English text, translated when drawn
  double budgetSeconds = 0.0;
  double moneyBudget = 0.0;
  bool countdown = false;
  bool teamLinked = false;
  bool teamSyncFailed = false;  // the last sync of the linked team file did not reach it
  std::string versionText = "v1.0";
  bool compact = false;
  bool viewToggleHover = false;
  bool operator==(const DisplayState&) const = default;
};

}  // namespace chronalt
