#!/usr/bin/env python3
"""Lays out tests/e2e/scenarios.json: one multi-line object per scenario, keys in a
fixed order, and any value short enough kept on one line. --check only reports."""
import json
import os
import sys

TABLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e", "scenarios.json")
WIDTH = 110
# Scenario keys in the order a reader follows a run; keys not listed come after, sorted.
ORDER = ["name", "dir", "enabled", "install", "emulator_flags", "step_timeout", "changes", "imports",
         "outputs", "refresh_drift", "outside", "generate", "gone_before_destroy", "secrets", "emulator"]


def ordered(scenario):
    keys = [k for k in ORDER if k in scenario] + sorted(k for k in scenario if k not in ORDER)
    return {k: scenario[k] for k in keys}


def dump(value, indent, column=None):
    """The value at this indentation (its first line starting at column): compact when it
    fits, else one member per line."""
    flat = json.dumps(value, ensure_ascii=False)
    column = indent if column is None else column
    if not isinstance(value, (dict, list)) or not value or column + len(flat) <= WIDTH:
        return flat
    pad = " " * (indent + 2)
    if isinstance(value, dict):
        items = []
        for k, v in value.items():
            key = "%s%s: " % (pad, json.dumps(k, ensure_ascii=False))
            items.append(key + dump(v, indent + 2, len(key)))
        return "{\n" + ",\n".join(items) + "\n" + " " * indent + "}"
    items = [pad + dump(v, indent + 2) for v in value]
    return "[\n" + ",\n".join(items) + "\n" + " " * indent + "]"


def layout(doc):
    head = ['  %s: %s' % (json.dumps(k), json.dumps(v, ensure_ascii=False)) for k, v in doc.items() if k != "scenarios"]
    rows = ["    " + dump(ordered(s), 4) for s in doc["scenarios"]]
    return "{\n" + ",\n".join(head + ['  "scenarios": [\n' + ",\n".join(rows) + "\n  ]"]) + "\n}\n"


def main():
    check = "--check" in sys.argv[1:]
    with open(TABLE, encoding="utf-8") as f:
        text = f.read()
    doc = json.loads(text)
    want = layout(doc)
    assert json.loads(want) == doc
    if want == text:
        return 0
    if check:
        print("%s is not laid out; run scripts/format-scenarios.py" % os.path.relpath(TABLE), file=sys.stderr)
        return 1
    with open(TABLE, "w", encoding="utf-8") as f:
        f.write(want)
    return 0


if __name__ == "__main__":
    sys.exit(main())
