#!/usr/bin/env python3
"""The summary of bench/editor_vs_peer.sh from its phase lines.

    editor_vs_peer_summary.py PHASES PRODUCT SECONDS "LOAD AT START" "LOAD AT END"

Each window phase's cost is its figure minus the mean of the rest phases on either side of it; a round of A B B A
gives one ratio product / peer, (A1 + A2) / (B1 + B2), and two pairs, A1 / B1 and A2 / B2. Prints each figure's
median over the rounds with its lowest and highest, and each pair's ratio.
"""
import sys, statistics
path, product, seconds, load_before, load_after = sys.argv[1], sys.argv[2], float(sys.argv[3]), sys.argv[4], sys.argv[5]
phases = []
for line in open(path):
    f = line.split()
    if len(f) < 3 or f[1] not in ("rest", "product", "peer"):
        continue
    phases.append((int(f[0]), f[1], {k: float(v) for k, v in (x.split("=") for x in f[2:])}))
# Each window phase against the mean of the rests on either side of it.
costs = {"product": {}, "peer": {}}
for i, (r, kind, v) in enumerate(phases):
    if kind == "rest":
        continue
    rests = [phases[j][2] for j in (i - 1, i + 1) if 0 <= j < len(phases) and phases[j][1] == "rest"]
    rest = {k: statistics.mean(x[k] for x in rests) for k in v}
    c = {k: v.get(k, float("nan")) - rest.get(k, float("nan"))
         for k in ("gui", "mesa", "product", "counted", "whole", "xserver")}
    c["fps"] = v["frames"] / seconds
    c["damage_fps"] = v["damage"] / seconds
    c["added_threads"] = v["threads"] - rest["threads"]
    costs[kind].setdefault(r, []).append(c)
rounds = sorted(set(costs["product"]) & set(costs["peer"]))
def per_round(kind, key):
    return [statistics.mean(c[key] for c in costs[kind][r]) for r in rounds]
def spread(xs, fmt="%.1f"):
    return (fmt + " (" + fmt + " to " + fmt + ")") % (statistics.median(xs), min(xs), max(xs))
def per_frame(kind):
    return [statistics.mean(c["counted"] * 10 / c["fps"] if c["fps"] > 0 else float("nan") for c in costs[kind][r])
            for r in rounds]
print("\n%s against the peer, %d rounds of A B B A in one Ardour process, load average %s at the start, %s at the end"
      % (product, len(rounds), load_before, load_after))
print("medians over the rounds (lowest to highest); CPU in % of a core over the rest phases beside each window\n")
print("| window | counted CPU | GUI thread | Mesa | own threads | whole process | X server | distinct frames/s (Damage polls/s) | counted CPU per frame, ms |")
print("|---|---|---|---|---|---|---|---|---|")
for kind, label in (("product", "KV " + product), ("peer", "LSP Spectrum Analyzer x2")):
    fps = per_round(kind, "fps")
    print("| %s | %s | %s | %s | %s | %s | %s | %s (%s) | %s |" % (
        label, spread(per_round(kind, "counted")), spread(per_round(kind, "gui")), spread(per_round(kind, "mesa")),
        spread(per_round(kind, "product")), spread(per_round(kind, "whole")), spread(per_round(kind, "xserver")),
        spread(fps),
        "%.1f" % statistics.median(per_round(kind, "damage_fps")), spread(per_frame(kind), "%.2f")))
ratio = [a / b if b > 0 else float("nan") for a, b in zip(per_round("product", "counted"), per_round("peer", "counted"))]
whole = [a / b if b > 0 else float("nan") for a, b in zip(per_round("product", "whole"), per_round("peer", "whole"))]
frame = [a / b for a, b in zip(per_frame("product"), per_frame("peer"))]
# A round's pairs: its first A with its first B, its second B with its second A.
pairs = [a["counted"] / b["counted"] if b["counted"] > 0 else float("nan")
         for r in rounds for a, b in zip(costs["product"][r], costs["peer"][r])]
print("\nratio %s / peer, counted CPU: %s per round: %s (whole process: %s; CPU per frame: %s)" % (
    product, spread(ratio, "%.2f"), " ".join("%.2f" % x for x in ratio), spread(whole, "%.2f"), spread(frame, "%.2f")))
print("per pair (A1 / B1, A2 / B2 of each round): %s" % " ".join("%.2f" % x for x in pairs))
