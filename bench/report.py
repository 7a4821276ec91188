#!/usr/bin/env python3
"""Turns bench/run.sh's results.tsv into table.txt, report.md, chart.dat and chart.gp.

results.tsv lines (tab-separated; RUN is 1, 2, 3, ...; TAG a size such as 1K, 64K, 16M, 1G):
  time RUN PATH TAG SIDE MILLISECONDS     (per call; SIDE ours, peer, floor, tool, bc)
  memory RUN PATH TAG SIDE KIB            extra peak memory of one call (VmHWM over VmRSS before)
  retained RUN PATH TAG SIDE KIB          VmRSS after the call less before (the Java heap's growth taken off)
  rss RUN PATH TAG SIDE KIB               peak RSS of a whole process
  note TEXT                               why a part was not measured
Every figure is the median of the runs, with their spread (min-max); a ratio is taken run by run
(ours and the other side of the same run) and then its median and spread.
"""
import datetime
import os
import platform
import statistics
import sys
from collections import defaultdict

PEERS = {
    "hash": "MessageDigest SHA-1",
    "hash-file": "openssl dgst -sha1 (a process)",
    "sym-encrypt": "javax.crypto DESede/CBC + java.util.Base64",
    "sym-decrypt": "java.util.Base64 + javax.crypto DESede/CBC",
    "envelope": "BouncyCastle CMSEnvelopedDataGenerator",
    "verify": "BouncyCastle CMSSignedData verify",
    "sign": "BouncyCastle CMSSignedDataGenerator",
    "codec-encode": "OpenSSL EVP_EncodeBlock",
    "codec-decode": "OpenSSL EVP_DecodeBlock",
    "tool-sign": "openssl cms -sign (a process)",
    "card-sign": "SunPKCS11 SHA256withRSA, same token key",
    "stream-sign": "openssl cms -sign -binary -nodetach (a process)",
    "stream-verify": "openssl cms -verify -binary -noverify (a process)",
}
OURS = {
    "hash": "jniHash + getter",
    "hash-file": "jniHashFile + getter",
    "sym-encrypt": "jniSymEncrypt + getter",
    "sym-decrypt": "jniSymDecrypt + getter",
    "envelope": "jniCertEncrypt + getter",
    "verify": "jniVerifyPKCS7 + content getter",
    "sign": "jniSignPKCS7 + getter (software token)",
    "codec-encode": "EncodeBase64Into",
    "codec-decode": "DecodeBase64Into",
    "tool-sign": "vexo sign --p12, whole process",
    "card-sign": "jniSignPKCS7 + getter on a SoftHSM card",
    "stream-sign": "vexo sign of a file, whole process",
    "stream-verify": "vexo verify --noverify -o of a file, whole process",
    "api-sign": "SigningToken.signFile in a running JVM",
    "api-verify": "Pkcs7.verify(Path) with the content written out, in a running JVM",
}
FLOORS = {
    "hash": "SHA-1 one-shot, digest fetched once",
    "sign": "SHA-256 + base64 of the content + one RSA-2048 signature",
    "verify": "base64 decoding + SHA-256 + base64 of the content + one RSA verification",
    "sym-encrypt": "3DES-CBC encryption + base64",
    "envelope": "3DES-CBC encryption + base64",
    "sym-decrypt": "base64 decoding + 3DES-CBC decryption, one thread",
    "api-sign": "a plain copy of the file into a new file beside it, in the same JVM, in turn with each call",
    "api-verify": "a plain copy of the signature file into a new file beside it, in the same JVM, in turn with each call",
}
TOOLS = {
    "sym-encrypt": "openssl enc -des-ede3-cbc -a -A (a process)",
    "sym-decrypt": "openssl enc -d -des-ede3-cbc -a -A (a process)",
}
BC = {
    "stream-sign": "BouncyCastle CMSSignedDataStreamGenerator (a JVM process)",
    "stream-verify": "BouncyCastle CMSSignedDataParser (a JVM process)",
}
# What the path is handed: the data itself, or its base64 text (4/3 of the data).
TEXT_INPUT = {"sym-decrypt", "verify"}
UNITS = {"K": 1 << 10, "M": 1 << 20, "G": 1 << 30}


def size_bytes(tag):
    return int(tag[:-1]) * UNITS[tag[-1]]


def size_name(tag):
    return f"{tag[:-1]} {tag[-1]}iB"


class Figure:
    """Values of one measure over the runs."""

    def __init__(self, by_run):
        self.by_run = by_run

    def __bool__(self):
        return bool(self.by_run)

    @property
    def median(self):
        return statistics.median(self.by_run.values())

    @property
    def low(self):
        return min(self.by_run.values())

    @property
    def high(self):
        return max(self.by_run.values())

    def spread(self, fmt):
        if len(self.by_run) < 2:
            return f"{self.median:{fmt}}"
        return f"{self.median:{fmt}} ({self.low:{fmt}}-{self.high:{fmt}})"


def ratio(a, b):
    runs = sorted(set(a.by_run) & set(b.by_run))
    return Figure({r: a.by_run[r] / b.by_run[r] for r in runs if b.by_run[r] > 0})


def millis_text(ms):
    if ms < 1:
        return f"{ms * 1000:.2f} us"
    return f"{ms:.2f} ms"


class Results:
    def __init__(self, name):
        self.values = defaultdict(dict)
        self.notes = []
        for line in open(name):
            fields = line.rstrip("\n").split("\t")
            if fields[0] == "note":
                self.notes.append(fields[1])
                continue
            if len(fields) != 6:
                continue
            kind, run, path, tag, side, value = fields
            self.values[(kind, path, tag, side)][int(run)] = float(value)

    def get(self, kind, path, tag, side):
        return Figure(self.values.get((kind, path, tag, side), {}))

    def tags(self, kind, path):
        found = {t for (k, p, t, _) in self.values if k == kind and p == path}
        return sorted(found, key=size_bytes)

    def paths(self, kind):
        return {p for (k, p, _, _) in self.values if k == kind}

    def why(self, part):
        for note in self.notes:
            if note.startswith(part + ":"):
                return note[len(part) + 1:].strip()
        return "not measured (left out)"


def main(results_name, out):
    results = Results(results_name)
    order = [p for p in OURS if p in results.paths("time")]
    rows = []
    for path in order:
        for tag in results.tags("time", path):
            ours = results.get("time", path, tag, "ours")
            if not ours:
                continue
            n = size_bytes(tag)
            input_mib = n / (1 << 20) * (4 / 3 if path in TEXT_INPUT else 1)
            extra = results.get("memory", path, tag, "ours")
            peer_extra = results.get("memory", path, tag, "peer")
            retained = results.get("retained", path, tag, "ours")
            rss = results.get("rss", path, tag, "ours")
            rows.append({
                "path": path, "tag": tag, "ours": ours,
                "per_mib": Figure({r: v / (n / (1 << 20)) for r, v in ours.by_run.items()}),
                "peer": ratio(ours, results.get("time", path, tag, "peer")),
                "floor": ratio(ours, results.get("time", path, tag, "floor")),
                "tool": ratio(ours, results.get("time", path, tag, "tool")),
                "bc": ratio(ours, results.get("time", path, tag, "bc")),
                "extra": Figure({r: v / 1024 / input_mib for r, v in extra.by_run.items()}),
                "peer_extra": Figure({r: v / 1024 / input_mib for r, v in peer_extra.by_run.items()}),
                "extra_mib": Figure({r: v / 1024 for r, v in extra.by_run.items()}),
                "peer_extra_mib": Figure({r: v / 1024 for r, v in peer_extra.by_run.items()}),
                "retained": Figure({r: v / 1024 for r, v in retained.by_run.items()}),
                "rss": Figure({r: v / 1024 for r, v in rss.by_run.items()}),
            })

    def cell(figure, fmt=".2f"):
        return figure.spread(fmt) if figure else "-"

    def extra_cell(r, side):
        # Below 1 MiB of input, or for the file forms, a ratio to the input says little: MiB then.
        if r["path"].startswith("api-") or size_bytes(r["tag"]) < 1 << 20:
            figure = r[side + "_mib"]
            return figure.spread(".2f") + " MiB" if figure else "-"
        figure = r[side]
        return figure.spread(".2f") + " x" if figure else "-"

    header = ["path", "size", "ours per call (ms)", "ours/peer", "ours/floor", "ours/openssl enc", "ours/BC stream",
              "ours ms/MiB", "extra peak (x input)", "peer's extra peak (x input)", "retained MiB", "peak RSS MiB"]
    table = [header]
    for r in rows:
        big = size_bytes(r["tag"]) >= 1 << 20
        table.append([r["path"], size_name(r["tag"]), r["ours"].spread(".3f") if r["ours"].median >= 1
                      else millis_text(r["ours"].median), cell(r["peer"]), cell(r["floor"]), cell(r["tool"]),
                      cell(r["bc"]), f"{r['per_mib'].median:.3f}" if big else "-", extra_cell(r, "extra"),
                      extra_cell(r, "peer_extra"), cell(r["retained"], ".1f"), cell(r["rss"], ".1f")])
    # Columns that no row fills are left out.
    keep = [i for i in range(len(header)) if i < 3 or any(row[i] != "-" for row in table[1:])]
    table = [[row[i] for i in keep] for row in table]
    widths = [max(len(row[i]) for row in table) for i in range(len(table[0]))]
    goals = Goals(results, rows)
    with open(os.path.join(out, "table.txt"), "w") as f:
        for row in table:
            f.write("  ".join(c.rjust(w) if i else c.ljust(w) for i, (c, w) in enumerate(zip(row, widths))) + "\n")
        f.write("\n")
        gw = max(len(g[0]) for g in goals) if goals else 0
        for goal, measured, met, every in goals:
            f.write(f"{goal.ljust(gw)}  {measured}  {met}{'' if every is None else '; every run: ' + every}\n")

    runs = max((max(v) for v in results.values.values() if v), default=0)
    with open(os.path.join(out, "report.md"), "w") as f:
        f.write("# Data paths against their peers and their floors\n\n")
        f.write(f"Run {datetime.datetime.utcnow():%Y-%m-%d %H:%M} UTC on {platform.machine()}, "
                f"{os.cpu_count()} cores, load average {os.getloadavg()[0]:.1f} at the end, {runs} run(s). "
                "The machine was shared with other builds, so the figures are noisy.\n\n")
        f.write("Each figure is the median of the runs, with their spread (min-max) in brackets; a ratio is taken "
                "within each run (the two sides timed in turn in the same run) before its median. Times: medians "
                "of samples taken side after side (ours, peer, floor, openssl enc) in one JVM after warm-up, "
                "including the getter that hands the result to Java; inputs up to 1 MiB are timed in batches and "
                "given per call; the heap (fixed, faulted in at start) is collected, untimed, before each sample. "
                "The floor is the path's primitives alone on one thread (bench/floor.cpp): OpenSSL's digests, "
                "ciphers and RSA and the library's own base64 codec; ours decrypts triple DES on several "
                "threads, so its ours/floor can be below 1. Memory: the rise of VmHWM over VmRSS in a fresh JVM for one call "
                "after a small warm-up (the Java heap included: results reach Java as arrays), relative to what "
                "the path is handed (the data, or its base64 text for sym-decrypt and verify); retained: VmRSS "
                "after the call, collected, less before, in a fresh JVM whose heap is fixed and faulted in at "
                "start. "
                "Whole processes (tool-sign, stream-*): wall time and peak RSS.\n\n")
        f.write("| " + " | ".join(table[0]) + " |\n|" + "---|" * len(table[0]) + "\n")
        for row in table[1:]:
            f.write("| " + " | ".join(row) + " |\n")
        f.write("\nOurs: " + "; ".join(f"{p}: {OURS[p]}" for p in order) + ".\n\n")
        f.write("Peers: " + "; ".join(f"{p}: {PEERS[p]}" for p in order if p in PEERS) + ".\n\n")
        f.write("Floors: " + "; ".join(f"{p}: {FLOORS[p]}" for p in order if p in FLOORS) + ". openssl enc: "
                + "; ".join(f"{p}: {TOOLS[p]}" for p in order if p in TOOLS) + ". BC stream: "
                + "; ".join(f"{p}: {BC[p]}" for p in order if p in BC) + ".\n\n")
        f.write("## Goals\n\n| goal | measured: median (min-max) | met in the median | on every run |\n"
                "|---|---|---|---|\n")
        for goal, measured, met, every in goals:
            f.write(f"| {goal} | {measured} | {met if met == 'yes' else '**' + met + '**'} | {every or '-'} |\n")
        if results.notes:
            f.write("\nNotes: " + "; ".join(results.notes) + ".\n")
        f.write("\n![ms per MiB against size](paths.png)\n")

    Chart(rows, results, order, out)


def Goals(results, rows):
    """Each goal as (goal, measured, 'yes' or 'missed by ...', on every run or None)."""
    by = {(r["path"], r["tag"]): r for r in rows}
    goals = []

    def add(goal, figure, limit, fmt=".2f", unit="", why="not measured (left out)", strict=False, where=""):
        if not figure:
            goals.append((goal, why, "not measured", None))
            return
        ok = (lambda v: v < limit) if strict else (lambda v: v <= limit)
        met = "yes" if ok(figure.median) else f"missed by {figure.median / limit - 1:.0%}"
        every = None if len(figure.by_run) < 2 else ("yes" if all(ok(v) for v in figure.by_run.values()) else "no")
        goals.append((goal, figure.spread(fmt) + unit + where, met, every))

    def row(path, tag):
        return by.get((path, tag), {})

    def field(path, tag, name):
        return row(path, tag).get(name, Figure({}))

    def worst(figures):
        """The worst of several figures run by run."""
        figures = [f for f in figures if f]
        if not figures:
            return Figure({})
        runs = set.intersection(*(set(f.by_run) for f in figures))
        return Figure({r: max(f.by_run[r] for f in figures) for r in runs})

    for path in ("sign", "verify"):
        for tag in ("16M", "128M"):
            add(f"{path} {size_name(tag)}: at most 0.35 x BouncyCastle", field(path, tag, "peer"), 0.35)
            add(f"{path} {size_name(tag)}: at most 1.15 x its floor", field(path, tag, "floor"), 1.15)
    for tag in ("1K", "64K"):
        add(f"verify {size_name(tag)}: faster than BouncyCastle (ours/peer below 1)", field("verify", tag, "peer"), 1.0,
            strict=True)
    ours = field("verify", "1K", "ours")
    add("verify 1 KiB: at most 60 us a call", Figure({r: v * 1000 for r, v in ours.by_run.items()}), 60, ".1f", " us")
    for path, limit, what in (("sign", 1.5, "content"), ("envelope", 1.5, "content"), ("sym-encrypt", 1.5, "content"),
                              ("verify", 1.2, "text handed"), ("sym-decrypt", 1.2, "text handed")):
        add(f"{path}: extra peak memory at most {limit} x the {what} (16 and 128 MiB, the worse)",
            worst([field(path, t, "extra") for t in ("16M", "128M")]), limit, unit=" x")
    retained_rows = [r for r in rows if r["retained"]]
    most = max(retained_rows, key=lambda r: r["retained"].median, default=None)
    add("every path: at most 8 MiB retained after the call (the worst path and size)",
        worst([r["retained"] for r in retained_rows]), 8, ".1f", " MiB",
        where=f" (most: {most['path']} {size_name(most['tag'])})" if most else "")
    for tag in ("1K", "64K", "16M", "128M", "512M"):
        add(f"envelope {size_name(tag)}: at most 1.05 x sym-encrypt",
            ratio(field("envelope", tag, "ours"), field("sym-encrypt", tag, "ours")), 1.05,
            why=results.why("envelope-512") if tag == "512M" else "not measured (left out)")
    add("sym-decrypt 128 MiB: at most 0.3 x openssl enc -d", field("sym-decrypt", "128M", "tool"), 0.3)
    ours = field("hash", "1K", "ours")
    add("hash 1 KiB: at most 1.0 us a call", Figure({r: v * 1000 for r, v in ours.by_run.items()}), 1.0, ".3f", " us")
    add("hash: at its floor (ours/floor at most 1.10 at every size; the worst)",
        worst([r["floor"] for r in rows if r["path"] == "hash"]), 1.10)
    add("card signature RSA-2048 on SoftHSM, 1 KiB: at most 1.05 x SunPKCS11", field("card-sign", "1K", "peer"), 1.05,
        why=results.why("card"))
    ours = field("tool-sign", "1K", "ours")
    add("vexo sign --p12 of 1 KiB: at most 100 ms wall per process", ours, 100, ".1f", " ms", why=results.why("start"))

    stream_why = results.why("stream")
    for op in ("sign", "verify"):
        tags = results.tags("time", f"stream-{op}")
        tag = tags[-1] if tags else "1G"
        add(f"vexo {op} of a {size_name(tag)} file: at most 1.0 x openssl cms", field(f"stream-{op}", tag, "peer"), 1.0,
            why=stream_why)
        add(f"vexo {op} of a {size_name(tag)} file: at most 96 MiB peak RSS, JVM included",
            field(f"stream-{op}", tag, "rss"), 96, ".1f", " MiB", why=stream_why)
    for op in ("sign", "verify"):
        path = f"api-{op}"
        big = [t for t in results.tags("time", path) if size_bytes(t) >= 128 << 20]
        extras = [Figure({r: v / 1024 for r, v in results.get("memory", path, t, "ours").by_run.items()}) for t in big]
        add(f"API {op} of a file: at most 8 MiB extra peak memory at {', '.join(size_name(t) for t in big) or '128 MiB-4 GiB'}"
            " (the worst)", worst(extras), 8, ".2f", " MiB", why=stream_why)
        per_mib = [field(path, t, "per_mib") for t in results.tags("time", path)]
        per_mib = [f for f in per_mib if f]
        flat = Figure({})
        if len(per_mib) >= 2:
            runs = set.intersection(*(set(f.by_run) for f in per_mib))
            flat = Figure({r: max(f.by_run[r] for f in per_mib) / min(f.by_run[r] for f in per_mib) for r in runs})
        names = ", ".join(size_name(t) for t in results.tags("time", path))
        add(f"API {op} of a file: cost per MiB flat within 1.1 x ({names or '16 MiB-4 GiB'}: max/min)", flat, 1.1,
            why=stream_why)
        # The same beyond what the file system alone costs for those bytes (the floor, a plain copy).
        own = []
        for t in results.tags("time", path):
            ours, copy = results.get("time", path, t, "ours"), results.get("time", path, t, "floor")
            mib = size_bytes(t) / (1 << 20)
            own.append(Figure({r: (ours.by_run[r] - copy.by_run[r]) / mib
                               for r in set(ours.by_run) & set(copy.by_run)}))
        own = [f for f in own if f and min(f.by_run.values()) > 0]
        flat = Figure({})
        if len(own) >= 2:
            runs = set.intersection(*(set(f.by_run) for f in own))
            flat = Figure({r: max(f.by_run[r] for f in own) / min(f.by_run[r] for f in own) for r in runs})
        add(f"API {op} of a file: cost per MiB beyond a plain copy of its bytes flat within 1.1 x"
            f" ({names or '16 MiB-4 GiB'}: max/min)", flat, 1.1, why=stream_why)
    return goals


def Chart(rows, results, order, out):
    """ms per MiB against size, one panel per path (the whole-process paths left out)."""
    panels = [p for p in order if not p.startswith(("tool-", "card-"))]
    sides = ("ours", "peer", "floor", "tool", "bc")
    index = 0
    plots = []
    with open(os.path.join(out, "chart.dat"), "w") as f:
        for path in panels:
            lines = []
            for side in sides:
                points = []
                for tag in results.tags("time", path):
                    figure = results.get("time", path, tag, side)
                    if figure:
                        points.append((size_bytes(tag) / (1 << 20), figure.median / (size_bytes(tag) / (1 << 20))))
                if not points:
                    continue
                f.write(f"# {path} {side}\n")
                for mib, value in points:
                    f.write(f"{mib:.6f} {value:.6f}\n")
                f.write("\n\n")
                title = {"ours": "ours", "peer": "peer", "floor": "floor", "tool": "openssl enc",
                         "bc": "BouncyCastle streaming"}[side]
                lines.append(f"data index {index} with linespoints lw 2 dt {sides.index(side) + 1} title '{title}'")
                index += 1
            plots.append((path, lines))
    columns = 3
    height = (len(plots) + columns - 1) // columns or 1
    with open(os.path.join(out, "chart.gp"), "w") as f:
        f.write(f"set terminal pngcairo size {columns * 460},{height * 340} font 'sans,8' noenhanced\n")
        f.write("set output png\n")
        f.write(f"set multiplot layout {height},{columns} title 'milliseconds per MiB against size (log scales)'\n")
        f.write("set logscale x 2\nset logscale y 10\nset xlabel 'MiB'\nset ylabel 'ms per MiB'\n")
        f.write("set key below noenhanced\nset grid\n")
        f.write("set xtics (" + ", ".join(f"'{t}' {size_bytes(t) / (1 << 20)}" for t in
                                          ("1K", "64K", "1M", "16M", "128M", "1G", "4G")) + ")\n")
        for path, lines in plots:
            f.write(f"set title '{path}: {OURS.get(path, path)}'\n")
            f.write("plot " + ", ".join(lines) + "\n")
        f.write("unset multiplot\n")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
