#!/usr/bin/env python3
"""CPU of a host process's threads over a span, by kind, for the scripts that measure editors in a host.

    thread_cpu.py PID SECONDS [PREFIX...]

Samples /proc/PID/task every 20 ms and keeps each thread's last CPU time, so a thread that ends during the span
still counts with what it used until its last sample (a thread that starts during it counts from zero). Prints one
line of "kind=value" pairs, CPU as % of one core over the span:
  gui      the process's main thread (the host's GUI thread)
  mesa     Mesa's software rasteriser threads (llvmpipe-N)
  product  threads whose name starts with one of the PREFIXes (the plug-in's own threads)
  counted  gui + mesa + product
  whole    the whole process from /proc/PID/stat (the kernel adds ended threads' time there)
  threads  threads alive at the end; mesa_threads, product_threads: of them, those kinds
  ended    threads seen during the span that had ended by its end
"""
import os
import sys
import time

HZ = os.sysconf("SC_CLK_TCK")


def stat_times(path):
    """(name, user + system ticks) from a stat file, or None when it is gone."""
    try:
        with open(path) as f:
            text = f.read()
    except OSError:
        return None
    name = text[text.index("(") + 1:text.rindex(")")]
    fields = text[text.rindex(")") + 2:].split()
    return name, int(fields[11]) + int(fields[12])


def sample(pid):
    threads = {}
    try:
        tids = os.listdir("/proc/%d/task" % pid)
    except OSError:
        return threads
    for tid in tids:
        t = stat_times("/proc/%d/task/%s/stat" % (pid, tid))
        if t:
            threads[int(tid)] = t
    return threads


def kind(pid, tid, name, prefixes):
    if tid == pid:
        return "gui"
    if name.startswith("llvmpipe-"):
        return "mesa"
    if any(name.startswith(p) for p in prefixes):
        return "product"
    return "other"


def main():
    pid, seconds, prefixes = int(sys.argv[1]), float(sys.argv[2]), [p[:15] for p in sys.argv[3:]]
    start_whole = stat_times("/proc/%d/stat" % pid)
    if start_whole is None:
        sys.exit("thread_cpu: no process %d" % pid)
    first = sample(pid)
    last = dict(first)
    start = time.monotonic()
    end = start + seconds
    while True:
        now = sample(pid)
        last.update(now)
        if time.monotonic() >= end:
            break
        time.sleep(0.02)
    elapsed = time.monotonic() - start
    end_whole = stat_times("/proc/%d/stat" % pid)
    used = {"gui": 0, "mesa": 0, "product": 0, "other": 0}
    for tid, (name, ticks) in last.items():
        base = first[tid][1] if tid in first else 0
        used[kind(pid, tid, name, prefixes)] += ticks - base
    percent = lambda ticks: 100.0 * ticks / HZ / elapsed
    alive = [kind(pid, tid, name, prefixes) for tid, (name, _) in now.items()]
    out = {k: percent(used[k]) for k in ("gui", "mesa", "product")}
    out["counted"] = sum(out.values())
    out["whole"] = percent(end_whole[1] - start_whole[1]) if end_whole else float("nan")
    print(" ".join("%s=%.2f" % (k, v) for k, v in out.items()) +
          " threads=%d mesa_threads=%d product_threads=%d ended=%d" %
          (len(alive), alive.count("mesa"), alive.count("product"), len(set(last) - set(now))))


if __name__ == "__main__":
    main()
