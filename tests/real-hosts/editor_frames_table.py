#!/usr/bin/env python3
"""The editors' cost per phase as a Markdown table, for the scripts that open every editor in a host's GUI.

    editor_frames_table.py WITH WITHOUT HOST SECONDS

WITH and WITHOUT hold lines of "<label> <phase> kind=value ... <editor>=<distinct>/<damage polls> ..." (gui-host.sh's
measure_editors after a label), from a run with the editors open and one with none; a phase's cost is its figures
in WITH minus those of the same phase in WITHOUT. HOST names the host in the GUI thread's column; SECONDS is the span
each phase measured, which makes the frame counts a rate. The phases come in WITH's order.
"""
import sys


def rows(path):
    out = {}
    for line in open(path):
        f = line.split()
        if len(f) < 3:
            continue
        pairs = [x.split("=", 1) for x in f[2:]]
        out[f[1]] = ({k: float(v) for k, v in pairs if "/" not in v}, [(k, v.split("/")) for k, v in pairs if "/" in v])
    return out


def main():
    w, wo, host, seconds = rows(sys.argv[1]), rows(sys.argv[2]), sys.argv[3], float(sys.argv[4])
    print("\n| phase | editors' CPU, %% of a core: whole process (with / without) | %s's GUI thread | Mesa's threads | "
          "our threads | threads added (of them Mesa's, ours) | distinct frames a second (Damage polls) |" % host)
    print("|---|---|---|---|---|---|---|")
    for phase in w:
        if phase not in wo:
            continue
        a, b = w[phase][0], wo[phase][0]
        cell = lambda k: "%.1f (%.1f / %.1f)" % (a[k] - b[k], a[k], b[k])
        frames = " ".join("%s %.1f (%.1f)" % (n, int(d) / seconds, int(p) / seconds) if int(d) >= 0 else "%s hidden" % n
                          for n, (d, p) in w[phase][1])
        print("| %s | %s | %s | %s | %s | %+d (%+d, %+d) | %s |" % (phase, cell("whole"), cell("gui"), cell("mesa"),
              cell("product"), a["threads"] - b["threads"], a["mesa_threads"] - b["mesa_threads"],
              a["product_threads"] - b["product_threads"], frames))


if __name__ == "__main__":
    main()
