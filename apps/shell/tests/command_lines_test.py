"""The programs' command lines as a user types them, answered before any window: no display is given, so a program
that went on to open one ends with its "no display" line instead of the answer. Each row: arguments, exit code, the
stream that answers and its first line; the other stream stays empty.

usage: command_lines_test.py NAME=PROGRAM... (NAME: shell, glimra, duovex, reader, pondrel; a missing one is skipped)
"""
import json
import os
import subprocess
import sys
import tempfile

HINT = " ({} --help lists the options)"


def shell_cases(program, product, version):
    typed = '"%s"' % program if " " in program else program
    hint = HINT.format(typed)
    return [
        (["--help"], 0, "out", "usage: %s [--no-io] [--screenshot FILE]" % typed),
        (["--version"], 0, "out", "%s %s" % (product, version)),
        (["--no-io", "--help"], 0, "out", "usage: %s [--no-io] [--screenshot FILE]" % typed),
        # GTK's own options are GTK's.
        (["--display", ":0", "--version"], 0, "out", "%s %s" % (product, version)),
        (["--foo"], 2, "err", "%s: unknown option '--foo'%s" % (product, hint)),
        (["--screenshot"], 2, "err", "%s: --screenshot needs a FILE%s" % (product, hint)),
        (["--screenshot", "--no-io"], 2, "err", "%s: --screenshot needs a FILE%s" % (product, hint)),
        (["--screenshot", ""], 2, "err", "%s: --screenshot needs a FILE%s" % (product, hint)),
        (["song.wav"], 2, "err", "%s: unexpected argument 'song.wav'%s" % (product, hint)),
        (["--foo", "--help"], 2, "err", "%s: unknown option '--foo'%s" % (product, hint)),
        # A line it takes goes on to the display.
        (["--no-io"], 1, "err", "%s: no display" % product),
    ]


def reader_cases():
    name = "KV Quillmark Reader"
    hint = HINT.format('"%s"' % name)
    return [
        (["--help"], 0, "out", 'usage: "%s" [PROJECT...]' % name),
        (["--version"], 0, "out", "%s 1.0.3" % name),
        (["--snapshot", "a.cpr", "--help"], 0, "out", 'usage: "%s" [PROJECT...]' % name),
        (["-x"], 2, "err", "%s: unknown option '-x'%s" % (name, hint)),
        (["a.cpr", "--search", "Bass"], 2, "err", "%s: --search goes with --snapshot%s" % (name, hint)),
        (["a.cpr", "--snapshot", "b.png"], 2, "err", "%s: --snapshot comes first%s" % (name, hint)),
        (["--snapshot", "out.png"], 2, "err", "%s: --snapshot needs PROJECT... and OUT.png%s" % (name, hint)),
        (["--snapshot", "a.cpr", "--search", "out.png"], 2, "err",
         "%s: --search needs a TEXT before OUT.png%s" % (name, hint)),
        (["--snapshot", "a.cpr", "-weird", "out.png"], 2, "err", "%s: unknown option '-weird'%s" % (name, hint)),
        (["--snapshot", "a.cpr", "--html"], 2, "err",
         "%s: --snapshot needs an output file OUT.png at the end%s" % (name, hint)),
        (["--html", "a.rpp"], 2, "err", "%s: --html needs PROJECT and OUT.html%s" % (name, hint)),
        (["--html", "a.rpp", "b.html", "c"], 2, "err", "%s: --html needs PROJECT and OUT.html%s" % (name, hint)),
        # A line it takes goes on to its mode (JUCE would look for a display at :0 even without DISPLAY).
        (["--html", "missing.rpp", "/nonexistent/out.html"], 1, "err",
         "%s: /nonexistent/out.html l\u00e4sst sich nicht schreiben: No such file or directory" % name),
    ]


def pondrel_cases():
    hint = HINT.format("pondrel")
    return [
        (["--help"], 0, "out", "usage: pondrel"),
        (["--version"], 0, "out", "KV Pondrel 1.1.1"),
        (["--tray"], 2, "err", "KV Pondrel: unknown option '--tray'%s" % hint),
        (["song.wav"], 2, "err", "KV Pondrel: unexpected argument 'song.wav'%s" % hint),
        ([], 1, "err", "error while starting KV Pondrel: no display"),
    ]


def bundle_version(bundle):
    """The plug-in's own version, from the VST3 bundle's module info when it is built."""
    info = os.path.join(bundle, "Contents", "Resources", "moduleinfo.json")
    if not os.path.exists(info):
        return None
    with open(info, encoding="utf-8") as f:
        return json.load(f)["Version"]


def main():
    programs = dict(arg.split("=", 1) for arg in sys.argv[1:])
    tables = []
    if "shell" in programs:
        tables.append((programs["shell"], shell_cases("KV Shell Fixture", "KV Shell Fixture", "1.0.0")))
    out = os.path.dirname(os.path.dirname(programs.get("glimra", programs.get("duovex", ""))))
    for key, program, product, bundle in (("glimra", "KV Glimra", "KV Glimra", "Glimra.vst3"),
                                          ("duovex", "KVDuovex", "KV Duovex", "KVDuovex.vst3")):
        if key not in programs:
            continue
        # The program says the plug-in's version: the build names it twice, and the two must agree (without the
        # bundle built, the program's own answer stands in).
        version = bundle_version(os.path.join(out, "vst3", bundle))
        if version is None:
            said = subprocess.run([programs[key], "--version"], capture_output=True, encoding="utf-8",
                                  errors="replace").stdout.strip()
            version = said.rsplit(" ", 1)[-1]
        tables.append((programs[key], shell_cases(program, product, version)))
    if "reader" in programs:
        tables.append((programs["reader"], reader_cases()))
    if "pondrel" in programs:
        tables.append((programs["pondrel"], pondrel_cases()))

    failures = 0
    with tempfile.TemporaryDirectory() as home:
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        run = os.path.join(home, "run")
        os.mkdir(run, 0o700)
        env.update(HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"), XDG_DATA_HOME=os.path.join(home, "data"),
                   XDG_RUNTIME_DIR=run, ASAN_OPTIONS="detect_leaks=0")
        for program, cases in tables:
            for args, code, stream, first in cases:
                result = subprocess.run([program] + args, env=env, capture_output=True, encoding="utf-8",
                                        errors="replace", timeout=120)
                said, other = (result.stdout, result.stderr) if stream == "out" else (result.stderr, result.stdout)
                problems = []
                if result.returncode != code:
                    problems.append("exit code %d, not %d" % (result.returncode, code))
                if said.split("\n", 1)[0] != first:
                    problems.append("std%s begins %r, not %r" % (stream, said.split("\n", 1)[0], first))
                # An answer is one line on stderr; a usage may run over several on stdout.
                if stream == "err" and said.count("\n") != 1:
                    problems.append("stderr holds %d lines: %r" % (said.count("\n"), said))
                if other:
                    problems.append("the other stream holds %r" % other[:500])
                if problems:
                    failures += 1
                    print("FAIL %s %s: %s" % (os.path.basename(program), args, "; ".join(problems)))
    if failures:
        raise SystemExit("%d command lines answered wrongly" % failures)
    print("all command lines answered as expected")


if __name__ == "__main__":
    main()
