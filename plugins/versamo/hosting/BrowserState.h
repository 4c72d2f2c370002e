#pragma once
// The plug-in browser's model over the scanned list: search words, format filter, grouping by type or vendor, the
// groups with their counts and the matching rows. The editor's input changes the fields and calls Rebuild; drawing
// only reads them.
#include <cstdint>
#include <string>
#include <vector>

#include "HostedPlugin.h"

namespace pc {

constexpr int kBrowserVisibleRows = 10;

std::vector<std::string> SplitSearchWords(const std::string& text);
bool MatchesSearch(const PluginRef& ref, const std::vector<std::string>& words);

struct BrowserState {
  struct Group {
    std::string name;
    int32_t count = 0;
  };
  struct Row {
    std::string name, vendor, category;
    const char* format = "?";
    int32_t index = 0;  // in the scanned list
  };

  bool open = false;
  int32_t targetChain = 0, targetSlot = 0;
  std::string searchText;
  int32_t groupByVendor = 0;
  int32_t formatFilter = 0;  // 0 all, 1 VST3, 2 AU, 3 CLAP
  std::vector<Group> groups{{"All", 0}};
  int32_t selectedGroup = 0;
  int32_t groupScroll = 0;
  std::vector<Row> rows;
  int32_t listScroll = 0;
  int32_t selectedRow = -1;
  int32_t formatCount = 0;

  void Rebuild(const std::vector<PluginRef>& scanned);
};

}  // namespace pc
