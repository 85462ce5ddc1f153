#!/usr/bin/env python3
"""Secrets never reach a log or the host's output: with the plugin's HTTP dumps on (OQ_LOG=TRACE)
and the host at TRACE, a lifecycle of every resource that carries a secret (create, a plan with no
changes, a rotation of each secret, a plan with a wrong private key, import, refresh, destroy)
leaves none of the values, nor their JSON-escaped or URL-encoded forms, in any host output, host
log or plugin log. The state keeps them, marked sensitive.

Exit status: 0 passed, 1 failed, 77 skipped (only with KO_E2E_SKIP=1)."""

import json
import os
import secrets
import sys
import urllib.parse

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run_e2e  # noqa: E402

SCENARIO = {"name": "secrets", "dir": "tests/e2e/configs/secrets"}
# Attributes the state must mark sensitive, per address.
SENSITIVE = {
    "korvaneombrix_database_user.app": ["password"],
    "korvaneombrix_encryption_at_rest.keys": ["aws_kms", "azure_key_vault", "google_cloud_kms"],
}


# Every generated token: each one survives JSON escaping and URL encoding as it is.
TOKENS = []


def secret(kind):
    TOKENS.append("S3cr3t-%s-%s" % (kind, secrets.token_hex(6)))
    return TOKENS[-1]


def secret_set():
    """TF_VAR_* values of one generation of the configuration's secrets."""
    return {
        "TF_VAR_password": secret("pw") + "/+&=%",
        "TF_VAR_aws_secret_access_key": secret("aws"),
        "TF_VAR_azure_secret": secret("az") + " \"quoted\"",
        "TF_VAR_gcp_service_account_key": json.dumps(
            {"type": "service_account", "private_key": secret("gcp") + "\n"}),
    }


def forms(value):
    """The value as written, JSON-escaped and URL-encoded."""
    return {value, json.dumps(value)[1:-1], urllib.parse.quote(value, safe=""),
            urllib.parse.quote_plus(value)}


class SecretsRun(run_e2e.Run):
    def __init__(self, args, scenario):
        super().__init__(args, scenario)
        self.first, self.second = secret_set(), secret_set()
        self.bad_key = secret("badkey")
        self.secrets = [run_e2e.PRIVATE_KEY, self.bad_key] + list(self.first.values()) + \
            list(self.second.values())
        self.use(self.first)

    def use(self, values, **more):
        self.extra_env = dict(values, OQ_LOG="TRACE", **more)

    def plan_and_show(self, cwd, name, *extra, ok=(0, 2), importing=False):
        """Plans to a file and renders it for people; returns the rendering."""
        self.host(cwd, name, "plan", "-no-color", "-input=false", "-detailed-exitcode",
                  "-out=%s.plan" % name, *extra, ok=ok, importing=importing)
        return self.host(cwd, name + "-render", "show", "-no-color", name + ".plan")[1]

    def steps(self):
        cfg = os.path.join(self.work, "config")
        self.copy_config(cfg)
        common = ["-no-color", "-input=false"]
        self.host(cfg, "validate", "validate", "-no-color")
        self.plan_and_show(cfg, "create-plan")
        self.host(cfg, "create", "apply", *common, "create-plan.plan", writes=True)
        self.plan_expect(cfg, "plan-again")

        # Every secret of the configuration rotates: the user and AWS KMS update in place, the
        # other key services are replaced.
        self.use(self.second)
        shown = self.plan_and_show(cfg, "rotate-plan")
        if "sensitive" not in shown:
            raise run_e2e.Failure("the rotation's plan shows no sensitive value:\n" + shown)
        self.host(cfg, "rotate", "apply", *common, "rotate-plan.plan", writes=True)
        self.plan_expect(cfg, "rotate-again")
        self.check_sent(self.second)

        # A wrong private key: the refusal must not repeat it.
        self.use(self.second, TF_VAR_ko_private_key=self.bad_key, KORVANE_OMBRIX_PRIVATE_KEY=self.bad_key)
        self.host(cfg, "wrong-key-plan", "plan", *common, ok=(1,))
        self.use(self.second)

        values = self.state_values(cfg)
        imp = os.path.join(self.work, "import")
        self.copy_config(imp)
        for addr, rid in (("korvaneombrix_project.secrets", "{korvaneombrix_project.secrets.id}"),
                          ("korvaneombrix_database_user.app",
                           "{korvaneombrix_project.secrets.id}-app"),
                          ("korvaneombrix_encryption_at_rest.keys",
                           "{korvaneombrix_project.secrets.id}")):
            self.host(imp, "import-" + addr.split("_")[-1], "import", *common, addr,
                      run_e2e.resolve_template(rid, values), importing=True)
        # The secrets cannot be read back: the imported state plans to set them again.
        self.plan_and_show(imp, "import-plan", importing=True)

        self.host(cfg, "refresh", "apply", *common, "-refresh-only", "-auto-approve")
        self.host(cfg, "show", "show", "-no-color")
        self.host(cfg, "output", "output", "-no-color")
        self.check_state_marks(cfg)
        self.host(cfg, "destroy", "destroy", *common, "-auto-approve", writes=True)
        self.check_dumped()
        self.check_leaks()

    def check_sent(self, values):
        """The service got each rotated secret (the journal holds request bodies), so the
        dumps below did carry them."""
        bodies = "\n".join(r.get("body", "") for r in self.emulator.journal())
        missing = [k for k, v in values.items() if not any(t in v and t in bodies for t in TOKENS)]
        if missing:
            raise run_e2e.Failure("the service never received %s" % ", ".join(missing))

    def check_state_marks(self, cwd):
        _, out = self.host(cwd, "show-json-state", "show", "-json", "-no-color")
        resources = json.loads(out).get("values", {}).get("root_module", {}).get("resources", [])
        marks = {r["address"]: r.get("sensitive_values", {}) for r in resources}
        unmarked = ["%s.%s" % (a, attr) for a, attrs in SENSITIVE.items() for attr in attrs
                    if not marks.get(a, {}).get(attr)]
        if unmarked:
            raise run_e2e.Failure("the state does not mark %s sensitive" % ", ".join(unmarked))

    def check_dumped(self):
        """The plugin did dump its requests, secrets masked: without them this test proves
        nothing."""
        logs = os.path.join(self.work, "logs")
        dumps = [n for n in os.listdir(logs) if n.endswith(".plugin.log")
                 and "API Request Details" in open(os.path.join(logs, n), errors="replace").read()]
        if not dumps:
            raise run_e2e.Failure("no plugin log holds an HTTP dump (OQ_LOG=TRACE)")

    def check_leaks(self):
        """Every file of the run but the JSON renderings of state and plan (which print
        sensitive values by design) and the state files."""
        wanted = set(TOKENS).union(*(forms(s) for s in self.secrets))
        leaks = []
        for root, _, files in os.walk(self.work):
            for name in files:
                path = os.path.join(root, name)
                if ".tfstate" in name or name.endswith(".plan") or ".terraform" in path:
                    continue
                with open(path, errors="replace") as f:
                    text = f.read()
                if name.endswith(".out") and " -json " in text.split("\n", 1)[0]:
                    continue
                leaks += ["%s in %s" % (json.dumps(f), path) for f in wanted if f in text]
        if leaks:
            raise run_e2e.Failure("secrets leaked:\n  " + "\n  ".join(sorted(leaks)))


def main():
    # A private key of this run's own, which the emulator accepts and the provider block gets.
    run_e2e.PRIVATE_KEY = secret("pk")
    run_e2e.load_scenario = lambda source_dir, name: SCENARIO
    run_e2e.Run = SecretsRun
    sys.argv += [] if "--scenario" in sys.argv else ["--scenario", SCENARIO["name"]]
    return run_e2e.main()


if __name__ == "__main__":
    sys.exit(main())
