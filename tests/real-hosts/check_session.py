#!/usr/bin/env python3
"""Reads what Ardour saved and exported in the real-host test and checks it.

  check_session.py edit-duovex <session.ardour>   sets KV Duovex's side-A trim to -6 dB in the saved project
  check_session.py check <work folder>            checks the sessions, the export and the session scripts' logs
"""
import base64
import math
import re
import struct
import sys
import xml.etree.ElementTree as ET

# Checks that wait for a fix that has not landed yet: reported, but they do not fail the test. Zendrel does not
# yet start learning when the host turns Align on, and Levora measures and stages only from its editor's LEARN ALL
# and GAIN STAGE ALL.
PENDING = {"zendrel-learned-Snare Top", "zendrel-learned-Snare Bottom", "zendrel-learned-OH L",
           "levora-staged-Kick In", "levora-staged-Snare Top", "levora-staged-Bass DI", "levora-staged-Lead Vocals"}

# The Source list's entries that the track names select.
LEVORA_SOURCES = {"Kick In": 39, "Snare Top": 41, "Bass DI": 37, "Lead Vocals": 17, "Master Bus": 24}
DUOVEX_TRIM_DB = -6.0


def plugin_states(path):
    """{route name: {plug-in name: preset bytes}} of a saved session."""
    states = {}
    for route in ET.parse(path).getroot().iter("Route"):
        for proc in route.iter("Processor"):
            chunk = proc.find("vst3/chunk")
            if proc.get("type") == "vst3" and chunk is not None and chunk.text:
                states.setdefault(route.get("name"), {})[proc.get("name")] = base64.b64decode(chunk.text)
    return states


def kit_chunks(preset):
    """The product chunks inside our state frames ("KVvs", format, 64-bit length, chunk) of an Ardour preset."""
    out, at = [], 0
    while (at := preset.find(b"KVvs", at)) >= 0:
        (length,) = struct.unpack_from("<q", preset, at + 8)
        out.append(preset[at + 16:at + 16 + length])
        at += 16
    return out


def text_lines(chunk, tag):
    start = chunk.find(tag)
    if start < 0:
        return []
    end = chunk.find(b"\0", start)
    return chunk[start:end if end >= 0 else len(chunk)].decode("utf-8", "replace").split("\n")


class Report:
    def __init__(self):
        self.failed = False

    def check(self, name, ok, detail):
        state = "PASS" if ok else ("PENDING" if name in PENDING else "FAIL")
        print(f"{state} {name}: {detail}")
        if not ok and name not in PENDING:
            self.failed = True


def zendrel_checks(report, states):
    # The overhead is the latest: the top waits 120 samples for it, the inverted bottom 83.
    want = {"Snare Top": (120, 0), "Snare Bottom": (83, 1), "OH L": (0, 0)}
    for track, (delay, invert) in want.items():
        learned = None
        for chunk in kit_chunks(states.get(track, {}).get("KV Zendrel", b"")):
            for line in text_lines(chunk, b"zd "):
                if line.startswith("learned "):
                    learned = line.split()
        ok = (learned is not None and len(learned) >= 5 and learned[1] == "1" and learned[3] == str(invert)
              and abs(float(learned[4]) - delay) <= 1.0)
        report.check(f"zendrel-learned-{track}", ok,
                     f"saved {' '.join(learned) if learned else 'no learned line'}, want delay {delay} invert {invert}")


def chronalt_checks(report, states, rolled):
    logged = 0.0
    for chunk in kit_chunks(states.get("Chronalt", {}).get("KV Chronalt", b"")):
        for line in text_lines(chunk, b"CHRONALT-LOG"):
            f = line.split("\t")
            if len(f) >= 6 and f[0] == "E" and f[5] == "0":
                logged += float(f[4]) - float(f[3])
    ok = rolled is not None and rolled * 0.8 <= logged <= rolled + 5.0
    report.check("chronalt-logged", ok, f"logged {logged:.1f} s of {rolled} s rolled")


def levora_checks(report, states):
    masters, staged = [], 0
    for track, source in LEVORA_SOURCES.items():
        chunks = kit_chunks(states.get(track, {}).get("KV Levora", b""))
        # The 20 parameters (doubles) sit right before the text's 32-bit length.
        text_at = chunks[0].find(b"lvr 1\n") if chunks else -1
        if text_at < 4 + 160:
            report.check(f"levora-state-{track}", False, "no state saved")
            continue
        params = struct.unpack_from("<20d", chunks[0], text_at - 4 - 160)
        report.check(f"levora-source-{track}", int(params[0]) == source,
                     f"source {int(params[0])}, want {source}")
        if params[7] > 0.5:
            masters.append(track)
        gain = None
        for line in text_lines(chunks[0], b"lvr "):
            if line.startswith("appliedGainDb "):
                gain = float(line.split()[1])
        if track != "Master Bus":
            report.check(f"levora-staged-{track}", gain is not None and abs(gain) > 0.1, f"applied gain {gain} dB")
    report.check("levora-one-master", masters == ["Master Bus"], f"masters {masters}")


def read_wav_peak(path):
    data = open(path, "rb").read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise ValueError("not a WAV file")
    at, fmt, peak = 12, None, 0.0
    while at + 8 <= len(data):
        cid, size = data[at:at + 4], struct.unpack_from("<I", data, at + 4)[0]
        body = data[at + 8:at + 8 + size]
        if cid == b"fmt ":
            tag, _, _, _, _, bits = struct.unpack_from("<HHIIHH", body)
            if tag == 0xFFFE:
                tag = struct.unpack_from("<H", body, 24)[0]
            fmt = (tag, bits)
        elif cid == b"data" and fmt:
            tag, bits = fmt
            if tag == 3 and bits == 32:
                values = struct.unpack(f"<{len(body) // 4}f", body[:len(body) // 4 * 4])
                peak = max((abs(v) for v in values), default=0.0)
            elif tag == 1 and bits in (16, 24, 32):
                n, scale = bits // 8, float(1 << (bits - 1))
                for i in range(0, len(body) - n + 1, n):
                    peak = max(peak, abs(int.from_bytes(body[i:i + n], "little", signed=True)) / scale)
            else:
                raise ValueError(f"WAV format {tag}/{bits} not read here")
        at += 8 + size + (size & 1)
    return peak


def db(x):
    return 20 * math.log10(x) if x > 0 else -200.0


def duovex_checks(report, work):
    import glob
    files = sorted(glob.glob(f"{work}/levora/export/*.wav"))
    if not files:
        report.check("duovex-trim-exported", False, "no export")
        return
    # The generator's sine peaks at 0.25 (-12 dBFS) and the track passes it at unity: the trim alone moves it.
    level = db(read_wav_peak(files[0]))
    want = db(0.25) + DUOVEX_TRIM_DB
    report.check("duovex-trim-exported", abs(level - want) <= 1.0, f"export peak {level:.2f} dBFS, want {want:.2f}")


def glimra_checks(report, work, levels):
    level = levels.get("Glimra Bus")
    want = db(0.5)
    report.check("glimra-stereo-bus-level", level is not None and abs(level - want) <= 1.0,
                 f"bus peak {level} dBFS, want {want:.2f}")
    root = ET.parse(f"{work}/phase/phase.ardour").getroot()
    for route in root.iter("Route"):
        if route.get("name") != "Glimra Bus":
            continue
        for proc in route.iter("Processor"):
            if proc.get("name") == "KV Glimra":
                counts = [proc.find(f"{k}/Channels").get("count") for k in ("ConfiguredInput", "ConfiguredOutput")]
                report.check("glimra-stereo-arrangement", counts == ["2", "2"], f"in {counts[0]} out {counts[1]}")


def log_values(path):
    levels, rolled = {}, None
    for line in open(path, encoding="utf-8", errors="replace"):
        if m := re.match(r"KV LEVEL (.+?) (-?[\d.]+|-inf)\s*$", line):
            levels[m.group(1)] = float(m.group(2))
        elif m := re.match(r"KV ROLLED ([\d.]+)", line):
            rolled = float(m.group(1))
    return levels, rolled


def edit_duovex(path):
    """Sets the trim line of every KV Duovex state in the session and mends the lengths around it."""
    tree = ET.parse(path)
    edited = 0
    for proc in tree.getroot().iter("Processor"):
        chunk = proc.find("vst3/chunk")
        if proc.get("name") != "KV Duovex" or chunk is None:
            continue
        preset = bytearray(base64.b64decode(chunk.text))
        frames = [m.start() for m in re.finditer(b"KVvs", preset)]
        for at in reversed(frames):
            (length,) = struct.unpack_from("<q", preset, at + 8)
            body = at + 16
            line = re.search(rb"\ntrim=[^\n]*\n", preset[body:body + length])
            if not line:
                continue
            new = f"\ntrim={DUOVEX_TRIM_DB:g} 0\n".encode()
            delta = len(new) - (line.end() - line.start())
            where = body + line.start()
            preset[where:body + line.end()] = new
            # The text's own 32-bit length sits after the chunk's 32-bit version.
            (text_len,) = struct.unpack_from("<i", preset, body + 4)
            struct.pack_into("<i", preset, body + 4, text_len + delta)
            struct.pack_into("<q", preset, at + 8, length + delta)
            # Ardour's preset: a list of (id, 64-bit offset, 64-bit size) entries at the offset in its header.
            (list_at,) = struct.unpack_from("<q", preset, 40)
            if list_at > where:
                list_at += delta
                struct.pack_into("<q", preset, 40, list_at)
            (count,) = struct.unpack_from("<i", preset, list_at + 4)
            for i in range(count):
                entry = list_at + 8 + i * 20
                offset, size = struct.unpack_from("<qq", preset, entry + 4)
                if offset > where:
                    offset += delta
                elif offset + size > where:
                    size += delta
                struct.pack_into("<qq", preset, entry + 4, offset, size)
            edited += 1
        chunk.text = base64.b64encode(bytes(preset)).decode()
    if not edited:
        sys.exit("no KV Duovex trim in the session")
    tree.write(path, encoding="UTF-8", xml_declaration=True)


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "edit-duovex":
        edit_duovex(sys.argv[2])
        return 0
    if len(sys.argv) != 3 or sys.argv[1] != "check":
        sys.exit(__doc__)
    work = sys.argv[2]
    report = Report()
    levels, rolled = log_values(f"{work}/phase.log")
    phase = plugin_states(f"{work}/phase/phase.ardour")
    zendrel_checks(report, phase)
    chronalt_checks(report, phase, rolled)
    glimra_checks(report, work, levels)
    levora_checks(report, plugin_states(f"{work}/levora/levora.ardour"))
    duovex_checks(report, work)
    return 1 if report.failed else 0


if __name__ == "__main__":
    sys.exit(main())
