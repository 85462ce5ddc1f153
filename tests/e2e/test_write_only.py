#!/usr/bin/env python3
"""Write-only secrets through the real host: a database user's password_wo and the key stores'
*_wo secrets fed from ephemeral variables reach the service and nothing else. After each step
the state file, `show -json` of state and plan, every saved plan file and every log hold none of
the write-only values (as written, JSON-escaped or URL-encoded). A new value without a new
version sends nothing; a version bump sends the new value once; an imported user plans only its
version, and that apply sends the password once (an imported encryption at rest also sets
`aws_kms`, whose apply sends the AWS secret once); the user moves to the stored `password` and
back, and the state forgets the stored one again. A host older than write-only support (OpenTofu
1.8, when KO_E2E_OLD_HOST or the cache holds one) fails validation with a clear message.

Exit status: 0 passed, 1 failed, 77 skipped (only with KO_E2E_SKIP=1)."""

import glob
import json
import os
import secrets
import sys
import urllib.parse
import zipfile

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run_e2e  # noqa: E402

SCENARIO = {"name": "write-only", "dir": "tests/e2e/configs/write-only"}
USER = "korvaneombrix_database_user.app"
KEYS = "korvaneombrix_encryption_at_rest.keys"
USER_PATH = "/api/ombrix/v1.0/groups/%s/databaseUsers"

WRITE_ONLY = []  # every write-only value of the run


def secret(kind):
    WRITE_ONLY.append("Wo-%s-%s" % (kind, secrets.token_hex(6)))
    return WRITE_ONLY[-1]


def generation(password_version, secrets_version):
    """TF_VAR_* values of one generation of write-only secrets and their versions."""
    gcp = json.dumps({"type": "service_account", "private_key": secret("gcp") + "\n"})
    WRITE_ONLY.append(gcp)
    return {
        "TF_VAR_password": secret("pw") + "/+&=%",
        "TF_VAR_password_version": str(password_version),
        "TF_VAR_aws_secret_access_key": secret("aws"),
        "TF_VAR_azure_secret": secret("az") + " \"q\"",
        "TF_VAR_gcp_service_account_key": gcp,
        "TF_VAR_secrets_version": str(secrets_version),
    }


def forms(value):
    """The value as written, JSON-escaped (once and twice) and URL-encoded."""
    once = json.dumps(value)[1:-1]
    return {value, once, json.dumps(once)[1:-1], urllib.parse.quote(value, safe=""),
            urllib.parse.quote_plus(value)}


class WriteOnlyRun(run_e2e.Run):
    def __init__(self, args, scenario):
        super().__init__(args, scenario)
        self.use(generation(1, 1))

    def use(self, values, **more):
        self.values = dict(values, **more)
        self.extra_env = dict(self.values, OQ_LOG="TRACE")

    def mark(self):
        return self.emulator.last_seq()

    def sent_since(self, seq):
        """The API write requests after `seq` as (method, path, decoded body)."""
        out = []
        for r in self.emulator.journal():
            if r.get("seq", 0) <= seq or r.get("method") not in ("POST", "PATCH", "PUT"):
                continue
            if r.get("status") == 401 or not r.get("path", "").startswith("/api/"):
                continue
            try:
                body = json.loads(r.get("body") or "{}")
            except ValueError:
                body = {}
            out.append((r["method"], r["path"], body))
        return out

    def expect_sent(self, seq, step, password=None, keys=None):
        """The service got exactly this password (once) and these key-store secrets (once) since
        `seq`; None: none of them."""
        sent = self.sent_since(seq)
        passwords = [b["password"] for m, p, b in sent if "/databaseUsers" in p and "password" in b]
        got_keys = [(b.get("awsKms", {}).get("secretAccessKey"),
                     b.get("azureKeyVault", {}).get("secret"),
                     b.get("googleCloudKms", {}).get("serviceAccountKey"))
                    for m, p, b in sent if p.endswith("/encryptionAtRest")]
        got_keys = [k for k in got_keys if any(k)]
        want_pw = [] if password is None else [password]
        want_keys = [] if keys is None else [keys]
        if passwords != want_pw or got_keys != want_keys:
            raise run_e2e.Failure("step %s: the service received passwords %r and key secrets %r, "
                                  "expected %r and %r" % (step, passwords, got_keys, want_pw, want_keys))

    def key_secrets(self):
        v = self.values
        return (v["TF_VAR_aws_secret_access_key"], v["TF_VAR_azure_secret"],
                v["TF_VAR_gcp_service_account_key"])

    def apply(self, cwd, name, *extra):
        self.host(cwd, name, "apply", "-no-color", "-input=false", "-auto-approve", *extra,
                  writes=True)

    def show_plan(self, cwd, name):
        """Plans to a file and renders it as JSON (both are scanned for leaks); the plan's code."""
        code, _ = self.host(cwd, name, "plan", "-no-color", "-input=false", "-detailed-exitcode",
                            "-out=%s.plan" % name, ok=(0, 2))
        self.host(cwd, name + "-json", "show", "-json", "-no-color", name + ".plan")
        return code

    def steps(self):
        cfg = os.path.join(self.work, "config")
        self.copy_config(cfg)
        self.host(cfg, "validate", "validate", "-no-color")
        self.show_plan(cfg, "create-plan")
        seq = self.mark()
        self.host(cfg, "create", "apply", "-no-color", "-input=false", "create-plan.plan",
                  writes=True)
        self.expect_sent(seq, "create", self.values["TF_VAR_password"], self.key_secrets())
        self.plan_expect(cfg, "plan-again")
        self.check_no_trace(cfg, "create")

        # A new value under the same version plans nothing and sends nothing.
        self.use(generation(1, 1))
        self.plan_expect(cfg, "new-value-same-version")
        seq = self.mark()
        self.apply(cfg, "apply-same-version")
        self.expect_sent(seq, "apply-same-version")

        # A version bump sends the new value once.
        self.use(generation(2, 2))
        self.plan_expect(cfg, "rotate-plan", expect={USER: "update", KEYS: "update"})
        seq = self.mark()
        self.apply(cfg, "rotate")
        self.expect_sent(seq, "rotate", self.values["TF_VAR_password"], self.key_secrets())
        self.plan_expect(cfg, "rotate-again")
        self.check_no_trace(cfg, "rotate")

        # Import knows no write-only value nor its version: the user's first plan records the
        # version only, and its apply sends the password once. Encryption at rest reads every
        # key store's settings back but none of its secrets, so its plan records the secrets'
        # version (and the AWS map's own spelling of its region, which sends nothing), and its
        # apply sends each key store's secret once.
        values = self.state_values(cfg)
        project = values["korvaneombrix_project.wo"]["id"]
        imp = os.path.join(self.work, "import")
        self.copy_config(imp)
        os.remove(os.path.join(imp, "main.tf"))
        with open(os.path.join(cfg, "main.tf")) as f:
            text = f.read()
        with open(os.path.join(imp, "main.tf"), "w") as f:
            f.write(text)
        for addr, rid in (("korvaneombrix_project.wo", project), (USER, project + "-app"),
                          (KEYS, project)):
            self.host(imp, "import-" + addr.split(".")[-1], "import", "-no-color",
                      "-input=false", addr, rid, importing=True)
        imported = self.state_values(imp)
        held = {"%s.%s" % (a, k): v for a in (USER, KEYS) for k, v in imported[a].items()
                if "_wo" in k and v is not None}
        if held:
            raise run_e2e.Failure("the imported objects hold %r" % held)
        _, changes, _ = self.planned_actions(imp, "import-plan", ())
        found = sorted((addr, action, sorted(k for k in set(before) | set(after)
                                             if before.get(k) != after.get(k)))
                       for addr, _, action, _, before, after in changes)
        want = sorted([(KEYS, "update", ["aws_kms", "secrets_wo_version"]),
                       (USER, "update", ["password_wo_version"])])
        if found != want:
            raise run_e2e.Failure("the first plan after import is %r, expected %r" % (found, want))
        seq = self.mark()
        self.apply(imp, "import-apply")
        self.expect_sent(seq, "import-apply", self.values["TF_VAR_password"], self.key_secrets())
        self.plan_expect(imp, "import-again")
        self.check_no_trace(imp, "import")

        # To the stored password and back: the state forgets the stored one again.
        plain = "Plain-" + secrets.token_hex(6)
        self.use(self.values, TF_VAR_plain_password=plain)
        self.plan_expect(cfg, "to-password-plan", expect={USER: "update"})
        seq = self.mark()
        self.apply(cfg, "to-password")
        self.expect_sent(seq, "to-password", plain)
        if self.state_values(cfg)[USER].get("password") != plain:
            raise run_e2e.Failure("the stored password is not in the state")
        self.use(generation(3, 2))
        self.plan_expect(cfg, "to-password-wo-plan", expect={USER: "update"})
        seq = self.mark()
        self.apply(cfg, "to-password-wo")
        self.expect_sent(seq, "to-password-wo", self.values["TF_VAR_password"])
        with open(os.path.join(cfg, "terraform.tfstate")) as f:
            if plain in f.read():
                raise run_e2e.Failure("the state still holds the stored password after the move")
        self.plan_expect(cfg, "to-password-wo-again")
        self.check_no_trace(cfg, "switch")

        self.host(cfg, "refresh", "apply", "-no-color", "-input=false", "-refresh-only",
                  "-auto-approve")
        self.host(cfg, "destroy", "destroy", "-no-color", "-input=false", "-auto-approve",
                  writes=True)
        self.check_no_trace(self.work, "the run", everything=True)
        self.old_host()

    def check_no_trace(self, cwd, when, everything=False):
        """No write-only value in cwd's state, its `show -json`, its plan files (their JSON and
        their packed members) or, with `everything`, any file of the run but the emulator's log
        (the service side)."""
        if not everything:
            self.host(cwd, "show-json-" + when.replace(" ", "-"), "show", "-json", "-no-color")
        wanted = set().union(*(forms(s) for s in WRITE_ONLY))
        leaks = []

        def scan(text, where):
            leaks.extend("%s in %s" % (json.dumps(w), where) for w in wanted if w in text)

        logs = os.path.join(self.work, "logs")
        files = glob.glob(os.path.join(cwd, "**", "*"), recursive=True) if everything else \
            glob.glob(os.path.join(cwd, "*.tfstate*")) + glob.glob(os.path.join(cwd, "*.plan")) + \
            glob.glob(os.path.join(logs, "*"))
        for path in files:
            if not os.path.isfile(path) or path.endswith("emulator.log") or "/.terraform/" in path:
                continue
            if path.endswith(".plan") and zipfile.is_zipfile(path):
                with zipfile.ZipFile(path) as z:
                    for member in z.namelist():
                        scan(z.read(member).decode("latin-1"), "%s:%s" % (path, member))
                continue
            with open(path, errors="replace") as f:
                scan(f.read(), path)
        if leaks:
            raise run_e2e.Failure("after %s write-only values were found:\n  %s" % (
                when, "\n  ".join(sorted(set(leaks)))))

    def old_host(self):
        """On a host without write-only support, validation refuses a set password_wo."""
        old = os.environ.get("KO_E2E_OLD_HOST") or next(iter(sorted(glob.glob(os.path.join(
            os.path.expanduser("~"), ".cache", "korvaneombrix", "tofu-v1.8.*", "tofu")))), None)
        if not old or not os.access(old, os.X_OK) or os.path.basename(self.args.host) != "tofu":
            print("  (no OpenTofu 1.8 host: its refusal is not checked here)", flush=True)
            return
        cwd = os.path.join(self.work, "old-host")
        os.makedirs(cwd)
        with open(os.path.join(self.args.source_dir, SCENARIO["dir"], "versions.tf")) as f:
            versions = f.read()
        with open(os.path.join(cwd, "main.tf"), "w") as f:
            f.write(versions + '\nvariable "password" {\n  type = string\n}\n\n'
                    'resource "korvaneombrix_database_user" "app" {\n'
                    '  project_id    = "5f0a0d0e0c0b0a0908070606"\n  username      = "app"\n'
                    '  database_name = "admin"\n  password_wo   = var.password\n}\n')
        host, self.args.host = self.args.host, old
        try:
            _, out = self.host(cwd, "old-host-plan", "plan", "-no-color", "-input=false", ok=(1,))
            text = " ".join(self.last_step[2].split())
        finally:
            self.args.host = host
        for part in ('"password_wo" is write-only', "OpenTofu 1.11 or later"):
            if part not in text:
                raise run_e2e.Failure("OpenTofu 1.8 did not refuse password_wo with the message "
                                      "(missing %r):\n%s" % (part, text))
        print("  (OpenTofu 1.8 refused password_wo)", flush=True)


def main():
    run_e2e.load_scenario = lambda source_dir, name: SCENARIO
    run_e2e.Run = WriteOnlyRun
    sys.argv += [] if "--scenario" in sys.argv else ["--scenario", SCENARIO["name"]]
    return run_e2e.main()


if __name__ == "__main__":
    sys.exit(main())
