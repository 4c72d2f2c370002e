/*
 * Keeps the arrangement of modules as a tree, edits it, and converts it to and from text. Leaves
 * are module kinds; splits lay out weighted children side by side or, when vertical, one above the
 * other. Adding, removing, moving and parsing all finish with Normalize, which brings the tree
 * into its simplest shape. A kind occurs at most once, so its number is enough to find its leaf.
 * Edits can move nodes in memory, so a pointer into the tree must be looked up again after a
 * removal or insertion.
 */
#include "ModuleLayout.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace {
// The index is the module kind, which layout texts store as a digit, so reordering the entries
// would change what a stored layout shows.
const ModuleInfo kCatalogue[kModuleKindCount] = {
    {"SPECTRUM", 300, 200, false, 0.6f},      {"LOUDNESS", 230, 250, false, 0.3f},
    {"VU METER", 220, 130, false, 0.32f},     {"LEVEL", 110, 160, false, 0.15f},
    {"GONIOMETER", 190, 200, false, 0.24f},   {"OSCILLOSCOPE", 260, 140, true, 0.38f},
    {"SPECTROGRAM", 280, 150, true, 0.42f},   {"STEREO SPECTRUM", 200, 200, false, 0.26f},
    {"SURROUND", 260, 240, false, 0.34f},     {"PHASE CORRELATION", 300, 170, true, 0.4f},
};

LayoutNode Leaf(int kind)
{
  LayoutNode n;
  n.kind = kind;
  return n;
}

float SumWeights(const LayoutNode& node)
{
  float sum = 0.0f;
  for (const LayoutNode& c : node.children) sum += c.weight;
  return sum;
}

// The weight w that gives a new child the wanted share of the enlarged split, from w / (sum + w) =
// share. With sum 1 and share 0.3 it is 0.4286, and 0.4286 / 1.4286 = 0.3. The share must stay
// below 1.
float SumModeWeight(const LayoutNode& split, float share)
{
  const float sum = SumWeights(split);
  // Parsed weights may all be 0, which would leave no sum to scale from.
  if (split.children.empty() || sum <= 0.0f) return 1.0f;
  return std::max(sum * share / (1.0f - share), 0.05f);
}

// Decimal number of digits and '.', read the same whatever the process locale.
bool ParseNumber(std::string_view s, double& out)
{
  // No sign: "-0" would read as a weight of -0, which the layout text then writes back as a number it refuses.
  if (s.empty() || s.front() == '-') return false;
  // The fixed format stops at an exponent, and the end test then refuses "1e3" just as it refuses
  // "1.2.3".
  const auto r = std::from_chars(s.data(), s.data() + s.size(), out, std::chars_format::fixed);
  return r.ec == std::errc() && r.ptr == s.data() + s.size() && out >= 0.0 && out <= 1000000.0;
}

bool ParseMaximised(std::string_view s, int& out)
{
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool negative = false;
  // Reads the sign and steps past it in one go; a sign without digits is refused by the next line.
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  if (i >= s.size()) return false;
  long long v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    // Capped at every digit, so a long run of digits cannot overflow and the result fits an int.
    // Parse later turns such a value into -1.
    v = std::min(v * 10 + (s[i] - '0'), 1000000000LL);
  }
  out = int(negative ? -v : v);
  return true;
}
}  // namespace

// A kind out of range gets the nearest entry, so -1 yields the first one.
const ModuleInfo& ModuleCatalogue(int kind) { return kCatalogue[std::clamp(kind, 0, kModuleKindCount - 1)]; }

int LayoutNode::CountModules(const LayoutNode& node)
{
  if (node.kind >= 0) return 1;
  int n = 0;
  for (const LayoutNode& c : node.children) n += CountModules(c);
  return n;
}

const LayoutNode* LayoutNode::FindModule(const LayoutNode& node, int kind)
{
  if (node.kind >= 0) return node.kind == kind ? &node : nullptr;
  for (const LayoutNode& c : node.children)
    if (const LayoutNode* f = FindModule(c, kind)) return f;
  return nullptr;
}

LayoutNode* LayoutNode::FindModule(LayoutNode& node, int kind)
{
  // Casting const away is valid here because the node came in as non-const.
  return const_cast<LayoutNode*>(FindModule(static_cast<const LayoutNode&>(node), kind));
}

std::optional<std::pair<LayoutNode*, size_t>> LayoutNode::FindParent(LayoutNode& node, const LayoutNode* target)
{
  for (size_t i = 0; i < node.children.size(); ++i) {
    // Compared by address, not by content. The root has no parent, so looking for it gives
    // nullopt.
    if (&node.children[i] == target) return std::pair{&node, i};
    if (auto found = FindParent(node.children[i], target)) return found;
  }
  return std::nullopt;
}

void LayoutNode::CollectKinds(const LayoutNode& node, std::vector<int>& kinds)
{
  if (node.kind >= 0) {
    kinds.push_back(node.kind);
    return;
  }
  for (const LayoutNode& c : node.children) CollectKinds(c, kinds);
}

// Finds the outermost node holding exactly these kinds, in whatever order they are given; both
// lists are sorted before they are compared.
LayoutNode* LayoutNode::FindByKinds(LayoutNode& node, std::vector<int> kinds)
{
  std::sort(kinds.begin(), kinds.end());
  std::vector<int> mine;
  CollectKinds(node, mine);
  std::sort(mine.begin(), mine.end());
  if (mine == kinds) return &node;
  if (node.kind < 0)
    for (LayoutNode& c : node.children)
      if (LayoutNode* f = FindByKinds(c, kinds)) return f;
  return nullptr;
}

bool LayoutNode::AddModule(LayoutNode& root, int kind)
{
  if (kind < 0 || kind >= kModuleKindCount || FindModule(root, kind)) return false;
  LayoutNode leaf = Leaf(kind);
  if (root.IsEmptyLeaf()) {
    root = leaf;
  } else {
    const ModuleInfo& info = ModuleCatalogue(kind);
    // Such a module gets a band of its own below everything; the others go to the right within the
    // first row.
    if (info.addBelow) {
      InsertModule(root, root, 3, leaf, info.share, true);
    } else {
      LayoutNode& target = root.IsSplit() && root.vertical ? root.children.front() : root;
      InsertModule(root, target, 1, leaf, info.share, true);
    }
  }
  Normalize(root);
  return true;
}

// Position 0 is left, 1 right, 2 above and 3 below the target. Three cases follow: the target
// already runs in the wanted direction, its parent does, or a new split has to take the target's
// place. The caller normalizes afterwards.
void LayoutNode::InsertModule(LayoutNode& root, LayoutNode& target, int position, LayoutNode node, float share,
                              bool sumMode)
{
  const bool vertical = position == 2 || position == 3;
  const bool after = position == 1 || position == 3;
  const float rest = 1.0f - share;
  if (target.IsSplit() && target.vertical == vertical) {
    // The new child joins the whole split at one end, so it takes its share from all children,
    // whatever sumMode says.
    node.weight = SumModeWeight(target, share);
    if (after)
      target.children.push_back(std::move(node));
    else
      target.children.insert(target.children.begin(), std::move(node));
    return;
  }
  if (auto parent = FindParent(root, &target); parent && parent->first->vertical == vertical) {
    LayoutNode& p = *parent->first;
    size_t index = parent->second;
    if (sumMode) {
      node.weight = SumModeWeight(p, share);
    } else {
      // Only the target gives up room: weight 1 at share 0.35 becomes 0.35 and 0.65, and the
      // siblings keep their size.
      node.weight = share * target.weight;
      target.weight *= rest;
    }
    // The insertion may move the children in memory, which ends the life of the target reference,
    // so the target's weight is changed before it.
    p.children.insert(p.children.begin() + std::ptrdiff_t(index + (after ? 1 : 0)), std::move(node));
    return;
  }
  LayoutNode split;
  split.vertical = vertical;
  // The split takes over the target's weight, so the surrounding layout keeps its proportions;
  // inside it, the two weights add up to 1.
  split.weight = target.weight;
  LayoutNode old = std::move(target);
  old.weight = rest;
  node.weight = share;
  if (after) {
    split.children.push_back(std::move(old));
    split.children.push_back(std::move(node));
  } else {
    split.children.push_back(std::move(node));
    split.children.push_back(std::move(old));
  }
  target = std::move(split);
}

// Looks only below the node, so a root that is itself the leaf is left to RemoveModule. It may
// leave behind a split with one child or none, which Normalize clears up.
bool LayoutNode::RemoveLeaf(LayoutNode& node, int kind)
{
  for (size_t i = 0; i < node.children.size(); ++i) {
    LayoutNode& c = node.children[i];
    if (c.kind < 0) {
      if (RemoveLeaf(c, kind)) return true;
    } else if (c.kind == kind) {
      node.children.erase(node.children.begin() + std::ptrdiff_t(i));
      return true;
    }
  }
  return false;
}

void LayoutNode::Prune(LayoutNode& node)
{
  if (node.kind >= 0) return;
  // Children go first: one that collapses may take on this node's direction and can then be merged
  // in the same pass.
  for (LayoutNode& c : node.children) Prune(c);
  std::vector<LayoutNode> kept;
  for (LayoutNode& c : node.children) {
    if (c.kind < 0 && c.children.empty()) continue;
    if (c.kind < 0 && c.vertical == node.vertical) {
      // The merged children divide up the weight their split had: weight 2 over children of 1 and
      // 3 gives 0.5 and 1.5. The lower bound avoids a division by zero when all of them weigh 0.
      const float sum = std::max(SumWeights(c), 0.0001f);
      for (LayoutNode& g : c.children) {
        g.weight = g.weight * c.weight / sum;
        kept.push_back(std::move(g));
      }
      continue;
    }
    kept.push_back(std::move(c));
  }
  node.children = std::move(kept);
  if (node.children.size() == 1) {
    // Moved out first, since assigning node.children destroys the element it came from. The node
    // keeps its own weight, which is its size within the parent.
    LayoutNode only = std::move(node.children.front());
    node.kind = only.kind;
    node.vertical = only.vertical;
    node.children = std::move(only.children);
  }
}

void LayoutNode::Normalize(LayoutNode& root)
{
  Prune(root);
  if (root.kind < 0 && root.children.empty()) root = LayoutNode{};
  root.weight = 1.0f;
}

void LayoutNode::AppendText(const LayoutNode& node, std::string& out)
{
  if (node.kind >= 0) {
    out += char('0' + node.kind);
    return;
  }
  out += node.vertical ? "V(" : "H(";
  for (size_t i = 0; i < node.children.size(); ++i) {
    if (i > 0) out += ',';
    AppendText(node.children[i], out);
    char buf[64];
    // to_chars ignores the locale, so the decimal separator is the '.' that ParseNumber expects.
    auto r = std::to_chars(buf, buf + sizeof buf, double(node.children[i].weight), std::chars_format::fixed, 4);
    out += '@';
    out.append(buf, r.ptr);
  }
  out += ')';
}

// Reads one node from pos and leaves pos just behind it. The seen flags span the whole tree, so a
// kind repeated in another branch is refused too. After a failure pos and seen may be partly
// advanced, and the caller has to drop them.
bool LayoutNode::ParseNode(std::string_view text, size_t& pos, LayoutNode& node, bool seen[kModuleKindCount],
                           int depth)
{
  // The depth limit bounds the recursion for any input text.
  if (depth > 8 || pos >= text.size()) return false;
  const char c = text[pos];
  if (c != 'H' && c != 'V') {
    size_t digits = 0;
    int kind = 0;
    while (pos + digits < text.size() && text[pos + digits] >= '0' && text[pos + digits] <= '9') {
      kind = kind * 10 + (text[pos + digits] - '0');
      if (++digits > 2) return false;
    }
    // The range test comes before seen[kind] and keeps the index inside the array.
    if (digits == 0 || kind > 9 || seen[kind]) return false;
    seen[kind] = true;
    pos += digits;
    node = Leaf(kind);
    return true;
  }
  if (pos + 1 >= text.size() || text[pos + 1] != '(') return false;
  pos += 2;
  LayoutNode split;
  split.vertical = c == 'V';
  for (;;) {
    LayoutNode child;
    // This also refuses an empty split: in "H()" the child starts at ')' and has no digits.
    if (!ParseNode(text, pos, child, seen, depth + 1)) return false;
    if (pos >= text.size() || text[pos] != '@') return false;
    const size_t start = ++pos;
    while (pos < text.size() && ((text[pos] >= '0' && text[pos] <= '9') || text[pos] == '.')) ++pos;
    double w = 0.0;
    if (!ParseNumber(text.substr(start, pos - start), w)) return false;
    child.weight = float(w);
    split.children.push_back(std::move(child));
    if (split.children.size() > 10) return false;
    if (pos >= text.size()) return false;
    if (text[pos] == ')') {
      ++pos;
      break;
    }
    if (text[pos] != ',') return false;
    ++pos;
  }
  node = std::move(split);
  return true;
}

// Reads the row form, such as "0.6:0@1,1@2|0.4:3@1": rows divided by '|', each with its weight, a
// colon and its items as kind@weight. The result is a vertical split with one band per row, at
// most three rows of four items.
bool LayoutNode::ParseRows(std::string_view text, LayoutNode& node)
{
  LayoutNode result;
  result.vertical = true;
  // A split without children stands for no modules; Normalize in Parse turns it into the empty
  // root.
  if (text.empty()) {
    node = std::move(result);
    return true;
  }
  bool seen[kModuleKindCount] = {};
  size_t rowStart = 0;
  for (;;) {
    const size_t bar = text.find('|', rowStart);
    const std::string_view row = text.substr(rowStart, bar == std::string_view::npos ? bar : bar - rowStart);
    const size_t colon = row.find(':');
    if (row.empty() || colon == std::string_view::npos) return false;
    double rowWeight = 0.0;
    if (!ParseNumber(row.substr(0, colon), rowWeight)) return false;
    LayoutNode band;
    band.weight = float(rowWeight);
    std::string_view items = row.substr(colon + 1);
    size_t itemStart = 0;
    for (;;) {
      const size_t comma = items.find(',', itemStart);
      const std::string_view item =
          items.substr(itemStart, comma == std::string_view::npos ? comma : comma - itemStart);
      const size_t at = item.find('@');
      if (item.empty() || at == std::string_view::npos) return false;
      double kind = 0.0, weight = 0.0;
      if (!ParseNumber(item.substr(0, at), kind) || !ParseNumber(item.substr(at + 1), weight)) return false;
      // Refuses fractions such as 2.5. ParseNumber has already limited the value to 0..1000000, so
      // the conversion to int is defined, and kind > 9 is tested before seen is indexed.
      if (kind != double(int(kind)) || kind > 9 || seen[int(kind)]) return false;
      seen[int(kind)] = true;
      LayoutNode leaf = Leaf(int(kind));
      leaf.weight = float(weight);
      band.children.push_back(std::move(leaf));
      if (band.children.size() > 4) return false;
      if (comma == std::string_view::npos) break;
      itemStart = comma + 1;
    }
    result.children.push_back(std::move(band));
    if (result.children.size() > 3) return false;
    if (bar == std::string_view::npos) break;
    rowStart = bar + 1;
  }
  node = std::move(result);
  return true;
}

ModuleLayout::ModuleLayout() { root = Leaf(0); }

ModuleLayout ModuleLayout::Empty()
{
  ModuleLayout layout;
  layout.root = LayoutNode{};
  return layout;
}

void ModuleLayout::RemoveModule(ModuleLayout& layout, int kind)
{
  if (!LayoutNode::FindModule(layout.root, kind)) return;
  if (layout.root.kind == kind)
    layout.root = LayoutNode{};
  else
    LayoutNode::RemoveLeaf(layout.root, kind);
  LayoutNode::Normalize(layout.root);
  // A removed module cannot stay maximised.
  if (layout.maximised == kind) layout.maximised = -1;
}

bool ModuleLayout::MoveModule(ModuleLayout& layout, int kind, const std::vector<size_t>& path, int position)
{
  if (!LayoutNode::FindModule(layout.root, kind) || LayoutNode::CountModules(layout.root) == 1 || position < 0 ||
      position > 3)
    return false;
  LayoutNode* target = &layout.root;
  // The path holds child indices from the root down; an empty path means the root itself.
  for (size_t index : path) {
    if (!target->IsSplit() || index >= target->children.size()) return false;
    target = &target->children[index];
  }
  std::vector<int> kinds;
  LayoutNode::CollectKinds(*target, kinds);
  // The kinds left without the moved one identify the target after the removal. If none are left,
  // the module was dropped onto itself and there is nothing to do.
  kinds.erase(std::remove(kinds.begin(), kinds.end(), kind), kinds.end());
  if (kinds.empty()) return false;
  // Copied before the removal destroys the leaf.
  LayoutNode moved = *LayoutNode::FindModule(layout.root, kind);
  RemoveModule(layout, kind);
  moved.weight = 1.0f;
  // Removing and normalizing may have moved or replaced nodes, so the earlier target pointer can
  // no longer be used.
  LayoutNode* newTarget = LayoutNode::FindByKinds(layout.root, kinds);
  if (!newTarget) return false;
  LayoutNode::InsertModule(layout.root, *newTarget, position, std::move(moved),
                           newTarget == &layout.root ? 0.30f : 0.35f, false);
  LayoutNode::Normalize(layout.root);
  layout.maximised = -1;
  return true;
}

std::string ModuleLayout::ToText(const ModuleLayout& layout)
{
  std::string text = "T:";
  // An empty tree adds nothing, so with no module maximised the text is "T:;max=-1".
  if (LayoutNode::CountModules(layout.root) > 0) LayoutNode::AppendText(layout.root, text);
  text += ";max=" + std::to_string(layout.maximised);
  return text;
}

bool ModuleLayout::Parse(std::string_view text, ModuleLayout& out)
{
  std::string_view tree = text;
  int maximised = -1;
  if (const size_t semi = text.find(';'); semi != std::string_view::npos) {
    tree = text.substr(0, semi);
    const std::string_view rest = text.substr(semi + 1);
    if (rest.substr(0, 4) != "max=" || !ParseMaximised(rest.substr(4), maximised)) return false;
  }
  LayoutNode root;
  // The prefix selects the tree form; text without it is read as rows.
  if (tree.substr(0, 2) == "T:") {
    if (tree.size() > 2) {
      bool seen[kModuleKindCount] = {};
      size_t pos = 2;
      // The node must use up the whole text, so trailing characters as in "T:0x" are refused.
      if (!LayoutNode::ParseNode(tree, pos, root, seen, 0) || pos != tree.size()) return false;
    }
  } else if (!LayoutNode::ParseRows(tree, root)) {
    return false;
  }
  root.weight = 1.0f;
  LayoutNode::Normalize(root);
  // A maximised kind that is out of range or not in the tree is dropped, while the layout itself
  // is still accepted.
  if (maximised < -1 || maximised > 9 || !LayoutNode::FindModule(root, maximised)) maximised = -1;
  out.root = std::move(root);
  out.maximised = maximised;
  return true;
}
