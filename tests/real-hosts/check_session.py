#!/usr/bin/env python3
"""Reads what Ardour saved and exported in the real-host test and checks it.

  check_session.py edit <work folder>    writes learned corrections into the Zendrel states of the phase session,
                                         staged gains into the Levora states and a -6 dB trim into Duovex's
  check_session.py check <work folder>   checks the sessions, the exports and the session scripts' logs
"""
import base64
import glob
import math
import re
import struct
import sys
import xml.etree.ElementTree as ET

# The Source list's entries that the track names select.
LEVORA_SOURCES = {"Kick In": 39, "Snare Top": 41, "Bass DI": 37, "Lead Vocals": 17, "Master Bus": 24}
DUOVEX_TRIM_DB = -6.0
# Snare Top is the reference; the bottom microphone is 37 samples late and inverted, the overhead 120 late, so the
# top waits 120 samples, the inverted bottom 83 and the overhead none: (delay, invert).
ZENDREL_LEARNED = {"Snare Top": (120, 0), "Snare Bottom": (83, 1), "OH L": (0, 0)}
ZENDREL_RELATIVE = {"Snare Top": 0, "Snare Bottom": 37, "OH L": 120}
# Staged gains written into the Levora tracks (dB), and the generators' levels on them.
LEVORA_STAGED = {"Kick In": -7.0, "Snare Top": -2.5, "Bass DI": 6.0, "Lead Vocals": 3.5}
LEVORA_SIGNAL = {"Kick In": 0.9, "Snare Top": 0.5, "Bass DI": 0.12, "Lead Vocals": 0.3}


def plugin_states(path):
    """{route name: {plug-in name: preset bytes}} of a saved session."""
    states = {}
    for route in ET.parse(path).getroot().iter("Route"):
        for proc in route.iter("Processor"):
            chunk = proc.find("vst3/chunk")
            if proc.get("type") == "vst3" and chunk is not None and chunk.text:
                states.setdefault(route.get("name"), {})[proc.get("name")] = base64.b64decode(chunk.text)
    return states


def kit_frames(preset):
    """(chunk offset, chunk length) of each of our state frames in an Ardour preset: "KVvs", a 32-bit format, the
    chunk's 64-bit length, in format 2 a 32-bit flags word, then the chunk."""
    out, at = [], 0
    while (at := preset.find(b"KVvs", at)) >= 0 and at + 16 <= len(preset):
        fmt, length = struct.unpack_from("<Iq", preset, at + 4)
        body = at + 16 if fmt == 1 else at + 20 if fmt == 2 else -1
        if body < 0 or length < 0 or body + length > len(preset):
            at += 4
            continue
        out.append((body, length))
        at = body + length
    return out


def kit_chunks(preset):
    """The product chunks inside our state frames of an Ardour preset."""
    return [preset[body:body + length] for body, length in kit_frames(preset)]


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
        print(f"{'PASS' if ok else 'FAIL'} {name}: {detail}")
        self.failed = self.failed or not ok


def learned_line(states, track):
    learned = None
    for chunk in kit_chunks(states.get(track, {}).get("KV Zendrel", b"")):
        for line in text_lines(chunk, b"zd "):
            if line.startswith("learned "):
                learned = line.split()
    return learned


def onset(samples):
    """The first frame at a tenth of the peak."""
    peak = max((abs(v) for v in samples), default=0.0)
    return next((i for i, v in enumerate(samples) if peak > 0 and abs(v) >= 0.1 * peak), None)


def zendrel_checks(report, work):
    saved = plugin_states(f"{work}/phase/aligned.ardour")
    exported = {}
    for track, (delay, invert) in ZENDREL_LEARNED.items():
        learned = learned_line(saved, track)
        ok = (learned is not None and len(learned) >= 5 and learned[1] == "1" and learned[3] == str(invert)
              and abs(float(learned[4]) - delay) <= 0.01)
        saved_text = " ".join(learned) if learned else "no learned line"
        report.check(f"zendrel-saved-again-{track}", ok, f"saved {saved_text}, want delay {delay} invert {invert}")
        files = sorted(glob.glob(f"{work}/phase/export/{track}/*.wav"))
        exported[track] = read_wav(files[0])[0] if files else []
    # Corrected, the three tracks carry the same hit at the same frame with the same polarity.
    ref = exported["Snare Top"]
    at = onset(ref)
    for track, samples in exported.items():
        start = onset(samples)
        report.check(f"zendrel-exported-onset-{track}", at is not None and start is not None and start == at,
                     f"first hit at frame {start}, Snare Top's at {at}")
        if track == "Snare Top":
            continue
        corr = 0.0
        if at is not None and len(samples) >= at + 2000 and len(ref) >= at + 2000:
            a, b = ref[at:at + 2000], samples[at:at + 2000]
            den = math.sqrt(sum(x * x for x in a) * sum(y * y for y in b))
            corr = sum(x * y for x, y in zip(a, b)) / den if den > 0 else 0.0
        report.check(f"zendrel-exported-aligned-{track}", corr >= 0.9,
                     f"correlation with Snare Top {corr:.3f} from its first hit, want >= 0.9")


def chronalt_checks(report, states, rolled):
    logged = 0.0
    for chunk in kit_chunks(states.get("Chronalt", {}).get("KV Chronalt", b"")):
        for line in text_lines(chunk, b"CHRONALT-LOG"):
            f = line.split("\t")
            if len(f) >= 6 and f[0] == "E" and f[5] == "0":
                logged += float(f[4]) - float(f[3])
    ok = rolled is not None and rolled * 0.8 <= logged <= rolled + 5.0
    report.check("chronalt-logged", ok, f"logged {logged:.1f} s of {rolled} s rolled")


def levora_params_text(chunk):
    """The 20 parameters (doubles) and the state text of a Levora chunk: the parameters sit right before the text's
    32-bit length."""
    text_at = chunk.find(b"lvr 1\n")
    if text_at < 4 + 160:
        return None, []
    return struct.unpack_from("<20d", chunk, text_at - 4 - 160), text_lines(chunk, b"lvr ")


def levora_checks(report, work):
    states = plugin_states(f"{work}/levora/levora.ardour")
    masters = []
    for track, source in LEVORA_SOURCES.items():
        chunks = kit_chunks(states.get(track, {}).get("KV Levora", b""))
        params, _ = levora_params_text(chunks[0]) if chunks else (None, [])
        if params is None:
            report.check(f"levora-state-{track}", False, "no state saved")
            continue
        report.check(f"levora-source-{track}", int(params[0]) == source,
                     f"source {int(params[0])}, want {source}")
        if params[7] > 0.5:
            masters.append(track)
    report.check("levora-one-master", masters == ["Master Bus"], f"masters {masters}")

    saved = plugin_states(f"{work}/levora/restaged.ardour")
    for track, gain in LEVORA_STAGED.items():
        chunks = kit_chunks(saved.get(track, {}).get("KV Levora", b""))
        _, lines = levora_params_text(chunks[0]) if chunks else (None, [])
        values = dict(line.split(" ", 1) for line in lines if " " in line)
        got, has = values.get("appliedGainDb"), values.get("hasAppliedGain")
        ok = got is not None and abs(float(got) - gain) <= 0.01 and has == "1"
        report.check(f"levora-staged-saved-{track}", ok,
                     f"saved appliedGainDb {got} hasAppliedGain {has}, want {gain}")
        files = sorted(glob.glob(f"{work}/levora/export/{track}/*.wav"))
        # The generator's noise reaches its full level at its first sample; the track passes it at unity.
        level = db(read_wav(files[0])[1]) if files else None
        want = db(LEVORA_SIGNAL[track]) + gain
        report.check(f"levora-staged-exported-{track}", level is not None and abs(level - want) <= 1.0,
                     f"export peak {level if level is None else round(level, 2)} dBFS, want {want:.2f}")


def read_wav(path):
    """(first channel's samples, peak of all channels) of a WAV file."""
    data = open(path, "rb").read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise ValueError("not a WAV file")
    at, fmt, values = 12, None, []
    while at + 8 <= len(data):
        cid, size = data[at:at + 4], struct.unpack_from("<I", data, at + 4)[0]
        body = data[at + 8:at + 8 + size]
        if cid == b"fmt ":
            tag, channels, _, _, _, bits = struct.unpack_from("<HHIIHH", body)
            if tag == 0xFFFE:
                tag = struct.unpack_from("<H", body, 24)[0]
            fmt = (tag, bits, channels)
        elif cid == b"data" and fmt:
            tag, bits, channels = fmt
            if tag == 3 and bits == 32:
                values = list(struct.unpack(f"<{len(body) // 4}f", body[:len(body) // 4 * 4]))
            elif tag == 1 and bits in (16, 24, 32):
                n, scale = bits // 8, float(1 << (bits - 1))
                values = [int.from_bytes(body[i:i + n], "little", signed=True) / scale
                          for i in range(0, len(body) - n + 1, n)]
            else:
                raise ValueError(f"WAV format {tag}/{bits} not read here")
            return values[::max(channels, 1)], max((abs(v) for v in values), default=0.0)
        at += 8 + size + (size & 1)
    return [], 0.0


def db(x):
    return 20 * math.log10(x) if x > 0 else -200.0


def duovex_checks(report, work):
    files = sorted(glob.glob(f"{work}/levora/export/Duovex/*.wav"))
    if not files:
        report.check("duovex-trim-exported", False, "no export")
        return
    # The generator's sine peaks at 0.25 (-12 dBFS) and the track passes it at unity: the trim alone moves it.
    level = db(read_wav(files[0])[1])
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


def edit_texts(path, plugin, find_text, edit):
    """Rewrites a text inside every state of the plug-in in the session and mends the lengths around it.

    find_text(chunk) gives the text's offset in the product chunk, with the text's own 32-bit length right before
    it, or -1; edit(route name, text) gives the new text."""
    tree = ET.parse(path)
    edited = 0
    for route in tree.getroot().iter("Route"):
        for proc in route.iter("Processor"):
            chunk = proc.find("vst3/chunk")
            if proc.get("name") != plugin or chunk is None or not chunk.text:
                continue
            preset = bytearray(base64.b64decode(chunk.text))
            for body, length in reversed(kit_frames(preset)):
                start = find_text(bytes(preset[body:body + length]))
                if start < 4:
                    continue
                (text_len,) = struct.unpack_from("<i", preset, body + start - 4)
                where = body + start
                new = edit(route.get("name"), bytes(preset[where:where + text_len]))
                delta = len(new) - text_len
                preset[where:where + text_len] = new
                struct.pack_into("<i", preset, where - 4, text_len + delta)
                struct.pack_into("<q", preset, body - (8 if preset[body - 16:body - 12] == b"KVvs" else 12),
                                 length + delta)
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
        sys.exit(f"no {plugin} state edited in {path}")
    tree.write(path, encoding="UTF-8", xml_declaration=True)


def replace_line(text, key, line):
    """The text with the line starting with key replaced by line (added when there is none)."""
    lines = text.decode().split("\n")
    at = next((i for i, old in enumerate(lines) if old.startswith(key)), None)
    if at is None:
        lines.insert(1, line)
    else:
        lines[at] = line
    return "\n".join(lines).encode()


def zendrel_text(track, text):
    delay, invert = ZENDREL_LEARNED[track]
    rel = ZENDREL_RELATIVE[track]
    text = replace_line(text, "learned ", f"learned 1 0 {invert} {delay} 0")
    text = replace_line(text, "info ", f"info 1 0 3 {int(rel == 0)} {rel} {delay} {invert} 2 0 0 1")
    return replace_line(text, "rate ", "rate 48000")


def levora_text(track, text):
    if track not in LEVORA_STAGED:
        return text
    text = replace_line(text, "appliedGainDb ", f"appliedGainDb {LEVORA_STAGED[track]:g}")
    return replace_line(text, "hasAppliedGain ", "hasAppliedGain 1")


def edit(work):
    edit_texts(f"{work}/phase/phase.ardour", "KV Zendrel", lambda c: c.find(b"zd 1\n"), zendrel_text)
    levora = f"{work}/levora/levora.ardour"
    edit_texts(levora, "KV Levora", lambda c: c.find(b"lvr 1\n"), levora_text)
    # Duovex's text follows the chunk's 32-bit version and its own length.
    edit_texts(levora, "KV Duovex", lambda c: 8 if re.search(rb"\ntrim=[^\n]*\n", c) else -1,
               lambda _, text: re.sub(rb"\ntrim=[^\n]*\n", f"\ntrim={DUOVEX_TRIM_DB:g} 0\n".encode(), text))


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ("edit", "check"):
        sys.exit(__doc__)
    work = sys.argv[2]
    if sys.argv[1] == "edit":
        edit(work)
        return 0
    report = Report()
    levels, rolled = log_values(f"{work}/phase.log")
    phase = plugin_states(f"{work}/phase/phase.ardour")
    zendrel_checks(report, work)
    chronalt_checks(report, phase, rolled)
    glimra_checks(report, work, levels)
    levora_checks(report, work)
    duovex_checks(report, work)
    return 1 if report.failed else 0


if __name__ == "__main__":
    sys.exit(main())
