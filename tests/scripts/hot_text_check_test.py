#!/usr/bin/env python3
"""scripts/hot_text.py --check against a linker map in GNU ld's layout: a rule counts as matched
only when the map places an input section under it in the hot output section."""
import contextlib
import io
import os
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
import hot_text  # noqa: E402

SCRIPT = """SECTIONS
{
  .text.ko_hot :
  {
    *libabsl_synchronization.a:mutex.cc.o(.text.unlikely)
    */main.cc.o(.text.startup)
    *libko_provider.a:gone.cc.o(.text._ZN13korvaneombrix4GoneEv)
    *libko_provider.a:padded.cc.o(.text.startup)
    *libko_provider.a:later.cc.o(.text.startup)
  }
}
INSERT BEFORE .text;
"""
MAP = """.text.ko_hot    0x000000000000a000     0x1000
 *libabsl_synchronization.a:mutex.cc.o(.text.unlikely)
 .text.unlikely
                0x000000000000a000      0xd81 /usr/lib/x86_64-linux-gnu/libabsl_synchronization.a(mutex.cc.o)
                0x000000000000a1f4                absl::Mutex::UnlockSlow()
 */main.cc.o(.text.startup)
 *fill*         0x000000000000ad81        0xf 
 .text.startup  0x000000000000ad90      0x259 CMakeFiles/terraform-provider-korvaneombrix.dir/main.cc.o
 *libko_provider.a:gone.cc.o(.text._ZN13korvaneombrix4GoneEv)
 *libko_provider.a:padded.cc.o(.text.startup)
 *fill*         0x000000000000afe9        0x7 

.text           0x000000000000b000   0x5bf16c
 *(.text.unlikely .text.*_unlikely .text.unlikely.*)
 .text.startup  0x000000000000b000      0x100 /x/libko_provider.a(later.cc.o)
"""


def run(min_percent):
    with tempfile.TemporaryDirectory() as d:
        script, map_path = os.path.join(d, "hot.ld"), os.path.join(d, "plugin.map")
        with open(script, "w") as f:
            f.write(SCRIPT)
        with open(map_path, "w") as f:
            f.write(MAP)
        out, err = io.StringIO(), io.StringIO()
        with contextlib.redirect_stdout(out), contextlib.redirect_stderr(err):
            code = hot_text.check(map_path, script, min_percent)
        return code, out.getvalue().replace(script, "hot.ld"), err.getvalue()


def main():
    failures = []
    # Two of five rules placed something in the hot section: padding alone, a rule the map lists
    # with nothing under it, and a section placed in .text by another rule do not count.
    for min_percent, want_code, want_err in ((0, 0, False), (40, 0, False), (41, 1, True)):
        code, out, err = run(min_percent)
        if out != "hot text: 2 of 5 rules of hot.ld matched (40%), 0.0 MiB laid out\n":
            failures.append("report: %r" % out)
        if code != want_code or bool(err) != want_err:
            failures.append("min %g%%: exit %d, stderr %r" % (min_percent, code, err))
    # The bytes placed per rule, padding left out; a map without the section matches nothing.
    with tempfile.NamedTemporaryFile("w", suffix=".map") as f:
        f.write(MAP)
        f.flush()
        placed = hot_text.matched_rules(f.name)
    want = {"*libabsl_synchronization.a:mutex.cc.o(.text.unlikely)": 0xd81,
            "*/main.cc.o(.text.startup)": 0x259,
            "*libko_provider.a:gone.cc.o(.text._ZN13korvaneombrix4GoneEv)": 0,
            "*libko_provider.a:padded.cc.o(.text.startup)": 0}
    if placed != want:
        failures.append("placed %r" % placed)
    if hot_text.matched_rules(os.devnull):
        failures.append("an empty map matched rules")
    for f in failures:
        print("FAIL:", f, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
