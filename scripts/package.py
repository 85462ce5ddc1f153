#!/usr/bin/env python3
"""Packs a plugin binary the way registries and mirrors hold providers:
terraform-provider-korvaneombrix_<version>_<os>_<arch>.zip holding the binary
terraform-provider-korvaneombrix_v<version>, plus <name>_<version>_manifest.json
(the protocol versions offered) and <name>_<version>_SHA256SUMS over every
file of the release. Other platforms' zips already in the output directory are
kept and listed in the sums, so one directory can collect several platforms."""

import argparse
import hashlib
import json
import os
import platform
import sys
import zipfile

NAME = "terraform-provider-korvaneombrix"
PROTOCOL_VERSIONS = ["5.0"]
ARCHES = {"x86_64": "amd64", "amd64": "amd64", "aarch64": "arm64", "arm64": "arm64"}


def host_platform():
    """<os>_<arch> of this machine in the hosts' spelling, e.g. linux_amd64."""
    machine = platform.machine().lower()
    return "%s_%s" % (platform.system().lower(), ARCHES.get(machine, machine))


def read_version(source_dir):
    with open(os.path.join(source_dir, "VERSION")) as f:
        return f.read().strip()


def zip_name(version, target):
    return "%s_%s_%s.zip" % (NAME, version, target)


def write_zip(binary, version, target, out_dir):
    """The platform's zip: one executable entry with a fixed timestamp, so the
    same binary always gives the same zip (and the same hashes)."""
    path = os.path.join(out_dir, zip_name(version, target))
    info = zipfile.ZipInfo("%s_v%s" % (NAME, version), date_time=(1980, 1, 1, 0, 0, 0))
    info.external_attr = (0o100755 << 16)
    info.compress_type = zipfile.ZIP_DEFLATED
    info.create_system = 3  # Unix, so the mode bits are honoured when unpacked
    with open(binary, "rb") as f:
        data = f.read()
    tmp = path + ".tmp"
    with zipfile.ZipFile(tmp, "w") as z:
        z.writestr(info, data, compresslevel=9)
    os.replace(tmp, path)
    return path


def write_manifest(version, out_dir):
    path = os.path.join(out_dir, "%s_%s_manifest.json" % (NAME, version))
    with open(path, "w") as f:
        json.dump({"version": 1, "metadata": {"protocol_versions": PROTOCOL_VERSIONS}}, f, indent=2)
        f.write("\n")
    return path


def sha256(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        for chunk in iter(lambda: f.read(1 << 20), b""):
            h.update(chunk)
    return h.hexdigest()


def write_sums(version, out_dir):
    """SHA256SUMS over this version's zips and manifest, in name order."""
    prefix = "%s_%s_" % (NAME, version)
    names = sorted(n for n in os.listdir(out_dir)
                   if n.startswith(prefix) and (n.endswith(".zip") or n.endswith("_manifest.json")))
    path = os.path.join(out_dir, prefix + "SHA256SUMS")
    with open(path, "w") as f:
        for n in names:
            f.write("%s  %s\n" % (sha256(os.path.join(out_dir, n)), n))
    return path


def package(binary, version, target, out_dir):
    """Writes the zip, manifest and sums; returns the zip's path."""
    os.makedirs(out_dir, exist_ok=True)
    z = write_zip(binary, version, target, out_dir)
    write_manifest(version, out_dir)
    write_sums(version, out_dir)
    return z


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--binary", required=True, help="the plugin binary to ship")
    ap.add_argument("--out-dir", required=True, help="where the release files go (e.g. dist)")
    ap.add_argument("--source-dir", default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    ap.add_argument("--version", help="default: the VERSION file")
    ap.add_argument("--target", help="<os>_<arch> (default: this machine's, e.g. %s)" % host_platform())
    args = ap.parse_args()
    if not os.access(args.binary, os.X_OK):
        print("package: no executable at %s" % args.binary, file=sys.stderr)
        return 1
    z = package(args.binary, args.version or read_version(args.source_dir), args.target or host_platform(),
                args.out_dir)
    print(z)
    return 0


if __name__ == "__main__":
    sys.exit(main())
