// The slot operations of the chains and the latency compensation that follows each of them. UI thread; the engine
// lock is held only while plug-in pointers change hands, and a replaced plug-in is released after it.
#include <algorithm>
#include <utility>

#include "ChainEngine.h"

namespace pc {

bool ChainEngine::ValidSlot(int chain, int slot)
{
  return chain >= 0 && chain < kNumChains && slot >= 0 && slot < kSlotsPerChain;
}

// The slot's old plug-in leaves through the parameter that was swapped under the lock, so it is
// released in the caller, after the guard is gone. An invalid slot hands the caller's own plug-in
// back and changes nothing.
std::shared_ptr<HostedPlugin> ChainEngine::ExchangePlugin(int chain, int slot, std::shared_ptr<HostedPlugin> plugin)
{
  if (!ValidSlot(chain, slot)) return plugin;
  if (onSlotChanging) onSlotChanging(chain, slot);
  std::lock_guard guard(lock);
  std::swap(Slot(chain, slot).plugin, plugin);
  return plugin;
}

// Returns an empty string on success, otherwise the error that the slot keeps too. A failed load
// still removes the previous plug-in, but the slot holds on to the requested ref, state and
// bypass, so CollectEntries can still save them.
std::string ChainEngine::LoadPlugin(int chain, int slot, const PluginRef& ref, const std::vector<uint8_t>* state,
                                    bool bypass)
{
  if (!ValidSlot(chain, slot)) return "Plugin could not be loaded";
  const double rate = sampleRate > 0.0 ? sampleRate : 44100.0;
  const int blockSize = maxBlockSize >= 1 ? maxBlockSize : 512;
  LoadResult result = loader ? loader(ref, rate, blockSize, channels) : LoadResult{};
  PluginSlot& s = Slot(chain, slot);
  if (result.plugin) {
    std::shared_ptr<HostedPlugin> plugin = result.plugin;
    // The state goes in before the exchange, while the plug-in cannot yet be reached through the
    // slot.
    if (state && !state->empty()) plugin->SetState(*state);
    plugin->onLatencyChanged = [this] { latencyDirty.store(true); };
    plugin->runWithoutProcessing = [this](const std::function<void()>& job) {
      std::lock_guard guard(lock);
      job();
    };
    s.bypass.store(bypass);
    ExchangePlugin(chain, slot, plugin).reset();
    s.ref = plugin->ref;
    s.error.clear();
    // A running plug-in is asked for its state when it is needed, so the stored copy serves only
    // slots whose load failed.
    s.state.clear();
    UpdateLatencies();
    return {};
  }
  ExchangePlugin(chain, slot, nullptr).reset();
  s.ref = ref;
  s.error = result.error.empty() ? "Plugin could not be loaded" : result.error;
  s.state = state ? *state : std::vector<uint8_t>();
  s.bypass.store(bypass);
  UpdateLatencies();
  return s.error;
}

void ChainEngine::ClearSlot(int chain, int slot)
{
  if (!ValidSlot(chain, slot)) return;
  ExchangePlugin(chain, slot, nullptr).reset();
  PluginSlot& s = Slot(chain, slot);
  s.ref = PluginRef{};
  s.error.clear();
  s.state.clear();
  s.bypass.store(false);
  UpdateLatencies();
}

void ChainEngine::ClearAll()
{
  for (int c = 0; c < kNumChains; ++c)
    for (int s = 0; s < kSlotsPerChain; ++s) ClearSlot(c, s);
}

void ChainEngine::CopyChain(int from, int to)
{
  if (from == to || from < 0 || from >= kNumChains || to < 0 || to >= kNumChains) return;
  for (int i = 0; i < kSlotsPerChain; ++i) {
    PluginSlot& src = Slot(from, i);
    if (!src.ref.IsSet()) {
      ClearSlot(to, i);
      continue;
    }
    std::vector<uint8_t> state = src.state;
    // A running source is asked for its current state; a slot whose load failed passes on the
    // stored one.
    if (src.plugin) src.plugin->GetState(state);
    const PluginRef ref = src.ref;
    LoadPlugin(to, i, ref, &state, src.bypass.load());
  }
}

void ChainEngine::SwapSlots(int chainA, int slotA, int chainB, int slotB)
{
  if (!ValidSlot(chainA, slotA) || !ValidSlot(chainB, slotB) || (chainA == chainB && slotA == slotB)) return;
  if (onSlotChanging) {
    onSlotChanging(chainA, slotA);
    onSlotChanging(chainB, slotB);
  }
  PluginSlot& a = Slot(chainA, slotA);
  PluginSlot& b = Slot(chainB, slotB);
  {
    // Plug-in and bypass change places under one lock, so whoever holds it does not meet a plug-in
    // paired with the other slot's flag.
    std::lock_guard guard(lock);
    std::swap(a.plugin, b.plugin);
    const bool bypassA = a.bypass.load();
    a.bypass.store(b.bypass.load());
    b.bypass.store(bypassA);
  }
  std::swap(a.ref, b.ref);
  std::swap(a.error, b.error);
  std::swap(a.state, b.state);
  UpdateLatencies();
}

// A bypassed plug-in adds no latency, so the delays are recomputed at once. An invalid slot
// changes no flag but still returns the compensation.
int32_t ChainEngine::SetSlotBypass(int chain, int slot, bool bypass)
{
  if (ValidSlot(chain, slot)) Slot(chain, slot).bypass.store(bypass);
  return UpdateLatencies();
}

SlotInfo ChainEngine::GetSlotInfo(int chain, int slot) const
{
  if (!ValidSlot(chain, slot)) return {};
  const PluginSlot& s = slots[chain][slot];
  return SlotInfo{s.ref, s.plugin != nullptr, s.bypass.load(), s.error};
}

std::shared_ptr<HostedPlugin> ChainEngine::GetSlotPlugin(int chain, int slot) const
{
  return ValidSlot(chain, slot) ? slots[chain][slot].plugin : nullptr;
}

std::vector<ChainEntry> ChainEngine::CollectEntries()
{
  std::vector<ChainEntry> entries;
  for (int c = 0; c < kNumChains; ++c)
    for (int i = 0; i < kSlotsPerChain; ++i) {
      PluginSlot& s = Slot(c, i);
      if (!s.ref.IsSet()) continue;
      ChainEntry e{c, i, s.ref, s.bypass.load(), s.state};
      if (s.plugin) s.plugin->GetState(e.state);
      entries.push_back(std::move(e));
    }
  return entries;
}

// Entries outside the grid are skipped, and of two for the same slot the later one wins, even if
// its load fails.
void ChainEngine::LoadEntries(const std::vector<ChainEntry>& entries)
{
  ClearAll();
  for (const ChainEntry& e : entries)
    if (ValidSlot(e.chain, e.slot)) LoadPlugin(e.chain, e.slot, e.ref, &e.state, e.bypass);
}

// A delay at the cap plus a whole block leaves one sample of the ring over: a ring of 4096 with
// blocks of 512 gives 3583. A ring too small for that gives 0.
int32_t ChainEngine::DelayCap() const { return std::max(ringSize - maxBlockSize - 1, 0); }

// Lines the chains and the dry path up with the slowest chain. Within the cap, latencies of 100,
// 0, 300 and 50 give a compensation of 300, chain delays of 200, 300, 0 and 250, and a dry delay
// of 300.
int32_t ChainEngine::ComputeLatencies()
{
  int64_t chainLatency[kNumChains] = {0, 0, 0, 0};
  int64_t longest = 0;
  for (int c = 0; c < kNumChains; ++c) {
    for (int i = 0; i < kSlotsPerChain; ++i) {
      PluginSlot& s = Slot(c, i);
      if (s.plugin && !s.bypass.load()) chainLatency[c] += std::max(s.plugin->GetLatencySamples(), 0);
    }
    longest = std::max(longest, chainLatency[c]);
  }
  const int32_t cap = DelayCap();
  const int32_t comp = int32_t(std::min<int64_t>(longest, cap));
  for (int c = 0; c < kNumChains; ++c)
    chainDelay[c].store(int32_t(std::clamp<int64_t>(comp - chainLatency[c], 0, cap)));
  dryDelay.store(comp);
  latency = comp;
  latencyDirty.store(false);
  return comp;
}

int32_t ChainEngine::UpdateLatencies() { return ComputeLatencies(); }

// True only when the overall compensation moved. A change in a chain that is not the longest still
// sets new delays but returns false, since the figure for the host stays the same.
bool ChainEngine::Idle()
{
  for (int c = 0; c < kNumChains; ++c)
    for (int i = 0; i < kSlotsPerChain; ++i)
      if (auto plugin = Slot(c, i).plugin) plugin->OnMainThreadIdle();
  if (!latencyDirty.exchange(false)) return false;
  const int32_t before = latency;
  return ComputeLatencies() != before;
}

}  // namespace pc
