#!/usr/bin/env python3
"""Ctrl-C during a slow apply: the host interrupts the plugin (Stop), which ends the operation
under way at once; the host exits within seconds and its state records the project the service
had already created (tainted), so that a later apply or destroy finds it.

The service accepts the project, then its answer to the read that follows is held back for a
minute; the host gets SIGINT while that read is under way.

Exit status: 0 passed, 1 failed, 77 skipped (only with KO_E2E_SKIP=1)."""

import json
import os
import signal
import subprocess
import sys
import time
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run_e2e  # noqa: E402

HELD_BACK_MS = 60000
PROMPT_EXIT_S = 20  # well below the held-back answer: only an interrupted read ends this soon


class InterruptRun(run_e2e.Run):
    def arm_slow_read(self):
        fault = {"method": "GET", "path": "groups/*", "action": "delay", "delayMs": HELD_BACK_MS,
                 "count": 1}
        req = urllib.request.Request(self.emulator.root + "__control/faults", method="POST",
                                     data=json.dumps(fault).encode(),
                                     headers={"Content-Type": "application/json"})
        with urllib.request.urlopen(req, timeout=10) as r:
            if r.status >= 300:
                raise run_e2e.Failure("arming the fault failed: %s" % r.status)

    def project_created(self):
        return any(r.get("method") == "POST" and r.get("status") == 201
                   for r in self.emulator.journal())

    def steps(self):
        cfg = os.path.join(self.work, "config")
        self.copy_config(cfg)
        common = ["-no-color", "-input=false"]
        self.host(cfg, "init-validate", "validate", "-no-color")
        self.arm_slow_read()

        self.step_no += 1
        base = os.path.join(self.work, "logs", "%02d-apply-interrupted" % self.step_no)
        with open(base + ".out", "w") as out:
            proc = subprocess.Popen([self.args.host, "apply", *common, "-auto-approve"], cwd=cfg,
                                    env=self.env(base + ".host.log"), stdout=out,
                                    stderr=subprocess.STDOUT)
            deadline = time.monotonic() + 60
            while not self.project_created():
                if proc.poll() is not None or time.monotonic() > deadline:
                    proc.kill()
                    raise run_e2e.Failure("the apply never reached the service:\n" +
                                          run_e2e.tail(base + ".out"))
                time.sleep(0.1)
            time.sleep(1.0)  # the read that follows the create is now held back
            proc.send_signal(signal.SIGINT)
            sent = time.monotonic()
            try:
                code = proc.wait(timeout=PROMPT_EXIT_S)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()
                raise run_e2e.Failure("the host did not end within %ds of Ctrl-C:\n%s" % (
                    PROMPT_EXIT_S, run_e2e.tail(base + ".out")))
        print("  %-24s exit %-4s %5.1fs after SIGINT" % ("apply-interrupted", code,
                                                         time.monotonic() - sent), flush=True)
        run_e2e.split_plugin_log(base + ".host.log", base + ".plugin.log")
        if code == 0:
            raise run_e2e.Failure("the interrupted apply reported success")
        log = open(base + ".plugin.log", errors="replace").read()
        if "interrupted" not in log and "interrupted" not in open(base + ".out").read():
            raise run_e2e.Failure("neither the host nor the plugin said the operation was interrupted")

        recorded = self.state_values(cfg)
        if "korvaneombrix_project.example" not in recorded:
            raise run_e2e.Failure("the state lost the project the service created: %s" % sorted(recorded))
        # A fault-free run converges: the tainted project is replaced, then everything is destroyed.
        # Its refresh fills in what the interrupted create never read, which the host notes as an
        # unexpected new value, as after an import.
        self.host(cfg, "apply-again", "apply", *common, "-auto-approve", writes=True, importing=True)
        if run_e2e.emulator_count(self.emulator, "projects") != 1:
            raise run_e2e.Failure("after the second apply the emulator does not hold exactly one project")
        self.host(cfg, "destroy", "destroy", *common, "-auto-approve", writes=True)
        if run_e2e.emulator_count(self.emulator, "projects") != 0:
            raise run_e2e.Failure("after destroy the emulator still holds a project")


def main():
    sys.argv += [] if "--scenario" in sys.argv else ["--scenario", "project"]
    # Reuse the runner's argument handling and checks, with this run in place of the scenario's.
    run_e2e.Run = InterruptRun
    return run_e2e.main()


if __name__ == "__main__":
    sys.exit(main())
