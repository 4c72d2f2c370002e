#pragma once
// The user's arrangement of modules: a tree of side-by-side and stacked splits with module leaves, the module shown
// maximised, the editing operations and the layout text stored in the state, presets and factory presets.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct ModuleInfo {
  const char* name;
  float minWidth, minHeight;
  bool addBelow;
  float share;
};
constexpr int kModuleKindCount = 10;
// A kind outside 0..9 is clamped into the table.
const ModuleInfo& ModuleCatalogue(int kind);

struct LayoutNode {
  int kind = -1;  // 0..9 leaf; -1 split or the empty leaf
  bool vertical = false;
  float weight = 1.0f;
  std::vector<LayoutNode> children;

  bool IsSplit() const { return kind < 0 && !children.empty(); }
  bool IsEmptyLeaf() const { return kind < 0 && children.empty(); }
  bool operator==(const LayoutNode&) const = default;

  static int CountModules(const LayoutNode& node);
  static LayoutNode* FindModule(LayoutNode& node, int kind);
  static const LayoutNode* FindModule(const LayoutNode& node, int kind);
  // The split holding target among its children and the index there.
  static std::optional<std::pair<LayoutNode*, size_t>> FindParent(LayoutNode& node, const LayoutNode* target);
  static void CollectKinds(const LayoutNode& node, std::vector<int>& kinds);
  static LayoutNode* FindByKinds(LayoutNode& node, std::vector<int> kinds);
  static bool AddModule(LayoutNode& root, int kind);
  // position: 0 left of, 1 right of, 2 above, 3 below the target.
  static void InsertModule(LayoutNode& root, LayoutNode& target, int position, LayoutNode node, float share,
                           bool sumMode);
  static bool RemoveLeaf(LayoutNode& node, int kind);
  static void Prune(LayoutNode& node);
  static void Normalize(LayoutNode& root);
  static void AppendText(const LayoutNode& node, std::string& out);
  static bool ParseNode(std::string_view text, size_t& pos, LayoutNode& node, bool seen[kModuleKindCount],
                        int depth);
  static bool ParseRows(std::string_view text, LayoutNode& node);
};

struct ModuleLayout {
  LayoutNode root;
  int maximised = -1;

  ModuleLayout();  // SPECTRUM alone
  static ModuleLayout Empty();

  static void RemoveModule(ModuleLayout& layout, int kind);
  static bool MoveModule(ModuleLayout& layout, int kind, const std::vector<size_t>& path, int position);
  static std::string ToText(const ModuleLayout& layout);
  // On failure out is left as it was.
  static bool Parse(std::string_view text, ModuleLayout& out);
  bool operator==(const ModuleLayout&) const = default;
};
