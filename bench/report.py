#!/usr/bin/env python3
"""Turns bench/run.sh's results.tsv into table.txt, report.md, chart.dat and chart.gp.

results.tsv lines:  time PATH MiB ours|peer MILLISECONDS   and   memory PATH MiB ours|peer KIB
"""
import datetime
import os
import platform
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
}
# What the path is handed: the data itself, or its base64 text (4/3 of the data).
TEXT_INPUT = {"sym-decrypt", "verify"}


def main(results, out):
    times = defaultdict(dict)
    memory = defaultdict(dict)
    cipher_ms_per_mib = None
    for line in open(results):
        fields = line.rstrip("\n").split("\t")
        if fields[0] == "cipher":
            cipher_ms_per_mib = float(fields[2])
            continue
        kind, path, mib, side, value = fields
        (times if kind == "time" else memory)[(path, int(mib))][side] = float(value)

    order = [p for p in OURS if any(k[0] == p for k in times)]
    rows = []
    for path in order:
        for mib in sorted(m for (p, m) in times if p == path):
            t = times[(path, mib)]
            m = memory.get((path, mib), {})
            input_mib = mib * (4 / 3 if path in TEXT_INPUT else 1)
            rows.append({
                "path": path, "mib": mib, "ours": t["ours"], "peer": t["peer"], "ratio": t["ours"] / t["peer"],
                "ours_per_mib": t["ours"] / mib, "peer_per_mib": t["peer"] / mib,
                "ours_mem": m.get("ours", float("nan")) / 1024, "peer_mem": m.get("peer", float("nan")) / 1024,
                "input": input_mib,
            })

    def mem(value, input_mib):
        if value != value:
            return "-"
        return f"{value:.1f} ({value / input_mib:.2f}x)"

    header = ["path", "MiB", "ours ms", "peer ms", "ours/peer", "ours ms/MiB", "peer ms/MiB",
              "our extra MiB (x input)", "peer extra MiB (x input)"]
    table = [header]
    for r in rows:
        table.append([r["path"], str(r["mib"]), f"{r['ours']:.2f}", f"{r['peer']:.2f}", f"{r['ratio']:.2f}",
                      f"{r['ours_per_mib']:.3f}", f"{r['peer_per_mib']:.3f}",
                      mem(r["ours_mem"], r["input"]), mem(r["peer_mem"], r["input"])])
    widths = [max(len(row[i]) for row in table) for i in range(len(header))]
    with open(os.path.join(out, "table.txt"), "w") as f:
        for row in table:
            f.write("  ".join(cell.rjust(w) if i else cell.ljust(w) for i, (cell, w) in enumerate(zip(row, widths))))
            f.write("\n")

    goals = Goals(rows, cipher_ms_per_mib)
    with open(os.path.join(out, "report.md"), "w") as f:
        f.write("# Data paths against their peers\n\n")
        f.write(f"Run {datetime.datetime.utcnow():%Y-%m-%d %H:%M} UTC on {platform.machine()}, "
                f"{os.cpu_count()} cores, load average {os.getloadavg()[0]:.1f} at the end. The machine was shared "
                "with other builds, so the figures are noisy (a few percent, more at 1 MiB).\n\n")
        f.write("Times: medians of interleaved runs (ours, peer, ours, ...) in one JVM after warm-up, including "
                "the getter that hands the result to Java; the heap (fixed at 4 GiB and faulted in at start) is "
                "collected, untimed, before each run, so that no side pays for the other's garbage. Memory: the rise of VmHWM over VmRSS in a fresh JVM "
                "for one run after a small warm-up (Java heap included: results reach Java as arrays); "
                "'x input' is relative to what the path is handed (the data, or its base64 text for "
                "sym-decrypt and verify). hash-file's peer is a process, so its whole peak counts.\n\n")
        f.write("| " + " | ".join(header) + " |\n|" + "---|" * len(header) + "\n")
        for row in table[1:]:
            f.write("| " + " | ".join(row) + " |\n")
        f.write("\nPeers: " + "; ".join(f"{p}: {PEERS[p]}" for p in order) + ".\n\n")
        f.write("## Goals\n\n| goal | measured | met |\n|---|---|---|\n")
        for goal, measured, met in goals:
            f.write(f"| {goal} | {measured} | {'yes' if met else '**no**'} |\n")
        f.write("\n![ms per MiB against size](paths.png)\n")

    with open(os.path.join(out, "chart.dat"), "w") as f:
        for path in order:
            for side in ("ours", "peer"):
                f.write(f"# {path} {side}\n")
                for r in rows:
                    if r["path"] == path:
                        f.write(f"{r['mib']} {r[side + '_per_mib']:.5f}\n")
                f.write("\n\n")
    columns = 3
    lines = (len(order) + columns - 1) // columns
    with open(os.path.join(out, "chart.gp"), "w") as f:
        f.write(f"set terminal pngcairo size {columns * 420},{lines * 320} font 'sans,9' noenhanced\n")
        f.write("set output png\n")
        f.write(f"set multiplot layout {lines},{columns} title 'milliseconds per MiB against size (log scale)'\n")
        f.write("set logscale x 2\nset xlabel 'MiB'\nset ylabel 'ms per MiB'\nset yrange [0:*]\nset key below noenhanced\n")
        f.write("set grid\n")
        for k, path in enumerate(order):
            f.write(f"set title '{path}'\n")
            f.write(f"plot data index {2 * k} with linespoints lw 2 title 'ours', "
                    f"data index {2 * k + 1} with linespoints lw 2 dt 2 title '{PEERS[path]}'\n")
        f.write("unset multiplot\n")


def Goals(rows, cipher_ms_per_mib):
    by = {(r["path"], r["mib"]): r for r in rows}
    goals = []

    def add(goal, measured, met):
        goals.append((goal, measured, met))

    for path in ("codec-encode", "codec-decode"):
        worst = max((r["ratio"] for r in rows if r["path"] == path), default=None)
        if worst is not None:
            add(f"{path}: at least as fast as OpenSSL's block function", f"worst ratio {worst:.2f}", worst <= 1.0)
    big = max((m for (p, m) in by if p == "hash-file"), default=None)
    if big is not None:
        r = by[("hash-file", big)]
        add(f"hash-file {big} MiB: at most 1.1 x openssl dgst", f"{r['ratio']:.2f}", r["ratio"] <= 1.1)
        add(f"hash-file {big} MiB: extra peak memory at most 8 MiB", f"{r['ours_mem']:.1f} MiB", r["ours_mem"] <= 8)
    for mib in (16, 128):
        r = by.get(("verify", mib))
        if r:
            add(f"verify {mib} MiB: at most half of BouncyCastle's time", f"{r['ratio']:.2f}", r["ratio"] <= 0.5)
    verify_mem = [r["ours_mem"] / r["input"] for r in rows if r["path"] == "verify" and r["mib"] >= 16]
    if verify_mem:
        add("verify: extra peak memory at most 3.5 x input (16 and 128 MiB)", f"{max(verify_mem):.2f} x",
            max(verify_mem) <= 3.5)
    if ("verify", 16) in by and ("verify", 128) in by:
        growth = by[("verify", 128)]["ours_per_mib"] / by[("verify", 16)]["ours_per_mib"]
        add("verify: cost per MiB at 128 MiB at most 1.1 x that at 16 MiB", f"{growth:.2f}", growth <= 1.1)
    r = by.get(("sign", 16))
    if r:
        add("sign 16 MiB: at most half of BouncyCastle's time", f"{r['ratio']:.2f}", r["ratio"] <= 0.5)
    if cipher_ms_per_mib:
        for path in ("sym-encrypt", "sym-decrypt", "envelope"):
            r = by.get((path, 128))
            if r:
                share = cipher_ms_per_mib / r["ours_per_mib"]
                add(f"{path} 128 MiB: bound by the cipher (openssl speed des-ede3-cbc: {cipher_ms_per_mib:.1f} ms/MiB)",
                    f"{share:.0%} of the bare cipher's speed", share >= 0.9)
    for path in ("sym-encrypt", "sym-decrypt", "envelope", "sign"):
        worst = [r["ours_mem"] / r["input"] for r in rows if r["path"] == path and r["mib"] >= 16]
        if worst:
            add(f"{path}: extra peak memory at most 3 x input (16 and 128 MiB)", f"{max(worst):.2f} x",
                max(worst) <= 3)
    return goals


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
