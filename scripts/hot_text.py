#!/usr/bin/env python3
"""Writes the linker script that lays out the plugin's hot code first and together.

A plugin process starts several times per host command, and each page of code it touches stays
resident (the kernel also maps the cached neighbours of every page it faults in). The code that
runs is spread over the whole binary, so most of the text ends up resident. This script takes
callgrind traces of plugin runs (with --dump-instr=yes --demangle=no --compress-pos=no) and the
linker map of the traced binary, finds every input section that executed, and writes a GNU ld
script placing those sections in one output section ahead of .text.

usage: hot_text.py BINARY MAP OUT.ld TRACE...
       hot_text.py --check MAP SCRIPT [MIN_PERCENT]
The second form reads the linker map of a binary linked with SCRIPT and reports how many of its
rules matched an input section, and the bytes laid out; below MIN_PERCENT it fails.
"""
import bisect
import re
import subprocess
import sys

SECTION_ONLY = re.compile(r"^ (\.text\S*)\s*$")
SECTION_LINE = re.compile(r"^ (\.text\S*)?\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S.*)$")
MEMBER = re.compile(r"^(?:.*/)?([^/(]+\.a)\((.+)\)$")


def input_sections(map_path):
    """(address, size, section, file) of every text input section in the map, by address."""
    out, pending = [], None
    with open(map_path) as f:
        for line in f:
            m = SECTION_ONLY.match(line)
            if m:
                pending = m.group(1)
                continue
            m = SECTION_LINE.match(line)
            name = (m.group(1) or pending) if m else None
            pending = None
            if m and name:
                addr, size = int(m.group(2), 16), int(m.group(3), 16)
                if size:
                    out.append((addr, size, name, m.group(4).strip()))
    out.sort()
    return out


def executed_offsets(trace, binary_name, main_offset):
    """Offsets in the binary of the instructions a trace executed."""
    addrs, main_addrs, ob, fn = set(), [], None, None
    with open(trace) as f:
        for line in f:
            if line.startswith("ob="):
                ob = line[3:].strip()
            elif line.startswith("fn="):
                fn = line[3:].strip()
            elif line.startswith("0x") and ob and ob.endswith("/" + binary_name):
                a = int(line.split()[0], 16)
                addrs.add(a)
                if fn == "main":
                    main_addrs.append(a)
    if not main_addrs:
        return set()
    base = min(main_addrs) - main_offset  # the load address of the position-independent binary
    return {a - base for a in addrs}


def pattern(file_name):
    m = MEMBER.match(file_name)
    if m:
        return "*%s:%s" % (m.group(1), m.group(2))
    return "*/" + file_name.split("/")[-1]


RULE = re.compile(r"^ (\*\S*\(\S+\))\s*$")
PLACED = re.compile(r"^\s+(?:\.\S+)?\s+0x[0-9a-f]+\s+0x([0-9a-f]+)\s+\S")


def matched_rules(map_path, section=".text.ko_hot"):
    """{rule: bytes placed} for each rule the linker map lists in the hot output section."""
    placed, rule, inside = {}, None, False
    with open(map_path) as f:
        for line in f:
            if not inside:
                inside = line.startswith(section + " ") or line.rstrip("\n") == section
                continue
            if line.strip() and not line[0].isspace():
                break  # the next output section
            m = RULE.match(line)
            if m:
                rule = m.group(1)
                placed.setdefault(rule, 0)
                continue
            m = PLACED.match(line)
            if m and rule and not line.lstrip().startswith("*fill*"):
                placed[rule] += int(m.group(1), 16)
    return placed


def check(map_path, script_path, min_percent):
    with open(script_path) as f:
        rules = [l.strip() for l in f if l.startswith("    *")]
    placed = matched_rules(map_path)
    hits = [r for r in rules if placed.get(r)]
    percent = 100.0 * len(hits) / len(rules) if rules else 0.0
    print("hot text: %d of %d rules of %s matched (%.0f%%), %.1f MiB laid out" % (
        len(hits), len(rules), script_path, percent, sum(placed.get(r, 0) for r in hits) / 2**20))
    if percent < min_percent:
        print("hot text: below %g%%: the script no longer fits this build; regenerate it with "
              "scripts/hot-text.sh" % min_percent, file=sys.stderr)
        return 1
    return 0


def main():
    if len(sys.argv) in (4, 5) and sys.argv[1] == "--check":
        sys.exit(check(sys.argv[2], sys.argv[3], float(sys.argv[4]) if len(sys.argv) == 5 else 0.0))
    if len(sys.argv) < 5:
        sys.exit(__doc__)
    binary, map_path, out_path, traces = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
    nm = subprocess.run(["nm", binary], capture_output=True, text=True, check=True).stdout
    main_offset = next(int(l.split()[0], 16) for l in nm.splitlines() if l.endswith(" T main"))
    sections = input_sections(map_path)
    starts = [s[0] for s in sections]
    hot = {}
    for trace in traces:
        for off in executed_offsets(trace, binary.split("/")[-1], main_offset):
            i = bisect.bisect_right(starts, off) - 1
            if i >= 0 and off < sections[i][0] + sections[i][1]:
                hot[sections[i][0]] = sections[i]
    rules, seen = [], set()
    for _, _, name, file_name in sorted(hot.values()):
        rule = "    %s(%s)" % (pattern(file_name), name)
        if rule not in seen:
            seen.add(rule)
            rules.append(rule)
    with open(out_path, "w") as out:
        out.write("/* Generated by scripts/hot_text.py from traced plugin runs: the input sections\n"
                  "   that ran, laid out together ahead of .text. Sections it names that a build\n"
                  "   lacks are simply not matched. */\n")
        out.write("SECTIONS\n{\n  .text.ko_hot :\n  {\n")
        out.write("\n".join(rules) + "\n")
        out.write("  }\n}\nINSERT BEFORE .text;\n")
    print("%d hot sections, %d bytes, from %d traces" %
          (len(rules), sum(s[1] for s in hot.values()), len(traces)))


if __name__ == "__main__":
    main()
