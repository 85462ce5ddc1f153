#!/usr/bin/env python3
"""Runs one example configuration end to end: the real host drives our plugin
against a local emulator through validate, plan, apply, a no-change plan,
import into a fresh state, refresh and destroy.

Exit status: 0 passed, 1 failed, 77 skipped (only with KO_E2E_SKIP=1)."""

import argparse
import fnmatch
import json
import os
import queue
import re
import shutil
import subprocess
import sys
import threading
import time
import urllib.parse
import urllib.request
import zipfile

SKIP = 77
SOURCE_ADDR = "example.com/korvane/korvaneombrix"
PUBLIC_KEY = "e2e-public-key"
PRIVATE_KEY = "e2e-private-0123456789abcdef"

# Host log lines that mean our plugin broke the protocol's plan/apply contract (a host that
# tolerates a fault only logs it). The host writes `Provider "<address>" produced an invalid plan
# for ..., but we are tolerating it ...`, the address plain or, in OpenTofu 1.12, escaped as
# `"provider[\"example.com/...\"]"`; none of these patterns includes the address.
BAD_LOG_PATTERNS = [
    re.compile(p, re.IGNORECASE)
    for p in (
        r"invalid plan",
        r"produced an invalid new value",
        r"unexpected new value",
        r"tolerating",
        r"inconsistent",
        r"Provider produced",
    )
]

# Requests that change the service; steps that only read must send none.
WRITE_METHODS = {"POST", "PUT", "PATCH", "DELETE"}


# Why the host defers a data source's read to apply: it depends on a pending change, or its
# arguments are only known after apply (e.g. the identifier of an object being replaced).
DEFERRED_READS = ("read_because_dependency_pending", "read_because_config_unknown")


class Failure(Exception):
    """A failed scenario step, with the text shown to the developer; `logged`
    when the text already holds the step's logs."""

    def __init__(self, text, logged=False):
        super().__init__(text)
        self.logged = logged


def default_host(source_dir):
    """The host binary: KO_E2E_HOST, else the one scripts/install-host.sh recorded,
    else where it would put the pinned release."""
    for var in ("KO_E2E_HOST", "KO_HOST_BIN"):
        if os.environ.get(var):
            return shutil.which(os.environ[var]) or os.environ[var]
    cache = os.path.join(os.environ.get("XDG_CACHE_HOME") or os.path.join(os.path.expanduser("~"), ".cache"),
                         "korvaneombrix")
    recorded = os.path.join(cache, "host")
    if os.path.exists(recorded):
        return os.path.realpath(recorded)
    with open(os.path.join(source_dir, "scripts", "host-version")) as f:
        version = f.read().strip()
    return os.path.join(cache, "tofu-" + version, "tofu")


def load_scenario(source_dir, name):
    with open(os.path.join(source_dir, "tests", "e2e", "scenarios.json")) as f:
        table = json.load(f)["scenarios"]
    for s in table:
        if s["name"] == name:
            return s
    raise Failure("unknown scenario %r; known: %s" % (name, ", ".join(s["name"] for s in table)))


def tail(path, lines=60):
    try:
        with open(path, errors="replace") as f:
            return "".join(f.readlines()[-lines:])
    except OSError:
        return "(no %s)\n" % path


class Emulator:
    """The local service emulator on a free loopback port, with fast state changes."""

    def __init__(self, binary, log_path, extra_flags=()):
        self.log_path = log_path
        self.log = open(log_path, "w")
        args = [binary, "--addr", "127.0.0.1:0", "--public-key", PUBLIC_KEY, "--private-key", PRIVATE_KEY]
        args += emulator_fast_flags(binary) + list(extra_flags)
        # Extra emulator flags for a whole run, e.g. KO_EMULATOR_ARGS=--no-nonce-reuse.
        args += os.environ.get("KO_EMULATOR_ARGS", "").split()
        self.proc = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=self.log, text=True)
        lines = queue.Queue()
        threading.Thread(target=lambda: lines.put(self.proc.stdout.readline()), daemon=True).start()
        try:
            first = lines.get(timeout=20).strip()
        except queue.Empty:
            first = ""
        if not first.endswith("/api/ombrix/v1.0/"):
            self.stop()
            raise Failure("emulator did not print its base URL (got %r)\n%s" % (first, tail(log_path)))
        self.base_url = first
        self.root = first[: -len("api/ombrix/v1.0/")]
        # Keep draining stdout so the emulator never blocks on a full pipe.
        threading.Thread(target=lambda: [None for _ in self.proc.stdout], daemon=True).start()

    def api(self, path):
        """GET on the emulated admin API with the scenario's key pair; decoded JSON."""
        passwords = urllib.request.HTTPPasswordMgrWithDefaultRealm()
        passwords.add_password(None, self.base_url, PUBLIC_KEY, PRIVATE_KEY)
        auth = urllib.request.HTTPDigestAuthHandler(passwords)
        opener = urllib.request.build_opener(auth)
        try:
            with opener.open(self.base_url + path + "?itemsPerPage=500", timeout=10) as r:
                return json.load(r)
        except Exception as e:  # noqa: BLE001 - any failure here is a scenario failure
            raise Failure("emulator API GET %s failed: %s" % (path, e))

    def control(self, path, body):
        """POST to the emulator's control API (e.g. "state" to change an object outside the
        provider); decoded JSON."""
        req = urllib.request.Request(self.root + "__control/" + path, data=json.dumps(body).encode(),
                                     headers={"Content-Type": "application/json"}, method="POST")
        try:
            with urllib.request.urlopen(req, timeout=10) as r:
                return json.load(r)
        except Exception as e:  # noqa: BLE001 - any failure here is a scenario failure
            raise Failure("emulator control POST %s %s failed: %s" % (path, json.dumps(body), e))

    def journal(self):
        """The emulator's request journal, oldest first."""
        try:
            with urllib.request.urlopen(self.root + "__control/journal", timeout=10) as r:
                return json.load(r).get("requests", [])
        except Exception as e:  # noqa: BLE001 - any failure here is a scenario failure
            raise Failure("emulator journal GET failed: %s" % e)

    def write_requests(self, seq):
        """"METHOD path" (below the API base path, without the query) of every request after
        `seq` that changed the service, in the order the emulator received them."""
        out = []
        for r in self.journal():
            path = r.get("path", "")
            if r.get("seq", 0) <= seq or r.get("method") not in WRITE_METHODS or r.get("status") == 401:
                continue
            if path.startswith("/api/ombrix/v1.0/"):
                out.append("%s %s" % (r["method"], path[len("/api/ombrix/v1.0/"):].split("?")[0]))
        return out

    def last_seq(self):
        return max((r.get("seq", 0) for r in self.journal()), default=0)

    def writes_since(self, seq):
        """API requests after `seq` that would change the service (digest
        challenges, answered 401 before anything happens, excluded)."""
        return ["%s %s -> %s" % (r.get("method"), r.get("path"), r.get("status"))
                for r in self.journal()
                if r.get("seq", 0) > seq and r.get("method") in WRITE_METHODS
                and r.get("path", "").startswith("/api/") and r.get("status") != 401]

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.log.close()


def emulator_fast_flags(binary):
    """Delay flags the emulator knows of, all set to zero, read from its --help."""
    try:
        out = subprocess.run([binary, "--help"], capture_output=True, text=True, timeout=10)
        text = out.stdout + out.stderr
    except (OSError, subprocess.TimeoutExpired):
        return []
    flags = sorted(set(re.findall(r"(--[a-z0-9-]*delay[a-z0-9-]*)", text)))
    return [a for f in flags for a in (f, "0")]


class Run:
    """One scenario run: a work directory, the host environment and its steps."""

    def __init__(self, args, scenario):
        self.args = args
        self.scenario = scenario
        self.work = os.path.join(args.work_dir, scenario["name"])
        shutil.rmtree(self.work, ignore_errors=True)
        os.makedirs(os.path.join(self.work, "logs"))
        self.step_no = 0
        self.emulator = None
        self.last_step = None
        # Installing from a local mirror instead of dev_overrides ("install": "mirror").
        self.mirror = MirrorInstall(self) if scenario.get("install") == "mirror" else None
        self.extra_env = {}

    def env(self, step_log):
        env = dict(os.environ)
        env.update(
            TF_CLI_CONFIG_FILE=self.cli_config,
            TF_LOG="TRACE",
            TF_LOG_PATH=step_log,
            TF_IN_AUTOMATION="1",
            TF_INPUT="0",
            CHECKPOINT_DISABLE="1",
            OQ_LOG="DEBUG",
            KORVANE_OMBRIX_PUBLIC_KEY=PUBLIC_KEY,
            KORVANE_OMBRIX_PRIVATE_KEY=PRIVATE_KEY,
            KORVANE_OMBRIX_BASE_URL=self.emulator.base_url,
            # for configurations that set the provider's arguments themselves
            TF_VAR_ko_public_key=PUBLIC_KEY,
            TF_VAR_ko_private_key=PRIVATE_KEY,
            TF_VAR_ko_base_url=self.emulator.base_url,
        )
        env.pop("TF_DATA_DIR", None)
        env.update(self.extra_env)
        return env

    def host(self, cwd, name, *argv, ok=(0,), importing=False, writes=False):
        """Runs one host command; returns (exit code, stdout). Fails on an
        unexpected exit code, on protocol complaints in its TRACE log, or,
        unless `writes`, when it sent the service a request that changes it."""
        self.step_no += 1
        base = os.path.join(self.work, "logs", "%02d-%s" % (self.step_no, name))
        step_log = base + ".host.log"
        cmd = [self.args.host] + list(argv)
        mark = None if writes else self.emulator.last_seq()
        started = time.monotonic()
        try:
            p = subprocess.run(
                cmd, cwd=cwd, env=self.env(step_log), capture_output=True, text=True,
                timeout=self.scenario.get("step_timeout", 900),
            )
            code, out, err = p.returncode, p.stdout, p.stderr
        except subprocess.TimeoutExpired as e:
            code, out, err = "timeout", e.stdout or "", e.stderr or ""
            out = out.decode(errors="replace") if isinstance(out, bytes) else out
            err = err.decode(errors="replace") if isinstance(err, bytes) else err
        with open(base + ".out", "w") as f:
            f.write("$ %s\n(exit %s, %.1fs)\n%s\n--- stderr ---\n%s" % (
                " ".join(cmd), code, time.monotonic() - started, out, err))
        split_plugin_log(step_log, base + ".plugin.log")
        self.last_step = (base, out, err)
        print("  %-24s exit %-4s %5.1fs" % (name, code, time.monotonic() - started), flush=True)
        if code not in ok:
            raise Failure(self.explain(
                "step %s: `%s` exited %s (expected %s)" % (name, " ".join(argv), code, ok), base, out, err),
                logged=True)
        bad = protocol_complaints(step_log, importing, self.scenario.get("refresh_drift", ()))
        if bad:
            raise Failure(self.explain(
                "step %s: the host reported protocol problems in our plugin:\n%s" % (name, "\n".join(bad)),
                base, out, err), logged=True)
        written = [] if writes else self.emulator.writes_since(mark)
        if written:
            raise Failure(self.explain(
                "step %s: a step that only reads changed the service:\n  %s" % (name, "\n  ".join(written)),
                base, out, err), logged=True)
        return code, out

    def explain(self, headline, base, out, err):
        return "%s\n--- host stdout ---\n%s\n--- host stderr ---\n%s\n--- host log (tail) ---\n%s" \
            "--- plugin log (tail) ---\n%s--- emulator log (tail) ---\n%s\nfull logs: %s" % (
                headline, out[-6000:], err[-6000:], tail(base + ".host.log", 40),
                tail(base + ".plugin.log", 40), tail(self.emulator.log_path, 20), os.path.dirname(base))

    def write_cli_config(self):
        if self.mirror:
            return self.mirror.write_cli_config()
        self.cli_config = os.path.join(self.work, "cli.tfrc")
        with open(self.cli_config, "w") as f:
            f.write('provider_installation {\n  dev_overrides {\n    "%s" = "%s"\n  }\n}\n' % (
                SOURCE_ADDR, os.path.abspath(self.args.build_dir)))

    def copy_config(self, dest):
        src = os.path.join(self.args.source_dir, self.scenario["dir"])
        if not os.path.isdir(src):
            raise Failure("scenario directory %s does not exist" % src)
        # import-by-*.tf: the reference pages' import examples, not part of the configuration.
        shutil.copytree(src, dest, ignore=shutil.ignore_patterns(
            ".terraform*", "*.tfstate*", "terraform.tfvars", "import-by-*.tf"))

    def state_values(self, cwd):
        """address -> attribute values of every resource in cwd's state."""
        _, out = self.host(cwd, "show-state", "show", "-json", "-no-color")
        doc = json.loads(out) if out.strip() else {}
        found = {}

        def walk(module):
            for r in module.get("resources", []):
                found[r["address"]] = r.get("values", {})
            for child in module.get("child_modules", []):
                walk(child)

        walk(doc.get("values", {}).get("root_module", {}))
        return found

    def planned_actions(self, cwd, name, extra):
        """Plans to a file; returns its detailed exit code, [(address, mode,
        action, reason, before, after)] for every resource change that is not
        a no-op, and the names of the outputs it changes."""
        code, _ = self.host(cwd, name, "plan", "-no-color", "-input=false", "-detailed-exitcode",
                            "-out=" + name + ".plan", *extra, ok=(0, 2))
        self.unknown_outputs = []
        if code == 0:
            return code, [], []
        _, out = self.host(cwd, name + "-show", "show", "-json", "-no-color", name + ".plan")
        doc = json.loads(out)
        outputs = sorted(k for k, c in doc.get("output_changes", {}).items() if c.get("actions") != ["no-op"])
        # Outputs the plan leaves "(known after apply)".
        self.unknown_outputs = sorted(k for k, c in doc.get("output_changes", {}).items()
                                      if c.get("after_unknown"))
        found = []
        for rc in doc.get("resource_changes", []):
            actions = rc["change"]["actions"]
            if actions == ["no-op"]:
                continue
            action = "replace" if sorted(actions) == ["create", "delete"] else "/".join(actions)
            found.append((rc["address"], rc.get("mode"), action, rc.get("action_reason"),
                          rc["change"].get("before") or {}, rc["change"].get("after") or {}))
        return code, found, outputs

    def plan_expect(self, cwd, name, extra=(), expect=None, ignore=None, known_outputs=()):
        """Fails unless the plan holds exactly the expected actions per address
        (none by default, which means detailed exit code 0); updates touching
        only `ignore` attributes, and data reads deferred behind an expected
        change, are allowed. The `known_outputs` must stay known in the plan."""
        expect, ignore = expect or {}, ignore or {}
        problems, deferred, changes_seen = [], [], False
        seen = set()
        code, changes, outputs = self.planned_actions(cwd, name, extra)
        problems += ["output %s: known after apply" % o for o in known_outputs
                     if o in self.unknown_outputs]
        for addr, mode, action, reason, before, after in changes:
            if mode == "data" and reason in DEFERRED_READS:
                deferred.append(addr)
                continue
            seen.add(addr)
            if expect.get(addr) == action:
                changes_seen = True
                continue
            if action == "update" and ignore.get(addr):
                changed = {k for k in set(before) | set(after) if before.get(k) != after.get(k)}
                if changed <= set(ignore[addr]):
                    changes_seen = True
                    continue
                problems.append("%s: update of %s" % (addr, ", ".join(sorted(changed))))
                continue
            problems.append("%s: %s (expected %s)" % (addr, action, expect.get(addr, "no change")))
        problems += ["%s: no %s planned" % (a, expect[a]) for a in sorted(set(expect) - seen)]
        if not changes_seen:
            problems += ["%s: read deferred to apply" % a for a in deferred]
        if code != 0 and not expect and not ignore and not problems:
            problems.append("exit code %s instead of 0 (changed outputs: %s)" % (
                code, ", ".join(outputs) or "none"))
        if problems:
            raise Failure("step %s: unexpected plan:\n  %s" % (name, "\n  ".join(problems)))

    def check_emulator(self, when, after_destroy=False):
        for check in self.scenario.get("emulator", []):
            want = 0 if after_destroy else check["count"]
            got = emulator_count(self.emulator, check["kind"])
            if got != want:
                raise Failure("after %s the emulator holds %d %s, expected %d\n%s" % (
                    when, got, check["kind"], want, tail(self.emulator.log_path, 20)))

    def run(self):
        self.write_cli_config()
        self.emulator = Emulator(self.args.emulator, os.path.join(self.work, "emulator.log"),
                                 self.scenario.get("emulator_flags", []))
        try:
            self.steps()
        except Failure as e:
            if e.logged or self.last_step is None:
                raise
            raise Failure(self.explain(str(e) + "\n(logs of the last host step follow)", *self.last_step),
                          logged=True)
        finally:
            self.emulator.stop()

    def steps(self):
        if "temporary_user" in self.scenario:
            return TemporaryUserSteps(self).run()
        cfg = os.path.join(self.work, "config")
        self.copy_config(cfg)
        if self.mirror:
            self.mirror.init(cfg)
        common = ["-no-color", "-input=false"]
        self.host(cfg, "version", "version")
        self.host(cfg, "validate", "validate", "-no-color")
        self.check_refused(cfg)
        # The first apply takes the saved plan (no re-plan in its process);
        # the changes below plan again inside apply.
        self.host(cfg, "plan", "plan", *common, "-detailed-exitcode", "-out=first.plan", ok=(0, 2))
        self.host(cfg, "apply", "apply", *common, "first.plan", writes=True)
        self.check_emulator("apply")
        self.check_outputs(cfg)
        self.plan_expect(cfg, "plan-again")

        # Each change sets variables, must plan exactly the expected actions,
        # applies them and then plans nothing more; later steps keep its values.
        # A change with `plan_only` is planned and dropped (the service would refuse it);
        # `known_outputs` must not become "(known after apply)" in its plan.
        variables = {}
        for i, change in enumerate(self.scenario.get("changes", [])):
            before = dict(variables)
            variables.update(change["vars"])
            extra = var_args(variables)
            self.plan_expect(cfg, "change-%d-plan" % i, extra, change["expect"],
                             known_outputs=change.get("known_outputs", ()))
            if change.get("plan_only"):
                variables = before
                continue
            mark = self.emulator.last_seq()
            self.host(cfg, "change-%d-apply" % i, "apply", *common, "-auto-approve", *extra, writes=True)
            if "writes" in change:
                self.check_writes("change %d" % i, mark, change["writes"], self.state_values(cfg))
            self.check_emulator("change %d" % i)
            self.plan_expect(cfg, "change-%d-again" % i, extra)
        extra = var_args(variables)
        self.check_sent()

        # Each outside change alters or removes an object through the emulator's control API
        # ({address.attribute} templates filled from the state); the next plan must hold exactly
        # the expected actions (none by default), which are then applied.
        for i, spec in enumerate(self.scenario.get("outside", [])):
            self.emulator.control("state", resolve_templates(spec["state"], self.state_values(cfg)))
            self.plan_expect(cfg, "outside-%d-plan" % i, extra, spec.get("expect"))
            if spec.get("expect"):
                self.host(cfg, "outside-%d-apply" % i, "apply", *common, "-auto-approve", *extra,
                          writes=True)
                self.plan_expect(cfg, "outside-%d-again" % i, extra)

        if self.import_into_empty_state(cfg, extra):
            self.check_emulator("import")
        self.generate_config(extra)
        self.identity_steps(cfg, extra)

        self.host(cfg, "refresh", "apply", *common, "-refresh-only", "-auto-approve", *extra)
        self.check_emulator("refresh")
        self.plan_expect(cfg, "plan-refreshed", extra)
        # Objects removed at the service just before destroy: destroy without a refresh sends
        # their deletes, which must succeed on the service's 404.
        gone = self.scenario.get("gone_before_destroy", [])
        if gone:
            values = self.state_values(cfg)
            for spec in gone:
                self.emulator.control("state", resolve_templates(spec, values))
        self.host(cfg, "destroy", "destroy", *common, "-auto-approve", *extra,
                  *(["-refresh=false"] if gone else []), writes=True)
        left = [a for a in self.state_values(cfg) if not a.startswith("data.")]
        if left:
            raise Failure("after destroy the state still holds %s" % ", ".join(left))
        self.check_emulator("destroy", after_destroy=True)
        if self.mirror:
            self.mirror.later_inits(cfg)
        self.check_secrets()

    def check_writes(self, when, mark, want, values):
        """Fails unless the requests that changed the service since `mark` are exactly `want`,
        in that order: "METHOD path" globs with {address.attribute} templates."""
        want = [resolve_template(w, values) for w in want]
        got = self.emulator.write_requests(mark)
        if len(got) != len(want) or not all(fnmatch.fnmatchcase(g, w) for g, w in zip(got, want)):
            raise Failure("after %s the service received, in this order:\n  %s\nexpected:\n  %s" % (
                when, "\n  ".join(got) or "(nothing)", "\n  ".join(want) or "(nothing)"))

    def check_refused(self, cwd):
        """Each `refused` row's variables must make the plan fail with its `error` text (line
        wrapping and the hosts' frames ignored), before anything is sent to the service."""
        for i, spec in enumerate(self.scenario.get("refused", [])):
            self.host(cwd, "refused-%d" % i, "plan", "-no-color", "-input=false",
                      *var_args(spec["vars"]), ok=(1,))
            said = flat_text(self.last_step[1] + self.last_step[2])
            if flat_text(spec["error"]) not in said:
                raise Failure("step refused-%d: the plan failed without saying %r" % (i, spec["error"]))

    def check_sent(self):
        """Each `sent` row names requests by method, path glob (below the API base path, "*" one
        segment) and `where` (members their JSON body holds); at least one must have been sent
        by the steps so far, and each must hold `has`, lack every dotted member of `lacks` and,
        with `keys`, carry exactly those top-level members."""
        journal = [r for r in self.emulator.journal()
                   if r.get("authenticated") and r.get("path", "").startswith(API_BASE)]
        problems = []
        for spec in self.scenario.get("sent", []):
            what = "%s %s %s" % (spec["method"], spec["path"], json.dumps(spec.get("where", {})))
            found = []
            for r in journal:
                if r.get("method") != spec["method"] or not glob_path(spec["path"], r["path"][len(API_BASE):]):
                    continue
                try:
                    body = json.loads(r.get("body") or "null")
                except ValueError:
                    body = None
                if holds(body, spec.get("where", {})):
                    found.append(body)
            if not found:
                problems.append("%s: never sent" % what)
            for body in found:
                if not holds(body, spec.get("has", {})):
                    problems.append("%s: sent %s, which lacks %s" % (what, json.dumps(body), json.dumps(spec["has"])))
                for member in spec.get("lacks", []):
                    if dotted(body, member) is not MISSING:
                        problems.append("%s: sent %s, with %s" % (what, json.dumps(body), member))
                if "keys" in spec and sorted((body or {}).keys()) != sorted(spec["keys"]):
                    problems.append("%s: sent %s, not only %s" % (what, json.dumps(body), ", ".join(spec["keys"])))
        if problems:
            raise Failure("the service was sent:\n  " + "\n  ".join(problems))

    def import_into_empty_state(self, cfg, extra):
        """Imports each of the scenario's `imports` (ids filled from cfg's state) into a fresh
        copy of the configuration, which must then plan nothing beyond each entry's `ignore`;
        False when the scenario has none."""
        imports = self.scenario.get("imports", [])
        if not imports:
            return False
        values = self.state_values(cfg)
        imp = os.path.join(self.work, "import")
        self.copy_config(imp)
        ignore = {}
        for i, spec in enumerate(imports):
            rid = resolve_template(spec["id"], values)
            self.host(imp, "import-%d" % i, "import", "-no-color", "-input=false", *extra, spec["address"], rid,
                      importing=True)
            ignore[spec["address"]] = spec.get("ignore", [])
        self.plan_expect(imp, "plan-imported", extra, ignore=ignore)
        return True

    def check_outputs(self, cwd):
        """Fails unless each output listed in the scenario's `outputs` has exactly that value."""
        want = self.scenario.get("outputs", {})
        if not want:
            return
        _, out = self.host(cwd, "outputs", "output", "-json", "-no-color")
        got = {k: v.get("value") for k, v in json.loads(out or "{}").items()}
        wrong = ["%s = %s (expected %s)" % (k, json.dumps(got.get(k)), json.dumps(v))
                 for k, v in sorted(want.items()) if got.get(k) != v]
        if wrong:
            raise Failure("unexpected outputs:\n  %s" % "\n  ".join(wrong))

    def generate_config(self, extra):
        """For each `generate` entry, imports the address with an `import` block into a fresh
        directory holding only the provider's settings, lets the host write the resource's
        configuration, and checks that it validates and plans nothing but the import."""
        specs = self.scenario.get("generate", [])
        if not specs:
            return
        values = self.state_values(os.path.join(self.work, "config"))
        for i, spec in enumerate(specs):
            gen = os.path.join(self.work, "generate-%d" % i)
            shutil.rmtree(gen, ignore_errors=True)
            os.makedirs(gen)
            src = os.path.join(self.args.source_dir, self.scenario["dir"])
            shutil.copy(os.path.join(src, "versions.tf"), gen)
            with open(os.path.join(gen, "import.tf"), "w") as f:
                f.write('import {\n  to = %s\n  id = "%s"\n}\n' % (
                    spec["address"], resolve_template(spec["id"], values)))
            common = ["-no-color", "-input=false"]
            self.host(gen, "generate-%d" % i, "plan", *common, "-generate-config-out=generated.tf",
                      ok=(0, 2), importing=True)
            self.host(gen, "generate-%d-validate" % i, "validate", "-no-color")
            self.host(gen, "generate-%d-plan" % i, "plan", *common, "-out=gen.plan", ok=(0, 2),
                      importing=True)
            _, out = self.host(gen, "generate-%d-show" % i, "show", "-json", "-no-color", "gen.plan")
            changes = ["%s: %s" % (rc["address"], "/".join(rc["change"]["actions"]))
                       for rc in json.loads(out).get("resource_changes", [])
                       if rc["change"]["actions"] != ["no-op"]]
            if changes:
                with open(os.path.join(gen, "generated.tf"), errors="replace") as f:
                    generated = f.read()
                raise Failure("step generate-%d: the generated configuration plans changes:\n  %s\n"
                              "--- generated.tf ---\n%s" % (i, "\n  ".join(changes), generated))

    def identity_steps(self, cfg, extra):
        """With the scenario's `identity` and a host that keeps resource identities: the state
        holds an identity for each of the `imports` addresses; each imports by an `identity`
        block into an empty state, with that identity and no change planned; each `refused`
        identity fails its import saying its `error`, leaving no state; and a copy of the
        state without identities (as the previous release wrote it) gains them on refresh,
        with no change planned."""
        spec = self.scenario.get("identity")
        if spec is None:
            return
        if not self.host_keeps_identity():
            print("  identity steps skipped: this host keeps no resource identity", flush=True)
            return
        addresses = [i["address"] for i in self.scenario.get("imports", [])]
        ignore = {i["address"]: i.get("ignore", []) for i in self.scenario.get("imports", [])}
        identities = self.state_identities(cfg, "identity-show")
        missing = [a for a in addresses if not identities.get(a)]
        if missing:
            raise Failure("the state holds no identity for %s" % ", ".join(missing))
        self.import_by_identity(extra, addresses, identities, spec.get("leave_out", {}), ignore)
        for i, refused in enumerate(spec.get("refused", [])):
            self.refused_identity(i, extra, identities, refused)
        self.old_state_gains_identity(cfg, extra, addresses, identities)

    def host_keeps_identity(self):
        """True for hosts that store resource identities and import by them (1.12 and later)."""
        p = subprocess.run([self.args.host, "version", "-json"], capture_output=True, text=True,
                           timeout=60, env=dict(os.environ, CHECKPOINT_DISABLE="1",
                                                TF_CLI_CONFIG_FILE=self.cli_config))
        try:
            version = json.loads(p.stdout).get("terraform_version", "")
        except ValueError:
            version = ""
        m = re.match(r"(\d+)\.(\d+)", version)
        return bool(m) and (int(m.group(1)), int(m.group(2))) >= (1, 12)

    def state_identities(self, cwd, name):
        """address -> identity object of every resource in cwd's state that has one."""
        _, out = self.host(cwd, name, "show", "-json", "-no-color")
        doc = json.loads(out) if out.strip() else {}
        found = {}

        def walk(module):
            for r in module.get("resources", []):
                if r.get("identity"):
                    found[r["address"]] = r["identity"]
            for child in module.get("child_modules", []):
                walk(child)

        walk(doc.get("values", {}).get("root_module", {}))
        return found

    def write_identity_imports(self, cwd, identities):
        """An `import` block with an `identity` per address of `identities`."""
        with open(os.path.join(cwd, "identity_imports.tf"), "w") as f:
            for addr, identity in identities.items():
                members = "".join("    %s = %s\n" % (k, json.dumps(v)) for k, v in sorted(identity.items()))
                f.write("import {\n  to = %s\n  identity = {\n%s  }\n}\n\n" % (addr, members))

    def import_by_identity(self, extra, addresses, identities, leave_out, ignore):
        """Imports every address by its identity (less its `leave_out` attributes) into an empty
        state: the plan imports each and changes nothing beyond `ignore`; after the apply the
        state holds each identity whole, and a plan changes nothing."""
        imp = os.path.join(self.work, "identity-import")
        self.copy_config(imp)
        given = {a: {k: v for k, v in identities[a].items() if v is not None and k not in leave_out.get(a, [])}
                 for a in addresses}
        self.write_identity_imports(imp, given)
        self.host(imp, "identity-import-plan", "plan", "-no-color", "-input=false", "-out=identity.plan",
                  *extra, importing=True)
        _, out = self.host(imp, "identity-import-show-plan", "show", "-json", "-no-color", "identity.plan")
        problems, importing = [], set()
        for rc in json.loads(out).get("resource_changes", []):
            change, addr = rc["change"], rc["address"]
            if change.get("importing"):
                importing.add(addr)
            if change["actions"] == ["no-op"] or rc.get("mode") == "data":
                continue
            before, after = change.get("before") or {}, change.get("after") or {}
            changed = {k for k in set(before) | set(after) if before.get(k) != after.get(k)}
            if change["actions"] != ["update"] or not changed <= set(ignore.get(addr, [])):
                problems.append("%s: %s of %s" % (addr, "/".join(change["actions"]), ", ".join(sorted(changed))))
        problems += ["%s: not imported" % a for a in addresses if a not in importing]
        if problems:
            raise Failure("step identity-import-plan: unexpected plan:\n  " + "\n  ".join(problems))
        self.host(imp, "identity-import-apply", "apply", "-no-color", "-input=false", "identity.plan",
                  importing=True, writes=any(ignore.get(a) for a in addresses))
        got = self.state_identities(imp, "identity-import-show")
        wrong = ["%s: %s (expected %s)" % (a, json.dumps(got.get(a)), json.dumps(identities[a]))
                 for a in addresses if got.get(a) != identities[a]]
        if wrong:
            raise Failure("after the identity import the state holds:\n  " + "\n  ".join(wrong))
        self.plan_expect(imp, "identity-import-again", extra, ignore={a: ignore.get(a) for a in addresses})

    def refused_identity(self, i, extra, identities, spec):
        """An import of `address` by its identity with `set` values and without the `unset`
        attributes must fail saying `error`, and leave no state."""
        d = os.path.join(self.work, "identity-refused-%d" % i)
        self.copy_config(d)
        identity = {k: v for k, v in identities[spec["address"]].items()
                    if v is not None and k not in spec.get("unset", [])}
        identity.update(spec.get("set", {}))
        self.write_identity_imports(d, {spec["address"]: identity})
        # An apply, so that an import let through would show: it would create the rest.
        self.host(d, "identity-refused-%d" % i, "apply", "-no-color", "-input=false", "-auto-approve",
                  *extra, ok=(1,), importing=True)
        said = flat_text(self.last_step[1] + self.last_step[2])
        if flat_text(spec["error"]) not in said:
            raise Failure("step identity-refused-%d: the plan failed without saying %r" % (i, spec["error"]))
        if os.path.exists(os.path.join(d, "terraform.tfstate")) and self.state_values(d):
            raise Failure("step identity-refused-%d: the failed import left a state" % i)

    def old_state_gains_identity(self, cfg, extra, addresses, identities):
        """A copy of cfg's state without identities, as the previous release wrote it, gains each
        identity on refresh, with no change planned."""
        old = os.path.join(self.work, "identity-old-state")
        self.copy_config(old)
        with open(os.path.join(cfg, "terraform.tfstate")) as f:
            state = json.load(f)
        for r in state.get("resources", []):
            for inst in r.get("instances", []):
                inst.pop("identity", None)
                inst.pop("identity_schema_version", None)
        with open(os.path.join(old, "terraform.tfstate"), "w") as f:
            json.dump(state, f, indent=2)
        if self.state_identities(old, "identity-old-show"):
            raise Failure("the copy of the state without identities still shows some")
        self.host(old, "identity-old-refresh", "apply", "-no-color", "-input=false", "-refresh-only",
                  "-auto-approve", *extra)
        got = self.state_identities(old, "identity-old-refreshed-show")
        wrong = ["%s: %s (expected %s)" % (a, json.dumps(got.get(a)), json.dumps(identities[a]))
                 for a in addresses if got.get(a) != identities[a]]
        if wrong:
            raise Failure("after a refresh the state written without identities holds:\n  " + "\n  ".join(wrong))
        self.plan_expect(old, "identity-old-plan", extra)

    def check_secrets(self):
        """Fails when a value listed in the scenario's `secrets` appears in a log or in a
        command's output (the outputs of `show -json`, which prints state values, excepted)."""
        secrets = self.scenario.get("secrets", [])
        logs = os.path.join(self.work, "logs")
        for name in sorted(os.listdir(logs)) if secrets else []:
            if name.endswith(".out") and "show" in name:
                continue
            with open(os.path.join(logs, name), errors="replace") as f:
                text = f.read()
            found = [s for s in secrets if s in text]
            if found:
                raise Failure("secret %s appears in %s" % (", ".join(found), os.path.join(logs, name)))


class MirrorInstall:
    """A scenario installed the way a user installs the provider: `init` from a
    local filesystem mirror holding the release zip (no registry, no network, no
    dev_overrides), which writes the lock file; later `init`s check against it."""

    LOCK = ".terraform.lock.hcl"

    def __init__(self, run):
        self.run = run
        self.dist = os.path.join(run.work, "dist")
        self.mirror = os.path.join(run.work, "mirror")
        self.lock = None

    def write_cli_config(self):
        """Packs the plugin of the build directory with the release packager and
        writes a CLI config whose only installation method is the mirror."""
        scripts = os.path.join(self.run.args.source_dir, "scripts")
        sys.path.insert(0, scripts)
        import package  # noqa: E402 - the release packager, found at run time
        # Without its debug information, as the release ships it (and much faster to zip).
        binary = os.path.join(self.run.work, "terraform-provider-korvaneombrix")
        p = subprocess.run(["objcopy", "--strip-debug", os.path.join(
            self.run.args.build_dir, "terraform-provider-korvaneombrix"), binary],
            capture_output=True, text=True)
        if p.returncode != 0:
            raise Failure("objcopy --strip-debug failed: " + p.stderr)
        self.version = package.read_version(self.run.args.source_dir)
        self.zip = package.package(binary, self.version, package.host_platform(), self.dist)
        self.run.cli_config = self.packed_mirror(self.mirror, self.zip)

    def packed_mirror(self, root, zip_path):
        """A mirror in the packed layout (hashes checked on install) with one zip;
        returns the CLI config that installs from it alone."""
        pkg_dir = os.path.join(root, *SOURCE_ADDR.split("/"))
        os.makedirs(pkg_dir, exist_ok=True)
        shutil.copy(zip_path, pkg_dir)
        cli = root + ".tfrc"
        with open(cli, "w") as f:
            f.write('provider_installation {\n  filesystem_mirror {\n    path    = "%s"\n'
                    '    include = ["%s"]\n  }\n}\n' % (root, SOURCE_ADDR))
        return cli

    def init(self, cfg):
        """`init` from the mirror must install this version and record its hash."""
        self.run.host(cfg, "init-mirror", "init", "-no-color", "-input=false")
        try:
            with open(os.path.join(cfg, self.LOCK)) as f:
                self.lock = f.read()
        except OSError:
            raise Failure("init from the mirror wrote no %s" % self.LOCK)
        entry = re.search(r'provider "[^"]*%s" \{(.*?)\n\}' % re.escape(SOURCE_ADDR), self.lock, re.S)
        if not entry or ('version = "%s"' % self.version) not in entry.group(1) \
                or not re.search(r'"h1:[A-Za-z0-9+/=]+"', entry.group(1)):
            raise Failure("%s has no entry for %s %s with an h1: hash:\n%s" % (
                self.LOCK, SOURCE_ADDR, self.version, self.lock))

    def fresh_dir(self, name):
        """A copy of the configuration with the lock file of the first init."""
        d = os.path.join(self.run.work, name)
        self.run.copy_config(d)
        with open(os.path.join(d, self.LOCK), "w") as f:
            f.write(self.lock)
        return d

    def later_inits(self, cfg):
        """With the lock file: `make install`'s unpacked layout in the hosts'
        implied mirror directory installs with no CLI configuration at all, and a
        tampered zip is refused."""
        run = self.run
        data_home = os.path.join(run.work, "xdg-data")
        p = subprocess.run(["bash", os.path.join(run.args.source_dir, "scripts", "install-mirror.sh"),
                            "--dist", self.dist], env=dict(os.environ, XDG_DATA_HOME=data_home),
                           capture_output=True, text=True, timeout=120)
        if p.returncode != 0:
            raise Failure("install-mirror.sh failed:\n" + p.stdout + p.stderr)
        no_config = os.path.join(run.work, "no-config.tfrc")
        open(no_config, "w").close()
        saved = run.cli_config
        try:
            run.cli_config, run.extra_env = no_config, {"XDG_DATA_HOME": data_home}
            run.host(self.fresh_dir("implied-mirror"), "init-implied", "init", "-no-color", "-input=false")

            tampered = os.path.join(run.work, "tampered", os.path.basename(self.zip))
            os.makedirs(os.path.dirname(tampered))
            with zipfile.ZipFile(self.zip) as src, zipfile.ZipFile(tampered, "w") as dst:
                for info in src.infolist():
                    dst.writestr(info, src.read(info) + b"\0")
            run.cli_config, run.extra_env = self.packed_mirror(os.path.join(run.work, "mirror-tampered"),
                                                               tampered), {}
            _, out = run.host(self.fresh_dir("tampered-init"), "init-tampered", "init", "-no-color",
                              "-input=false", ok=(1,))
            said = out + run.last_step[2]
            if not re.search(r"checksum", said, re.I):
                raise Failure("init refused the tampered zip, but not for its checksum:\n" + said)
        finally:
            run.cli_config, run.extra_env = saved, {}


API_BASE = "/api/ombrix/v1.0/"
MISSING = object()


class TemporaryUserSteps:
    """The steps of a scenario that opens temporary database users (`"temporary_user"`: the
    username prefix and the expected outputs). Plans open users too, so they may write; every
    user a run opened must be gone after it, and neither its password nor its name may be in a
    state, a plan file or a log."""

    USERS = "groups/*/databaseUsers"

    def __init__(self, run):
        self.run_ = run
        self.spec = run.scenario["temporary_user"]
        self.cfg = os.path.join(run.work, "config")

    def host(self, name, command, *argv, **kw):
        return self.run_.host(self.cfg, name, command, "-no-color", "-input=false", *argv, **kw)

    def temporary(self):
        """(username, password, deleteAfterDate, status) of every create of a temporary user."""
        out = []
        for r in self.run_.emulator.journal():
            if r.get("method") != "POST" or not glob_path(self.USERS, api_path(r)) or r.get("status") == 401:
                continue
            body = json.loads(r.get("body") or "{}")
            if body.get("username", "").startswith(self.spec["prefix"]):
                out.append((body["username"], body.get("password", ""), body.get("deleteAfterDate", ""),
                            r.get("status")))
        return out

    def held(self):
        """The usernames the emulator holds, over every project."""
        return sorted(u["username"] for p in self.run_.emulator.api("groups").get("results", [])
                      for u in self.run_.emulator.api("groups/%s/databaseUsers" % p["id"]).get("results", []))

    def check_closed(self, when, opened_before):
        made = self.temporary()
        if len(made) <= opened_before:
            raise Failure("%s opened no temporary user" % when)
        deleted = {api_path(r).rsplit("/", 1)[-1] for r in self.run_.emulator.journal()
                   if r.get("method") == "DELETE" and r.get("status") in (200, 202, 204)}
        for username, _, after, status in made[opened_before:]:
            if status != 201 or not re.fullmatch(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ", after):
                raise Failure("%s: the create of %s answered %s with deleteAfterDate %r" % (when, username, status, after))
            if username not in deleted:
                raise Failure("%s: temporary user %s was never deleted" % (when, username))
        left = [u for u in self.held() if u.startswith(self.spec["prefix"])]
        if left:
            raise Failure("after %s the emulator still holds %s" % (when, ", ".join(left)))
        return len(made)

    def run(self):
        r = self.run_
        r.copy_config(self.cfg)
        r.host(self.cfg, "version", "version")
        r.host(self.cfg, "get", "get", "-no-color")  # the child module; init would seek the provider
        r.host(self.cfg, "validate", "validate", "-no-color")
        self.host("plan", "plan", "-detailed-exitcode", "-out=first.plan", ok=(2,), writes=True)
        self.host("apply", "apply", "first.plan", writes=True)
        seen = self.check_closed("apply", 0)
        _, out = r.host(self.cfg, "output", "output", "-json")
        got = {k: v.get("value") for k, v in json.loads(out).items()}
        if got != self.spec["outputs"]:
            raise Failure("outputs after apply: %s, expected %s" % (got, self.spec["outputs"]))
        # A plan opens (and closes) a user of its own, and changes nothing.
        self.host("plan-again", "plan", "-detailed-exitcode", "-out=second.plan", writes=True)
        seen = self.check_closed("plan-again", seen)
        # Bad arguments fail the plan before any user is made (the step checks for writes).
        for i, bad in enumerate(self.spec["refused"]):
            _, out = self.host("refused-%d" % i, "plan", *var_args(bad["vars"]), ok=(1,))
            text = flat_text(r.last_step[1] + r.last_step[2])
            if flat_text(bad["error"]) not in text:
                raise Failure("refused plan %s does not say %r:\n%s" % (bad["vars"], bad["error"], text))
        # A close that fails is a warning naming the user and when the service removes it.
        r.emulator.control("faults", {"method": "DELETE", "path": self.USERS + "/*/" + self.spec["prefix"] + "*",
                                      "status": 500, "count": -1})
        self.host("close-fails", "plan", writes=True)
        self.clear_faults()
        username, _, after, _ = self.temporary()[-1]
        self.failed_close = username
        text = flat_text(r.last_step[1] + r.last_step[2])
        for want in ("Temporary database user not deleted", '"%s"' % username, after):
            if want not in text:
                raise Failure("the failed close does not say %r:\n%s" % (want, text))
        project = r.emulator.api("groups").get("results", [])[0]["id"]
        r.emulator.control("state", {"kind": "databaseUser", "projectId": project, "username": username,
                                     "remove": True})
        self.host("destroy", "destroy", "-auto-approve", writes=True)
        if self.held() or r.emulator.api("groups").get("results"):
            raise Failure("after destroy the emulator holds %s" % self.held())
        self.check_secrets()

    def clear_faults(self):
        req = urllib.request.Request(self.run_.emulator.root + "__control/faults", method="DELETE")
        with urllib.request.urlopen(req, timeout=10):
            pass

    def check_secrets(self):
        made = self.temporary()
        passwords = {p for _, p, _, _ in made if p}
        names = {u for u, _, _, _ in made}
        if len(passwords) != len(made):
            raise Failure("the temporary users' creates carried no passwords to look for")
        files = [os.path.join(self.cfg, f) for f in os.listdir(self.cfg) if ".tfstate" in f or f.endswith(".plan")]
        files += [os.path.join(self.run_.work, "logs", f) for f in os.listdir(os.path.join(self.run_.work, "logs"))]
        for path in files:
            texts = [open(path, "rb").read()]
            if path.endswith(".plan"):
                with zipfile.ZipFile(path) as z:
                    texts += [z.read(n) for n in z.namelist()]
            text = b"\n".join(texts).decode(errors="replace")
            # The failed close names its user on purpose; a name may also stand in the plugin's
            # debug lines (its HTTP dumps), never elsewhere.
            allowed = {self.failed_close} if "close-fails" in path else set()
            plain = "\n".join(line for line in text.splitlines() if "[DEBUG] provider." not in line)
            found = [s for s in passwords if s in text] + [u for u in names - allowed if u in plain]
            if found:
                raise Failure("temporary login %s appears in %s" % (", ".join(found), path))


def api_path(record):
    """A journal record's path below the API base path, without the query."""
    return record.get("path", "").split("?")[0].replace("/api/ombrix/v1.0/", "", 1)


def glob_path(pattern, path):
    """True when `path` matches `pattern`, whose "*" stands for one path segment."""
    return re.fullmatch("/".join("[^/]*" if seg == "*" else re.escape(seg) for seg in pattern.split("/")),
                        path) is not None


def holds(body, subset):
    """True when the JSON value `body` holds every member of `subset` (nested objects in part)."""
    if isinstance(subset, dict):
        return not subset or isinstance(body, dict) and all(k in body and holds(body[k], v) for k, v in subset.items())
    return body == subset


def dotted(body, member):
    """The member of `body` at a dotted path ("providerSettings.diskIOPS"), or MISSING."""
    for part in member.split("."):
        if not isinstance(body, dict) or part not in body:
            return MISSING
        body = body[part]
    return body


def flat_text(text):
    """`text` without the hosts' diagnostic frames and line wrapping."""
    return " ".join(text.replace("\u2502", " ").replace("\u2577", " ").replace("\u2575", " ").split())


def var_args(variables):
    return ["-var=%s=%s" % (k, v) for k, v in sorted(variables.items())]


def resolve_templates(value, values):
    """resolve_template applied to every text inside a JSON value."""
    if isinstance(value, str):
        return resolve_template(value, values)
    if isinstance(value, list):
        return [resolve_templates(v, values) for v in value]
    if isinstance(value, dict):
        return {k: resolve_templates(v, values) for k, v in value.items()}
    return value


def resolve_template(text, values):
    """Replaces each {address.attribute} with that attribute of the applied state."""

    def one(m):
        addr, _, attr = m.group(1).rpartition(".")
        if addr not in values or attr not in values[addr]:
            raise Failure("import ID template %r: no %s in the applied state" % (text, m.group(1)))
        return str(values[addr][attr])

    return re.sub(r"\{([^{}]+)\}", one, text)


# Where the admin API lists each kind of object the scenarios count; a kind
# under a project is summed over every project.
COUNTED_KINDS = {
    "projects": None,
    "whitelist": "whitelist",
    "database_users": "databaseUsers",
    "containers": "containers",
    "peers": "peers",
    "clusters": "clusters",
}


# Kinds kept under each cluster of each project; cancelled restore jobs stay listed by the
# service, so only the others count.
CLUSTER_KINDS = {
    "snapshots": "backup/snapshots",
    "restore_jobs": "backup/restoreJobs",
}


def emulator_count(emulator, kind):
    """How many objects of a kind the emulator holds, read through its admin API."""
    projects = emulator.api("groups").get("results", [])
    if kind in CLUSTER_KINDS:
        found = 0
        for p in projects:
            for c in emulator.api("groups/%s/clusters" % p["id"]).get("results", []):
                items = emulator.api("groups/%s/clusters/%s/%s" % (
                    p["id"], urllib.parse.quote(c["name"], safe=""), CLUSTER_KINDS[kind])).get("results", [])
                found += sum(1 for i in items if not i.get("cancelled"))
        return found
    if COUNTED_KINDS[kind] is None:
        return len(projects)
    return sum(len(emulator.api("groups/%s/%s" % (p["id"], COUNTED_KINDS[kind])).get("results", []))
               for p in projects)


def split_plugin_log(host_log, plugin_log):
    """Copies the lines our plugin wrote to stderr (the host logs them under
    the plugin's name) into a log of their own."""
    try:
        with open(host_log, errors="replace") as src, open(plugin_log, "w") as dst:
            for line in src:
                if "terraform-provider-korvaneombrix" in line:
                    dst.write(line)
    except OSError:
        pass


# A refresh right after an import starts from the importer's sparse object,
# so the host's drift note is expected there; elsewhere only for the addresses
# of a scenario's refresh_drift, whose read-back values other resources change
# (a network container becomes provisioned once a peering uses it).
IMPORT_DRIFT = re.compile(r"produced an unexpected new value for (\S+) during refresh")
LOG_LINE_START = re.compile(r"^\d{4}-\d\d-\d\dT")


def protocol_complaints(host_log, importing=False, drift=()):
    """The host's complaints about our plugin in a TRACE log, each with its
    continuation lines (the host lists the offending attributes below it)."""
    found = []
    current = None
    try:
        with open(host_log, errors="replace") as f:
            for line in f:
                if LOG_LINE_START.match(line):
                    current = None
                    drifted = IMPORT_DRIFT.search(line)
                    if any(p.search(line) for p in BAD_LOG_PATTERNS) and not (
                            drifted and (importing or drifted.group(1) in drift)):
                        current = [line.rstrip()]
                        found.append(current)
                elif current is not None and len(current) < 40:
                    current.append(line.rstrip())
    except OSError:
        pass
    # An object deleted outside the host reads back as gone: the host's note for it is the
    # expected drift, not a fault.
    found = [c for c in found if not (IMPORT_DRIFT.search(c[0]) and len(c) > 1 and
                                      "root object was present, but now absent" in c[1])]
    return ["\n".join(c)[:4000] for c in found]


def types_used(config_dir):
    """(schema key, type name) of every resource and data block in a directory."""
    found = set()
    for name in sorted(os.listdir(config_dir)):
        if name.endswith(".tf"):
            with open(os.path.join(config_dir, name)) as f:
                for kind, t in re.findall(r'^(resource|data)\s+"([a-z0-9_]+)"', f.read(), re.MULTILINE):
                    found.add(("resource_schemas" if kind == "resource" else "data_source_schemas", t))
    return sorted(found)


def report_ready(args):
    """Prints, per scenario, whether the plugin's schema has every type it uses."""
    work = os.path.join(args.work_dir, "_schema")
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    shutil.copytree(os.path.join(args.source_dir, "examples", "provider"), os.path.join(work, "config"))
    cli = os.path.join(work, "cli.tfrc")
    with open(cli, "w") as f:
        f.write('provider_installation {\n  dev_overrides {\n    "%s" = "%s"\n  }\n}\n' % (SOURCE_ADDR, args.build_dir))
    p = subprocess.run([args.host, "providers", "schema", "-json"], cwd=os.path.join(work, "config"),
                       env=dict(os.environ, TF_CLI_CONFIG_FILE=cli), capture_output=True, text=True, timeout=120)
    if p.returncode != 0:
        print("e2e: cannot read the plugin's schema:\n" + p.stdout + p.stderr, file=sys.stderr)
        return 1
    schema = next(iter(json.loads(p.stdout)["provider_schemas"].values()))
    with open(os.path.join(args.source_dir, "tests", "e2e", "scenarios.json")) as f:
        table = json.load(f)["scenarios"]
    for s in table:
        missing = [t for key, t in types_used(os.path.join(args.source_dir, s["dir"]))
                   if t not in schema.get(key, {})]
        state = "ready" if not missing else "missing " + ", ".join(missing)
        print("%-22s %-8s %s" % (s["name"], "enabled" if s["enabled"] else "disabled", state))
    return 0


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--scenario", help="the scenario of scenarios.json to run")
    ap.add_argument("--ready", action="store_true",
                    help="list which scenarios the plugin's schema can run, and exit")
    ap.add_argument("--source-dir", default=os.environ.get("KO_SOURCE_DIR") or
                    os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
    ap.add_argument("--build-dir", default=os.environ.get("KO_BUILD_DIR"))
    ap.add_argument("--host", help="host binary (default: KO_E2E_HOST or the cached tofu build)")
    ap.add_argument("--emulator", help="emulator binary (default: <build dir>/korvaneombrix-emulator)")
    ap.add_argument("--work-dir", help="where scenario directories go (default: <build dir>/e2e)")
    args = ap.parse_args()
    if not args.build_dir:
        args.build_dir = os.path.join(args.source_dir, "build")
    args.build_dir = os.path.abspath(args.build_dir)
    args.host = args.host or default_host(args.source_dir)
    args.emulator = args.emulator or os.path.join(args.build_dir, "korvaneombrix-emulator")
    args.work_dir = os.path.abspath(args.work_dir or os.path.join(args.build_dir, "e2e"))

    if not (os.path.isfile(args.host) and os.access(args.host, os.X_OK)):
        msg = "e2e: no host binary at %s: run scripts/install-host.sh (or set KO_E2E_HOST)" % args.host
        if os.environ.get("KO_E2E_SKIP") == "1":
            print(msg + " [skipped: KO_E2E_SKIP=1]")
            return SKIP
        print(msg + " (set KO_E2E_SKIP=1 to skip)", file=sys.stderr)
        return 1
    for what, path in (("plugin", os.path.join(args.build_dir, "terraform-provider-korvaneombrix")),
                       ("emulator", args.emulator)):
        if not os.access(path, os.X_OK):
            print("e2e: no %s binary at %s: build it first" % (what, path), file=sys.stderr)
            return 1

    if args.ready:
        return report_ready(args)
    if not args.scenario:
        ap.error("--scenario or --ready is required")
    try:
        scenario = load_scenario(args.source_dir, args.scenario)
        print("e2e %s: host %s" % (scenario["name"], args.host), flush=True)
        started = time.monotonic()
        Run(args, scenario).run()
    except Failure as e:
        print("e2e %s: FAILED\n%s" % (args.scenario, e), file=sys.stderr)
        return 1
    print("e2e %s: passed in %.1fs" % (scenario["name"], time.monotonic() - started))
    return 0


if __name__ == "__main__":
    sys.exit(main())
