#!/usr/bin/env python3
"""The runner's scan of the host's TRACE log: each warning the host writes when
it tolerates a contract violation (it does so only because we set the legacy
type-system flag) must fail a step; ordinary lines must not."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run_e2e  # noqa: E402

T = "2026-01-02T03:04:05.678Z"
ADDR = '"example.com/korvane/korvaneombrix"'
# OpenTofu 1.12 writes the provider's address escaped inside its own quotes.
ESCAPED = '"provider[\\"example.com/korvane/korvaneombrix\\"]"'

# The host's own texts, as OpenTofu v1.12.6 logs or reports them.
COMPLAINTS = [
    T + " [WARN]  Provider " + ADDR + " produced an invalid plan for korvaneombrix_project.p, but we are "
        "tolerating it because it is using the legacy plugin SDK.\n"
        "    The following problems may be the cause of any confusing errors from downstream operations:\n"
        "      - .name: planned value cty.StringVal(\"a\") does not match config value cty.StringVal(\"b\")",
    T + " [WARN]  Provider " + ADDR + " produced an unexpected new value for korvaneombrix_project.p, but we "
        "are tolerating it because it is using the legacy plugin SDK.",
    T + " [WARN]  Provider " + ADDR + " produced an invalid new value containing null blocks for "
        "\"korvaneombrix_database_user.u\" during refresh",
    T + " [WARN]  Provider " + ADDR + " produced an unexpected new value for korvaneombrix_project.p during refresh.\n"
        "      - .name: was cty.StringVal(\"a\"), but now cty.StringVal(\"b\")",
    T + " [ERROR] vertex \"korvaneombrix_project.p\" error: Provider produced inconsistent final plan",
    T + " [ERROR] vertex \"korvaneombrix_project.p\" error: Provider produced inconsistent result after apply",
    T + " [ERROR] vertex \"korvaneombrix_project.p\" error: Provider produced invalid plan",
    T + " [WARN]  Provider " + ESCAPED + " produced an invalid plan for korvaneombrix_cluster.c1, but we "
        "are tolerating it because it is using the legacy plugin SDK.\n"
        "    - .provider_region_name: planned value cty.StringVal(\"US_EAST_1\") does not match config "
        "value cty.StringVal(\"us-east-1\")",
    T + " [WARN]  Provider " + ESCAPED + " produced an unexpected new value for korvaneombrix_cluster.c1, "
        "but we are tolerating it because it is using the legacy plugin SDK.",
]

BENIGN = [
    T + " [TRACE] provider.terraform-provider-korvaneombrix: [DEBUG] GET /api/ombrix/v1.0/groups -> 200",
    T + " [WARN]  Provider development overrides are in effect",
    T + " [DEBUG] ReferenceTransformer: \"korvaneombrix_project.p\" references: []",
]


def scan(text, importing=False):
    with tempfile.NamedTemporaryFile("w", suffix=".log", delete=False) as f:
        f.write(text + "\n")
    try:
        return run_e2e.protocol_complaints(f.name, importing)
    finally:
        os.unlink(f.name)


class LogPatterns(unittest.TestCase):
    def test_each_host_complaint_fails_a_step_with_its_detail_lines(self):
        for line in COMPLAINTS:
            with self.subTest(line=line.splitlines()[0][30:90]):
                found = scan("\n".join(BENIGN + [line] + BENIGN))
                self.assertEqual(len(found), 1)
                self.assertEqual(found[0], line)

    def test_ordinary_lines_pass(self):
        self.assertEqual(scan("\n".join(BENIGN)), [])

    def test_drift_after_an_import_is_the_only_exception(self):
        drift = COMPLAINTS[3]
        self.assertEqual(scan(drift, importing=True), [])
        escaped = drift.replace(ADDR, ESCAPED)
        self.assertEqual(scan(escaped, importing=True), [])
        self.assertEqual(len(scan(escaped)), 1)
        for line in COMPLAINTS[:3]:
            with self.subTest(line=line.splitlines()[0][30:90]):
                self.assertEqual(len(scan(line, importing=True)), 1)


if __name__ == "__main__":
    unittest.main()
