/*
 * Turns the scanned plug-in list into the browser's groups and rows. Rebuild applies the format
 * filter, then the search words, counts groups over what is left, and fills the rows from the
 * selected group. The selection and scroll positions live on between calls and are brought back
 * into range at the end, so Rebuild has to run again after the list, search text, filter or
 * grouping changes.
 */
#include "BrowserState.h"

#include <algorithm>
#include <map>

#include "Categories.h"

namespace pc {

namespace {

// A filter number outside the known ones lets every format through instead of emptying the list.
bool PassesFilter(int32_t filter, int32_t format)
{
  switch (filter) {
    case 0: return true;
    case 1: return format == kFormatVst3;
    case 2: return format == kFormatAu;
    case 3: return format == kFormatClap;
    default: return true;
  }
}

// Counting and row selection both use this key, so a plug-in without a vendor or category is found
// again under the same substitute name.
std::string GroupKey(const PluginRef& ref, bool byVendor)
{
  if (byVendor) return ref.vendor.empty() ? "Unknown" : ref.vendor;
  return ref.category.empty() ? "Other" : ref.category;
}

// Equal names list AU, CLAP, VST3: the labels' own order.
int FormatRank(const char* label) { return std::string(label) == "AU" ? 0 : std::string(label) == "CLAP" ? 1 : 2; }

}  // namespace

// Only spaces separate words, and empty pieces are dropped: " Echo  KV" gives "echo" and "kv". At
// the end of the text start becomes size + 1, which ends the loop.
std::vector<std::string> SplitSearchWords(const std::string& text)
{
  std::vector<std::string> words;
  const std::string lower = ToLower(text);
  size_t start = 0;
  while (start <= lower.size()) {
    size_t end = lower.find(' ', start);
    if (end == std::string::npos) end = lower.size();
    if (end > start) words.push_back(lower.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

// Every word must occur somewhere, but each may be in a different field, so a name and a format
// can be combined. The words must already be lower case, as SplitSearchWords returns them.
bool MatchesSearch(const PluginRef& ref, const std::vector<std::string>& words)
{
  if (words.empty()) return true;
  const std::string text = ToLower(ref.name + " " + ref.vendor + " " + ref.category + " " + FormatLabel(ref.format));
  return std::all_of(words.begin(), words.end(), [&text](const std::string& w) { return text.find(w) != std::string::npos; });
}

void BrowserState::Rebuild(const std::vector<PluginRef>& scanned)
{
  // The name is copied before groups is overwritten below, since an index may mean another group
  // afterwards. Group 0, "All", needs no remembering.
  std::string remembered;
  const bool keep = selectedGroup > 0 && selectedGroup < int32_t(groups.size());
  if (keep) remembered = groups[size_t(selectedGroup)].name;

  const std::vector<std::string> words = SplitSearchWords(searchText);
  const bool byVendor = groupByVendor != 0;
  formatCount = 0;
  std::vector<int32_t> matching;
  for (size_t i = 0; i < scanned.size(); ++i) {
    if (!PassesFilter(formatFilter, scanned[i].format)) continue;
    // Counted before the search, so it gives the total that the matches are taken from.
    ++formatCount;
    if (MatchesSearch(scanned[i], words)) matching.push_back(int32_t(i));
  }
  std::map<std::string, int32_t> counts;
  for (int32_t i : matching) ++counts[GroupKey(scanned[size_t(i)], byVendor)];

  groups.assign(1, Group{"All", int32_t(matching.size())});
  if (byVendor) {
    std::vector<Group> vendors;
    for (const auto& [key, count] : counts) vendors.push_back({key, count});
    // The map orders by bytes, which puts capitals before small letters; this sorts without regard
    // to case.
    std::stable_sort(vendors.begin(), vendors.end(),
                     [](const Group& a, const Group& b) { return ToLower(a.name) < ToLower(b.name); });
    groups.insert(groups.end(), vendors.begin(), vendors.end());
  } else {
    // Categories keep the order of kCategories, and those without a match are left out.
    for (const char* category : kCategories)
      if (auto it = counts.find(category); it != counts.end()) groups.push_back({category, it->second});
  }

  // Falls back to "All" when the remembered group has no matches left.
  selectedGroup = 0;
  if (keep)
    for (size_t g = 1; g < groups.size(); ++g)
      if (groups[g].name == remembered) selectedGroup = int32_t(g);

  rows.clear();
  for (int32_t i : matching) {
    const PluginRef& ref = scanned[size_t(i)];
    if (selectedGroup != 0 && GroupKey(ref, byVendor) != groups[size_t(selectedGroup)].name) continue;
    // The last field is the index into scanned, which leads back to the plug-in after sorting has
    // moved the row.
    rows.push_back({ref.name, ref.vendor, ref.category.empty() ? "Other" : ref.category, FormatLabel(ref.format), i});
  }
  std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
    const std::string la = ToLower(a.name), lb = ToLower(b.name);
    if (la != lb) return la < lb;
    return FormatRank(a.format) < FormatRank(b.format);
  });

  const int32_t rowCount = int32_t(rows.size());
  // With 5 rows a selection of 12 becomes 4. An empty list gives -1, which the clamp turns into
  // row 0 once rows return.
  selectedRow = rowCount == 0 ? -1 : std::clamp(selectedRow, 0, rowCount - 1);
  // The inner max keeps the upper bound from going negative on a short list, as clamp needs bounds
  // in order.
  listScroll = std::clamp(listScroll, 0, std::max(0, rowCount - kBrowserVisibleRows));
  groupScroll = std::clamp(groupScroll, 0, std::max(0, int32_t(groups.size()) - kBrowserVisibleRows));
}

}  // namespace pc
