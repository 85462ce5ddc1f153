#!/usr/bin/env python3
"""Renders the reference pages under docs/ with tfplugindocs.

The schema comes from the host (`providers schema -json` of the built plugin, run through a
dev_overrides CLI configuration). Protocol 5 gives object attributes a type only, the export has
no defaults, and a host without a query command exports no list resources, so ko-schema-extras
(built beside the plugin) supplies those; this script merges them into the export, takes each page's description from its example's leading comment, renders
templates/ with tfplugindocs and writes docs/ (the default), compares docs/ with the rendering
(--check) or runs tfplugindocs' own validator on docs/ (--validate).
"""
import argparse
import filecmp
import json
import os
import shutil
import subprocess
import sys
import tempfile

PROVIDER = "korvaneombrix"
SOURCE_ADDR = "example.com/korvane/korvaneombrix"
PAGE_DIRS = ("resources", "data-sources", "ephemeral-resources", "list-resources", "functions")
LIST_EXAMPLE = "list-resource.tfquery.hcl"
TYPE_LISTS = "<!-- type lists -->"
ID_RESOURCE = "The identifier the provider records in the state for this object."
ID_DATA_SOURCE = "The identifier the provider gives this data source's result."
KINDS = {"bool": "Boolean", "number": "Number", "string": "String"}


class Failure(Exception):
    pass


def run(cmd, **kw):
    p = subprocess.run(cmd, capture_output=True, text=True, **kw)
    if p.returncode != 0:
        # tfplugindocs logs every file it checks; the errors are what matters.
        said = [l for l in (p.stdout + p.stderr).splitlines() if l.strip() and "[DEBUG]" not in l
                and not l.startswith("running ")]
        raise Failure("%s failed (exit %d):\n%s" % (" ".join(cmd), p.returncode, "\n".join(said)))
    return p.stdout


def installed(source_dir, script, what):
    """The last stdout line of an install script, which builds the tool once and caches it."""
    p = subprocess.run(["bash", os.path.join(source_dir, "scripts", script)], capture_output=True, text=True)
    path = p.stdout.strip().splitlines()[-1] if p.stdout.strip() else ""
    if p.returncode != 0 or not os.access(path, os.X_OK):
        raise Failure("docs: %s is needed and scripts/%s could not provide it:\n%s" % (what, script, p.stderr))
    return path


def host_binary(source_dir):
    for var in ("KO_HOST_BIN", "KO_E2E_HOST"):
        given = os.environ.get(var)
        if given and given != "none":
            found = shutil.which(given)
            if found:
                return found
    return installed(source_dir, "install-host.sh", "the host (to export the plugin's schema)")


def export_schema(host, source_dir, build_dir, work):
    if not os.access(os.path.join(build_dir, "terraform-provider-" + PROVIDER), os.X_OK):
        raise Failure("docs: the plugin is not built in %s (ninja -C %s)" % (build_dir, build_dir))
    config = os.path.join(work, "config")
    shutil.copytree(os.path.join(source_dir, "examples", "provider"), config)
    cli = os.path.join(work, "cli.tfrc")
    with open(cli, "w") as f:
        f.write('provider_installation {\n  dev_overrides {\n    "%s" = "%s"\n  }\n}\n' % (SOURCE_ADDR, build_dir))
    env = dict(os.environ, TF_CLI_CONFIG_FILE=cli, CHECKPOINT_DISABLE="1", TF_IN_AUTOMATION="1")
    env.pop("TF_LOG", None)
    out = run([host, "providers", "schema", "-json"], cwd=config, env=env, timeout=120)
    schemas = json.loads(out)["provider_schemas"]
    if SOURCE_ADDR not in schemas:
        raise Failure("docs: the host's schema export has no %s (is the plugin built in %s?)" % (SOURCE_ADDR, build_dir))
    return schemas[SOURCE_ADDR]


def sentence(text):
    text = text.rstrip()
    return text if not text or text[-1] in ".?!" else text + "."


def default_text(v):
    if isinstance(v, bool):
        return "true" if v else "false"
    if isinstance(v, str):
        return '"%s"' % v
    return "%g" % v if isinstance(v, float) else str(v)


class Merger:
    """Adds to the host's export what ko-schema-extras knows; collects what a page lacks."""

    def __init__(self, write_only_hosts):
        self.write_only_hosts = write_only_hosts
        self.problems = []

    def description(self, where, extra, read_only, resource):
        text = sentence(extra["description"])
        if not text:
            self.problems.append("%s has no description" % where)
        if resource and extra["force_new"] and not read_only:
            text += " Changing it forces a new resource."
        if extra["write_only"]:
            text += (" Write-only: sent to the service, never kept in the plan or the state; it accepts"
                     " ephemeral values and needs %s." % self.write_only_hosts)
        if not read_only and "default" in extra:
            text += " Defaults to `%s`." % default_text(extra["default"])
        if not read_only and extra["optional"] and extra["computed"] and extra["shape"] != "objects":
            text += " Filled in from the service when left out."
        if extra["shape"] == "map" and "fields" in extra:
            def flags(f):
                kind = KINDS.get(f["type"], str(f["type"]))
                if read_only:
                    return kind
                return ("Required, " if f["required"] and not f["optional"] else "Optional, ") + kind
            keys = ["`%s` (%s): %s" % (k, flags(f), sentence(f["description"]).rstrip("."))
                    for k, f in extra["fields"].items()]
            text += " Keys: " + "; ".join(keys) + "."
        return text

    def nested(self, where, fields, read_only, resource):
        """Attributes and blocks of an object attribute's element, or of a list resource's `config`
        block, from its fields."""
        attrs, blocks = {}, {}
        for name, f in fields.items():
            a = {"type": f["type"], "description_kind": "plain"}
            if read_only:
                a["computed"] = True
            else:
                for flag in ("required", "optional", "computed"):
                    if f[flag] and not (flag == "required" and f["optional"]):
                        a[flag] = True
            if f["sensitive"]:
                a["sensitive"] = True
            self.attribute(where + "." + name, name, a, f, read_only, resource, attrs, blocks)
        return attrs, blocks

    def attribute(self, where, name, a, extra, read_only, resource, attrs, blocks):
        read_only = read_only or not (a.get("optional") or a.get("required"))
        a["description"] = self.description(where, extra, read_only, resource)
        if extra["shape"] != "objects":
            attrs[name] = a
            return
        mode = a["type"][0]
        inner_attrs, inner_blocks = self.nested(where, extra["fields"], read_only, resource)
        if read_only:
            # Read-only lists of objects: nested attributes, shown with their fields.
            a.pop("type")
            a["nested_type"] = {"attributes": inner_attrs, "nesting_mode": mode}
            attrs[name] = a
        else:
            # Lists of objects the user writes are written in block syntax.
            blocks[name] = {"nesting_mode": mode,
                            "block": {"attributes": inner_attrs, "block_types": inner_blocks,
                                      "description": a["description"], "description_kind": "plain"}}

    def block(self, where, block, extras, resource):
        attrs, blocks = {}, dict(block.get("block_types", {}))
        for name, a in block.get("attributes", {}).items():
            extra = extras.get(name)
            if extra is None:  # the identifier every type has, served optional but set by the provider
                a.setdefault("description", ID_RESOURCE if resource else ID_DATA_SOURCE)
                a.pop("optional", None)
                attrs[name] = a
                continue
            self.attribute(where + ": `" + name + "`", name, a, extra, False, resource, attrs, blocks)
        # Blocks the schema serves as blocks: their attributes get the same notes.
        for name, b in block.get("block_types", {}).items():
            extra = extras.get(name)
            if extra and "fields" in extra and "block" in b:
                self.block(where + ": `" + name + "`", b["block"], extra["fields"], resource)
        block["attributes"] = attrs
        block["block_types"] = blocks


def leading_comment(path):
    """The first paragraph of a file's leading comment, as one line."""
    if not os.path.exists(path):
        return ""
    words = []
    with open(path) as f:
        for line in f:
            if not line.startswith("#") or not line[1:].strip():
                break
            words.append(line[1:].strip())
    return " ".join(words)


def list_schemas(source_dir, m, declared):
    """The list resources' schemas as the host would export them: each `config` block built from
    its declaration, described by its example's leading comment."""
    lists = {}
    for name, fields in sorted(declared.items()):
        attrs, blocks = m.nested(name + " (list)", fields, False, False)
        example = os.path.join(source_dir, "examples", "list-resources", name, LIST_EXAMPLE)
        text = leading_comment(example)
        if not text:
            m.problems.append("list %s: its example %s has no leading comment to describe it" % (name, example))
        lists[name] = {"version": 0, "block": {"attributes": attrs, "block_types": blocks,
                                               "description": text, "description_kind": "plain"}}
    return lists


def merged_schema(source_dir, exported, extras):
    m = Merger(extras["write_only_hosts"])
    m.block("provider", exported["provider"]["block"], extras["provider"], False)
    for key, kind, file in (("resource_schemas", "resources", "resource.tf"),
                            ("data_source_schemas", "data_sources", "data-source.tf"),
                            ("ephemeral_resource_schemas", "ephemeral_resources", "ephemeral-resource.tf")):
        folder = kind.replace("_", "-")
        for name, schema in exported.get(key, {}).items():
            m.block(name, schema["block"], extras.get(kind, {}).get(name, {}), kind == "resources")
            example = os.path.join(source_dir, "examples", folder, name, file)
            text = leading_comment(example)
            if not text:
                m.problems.append("%s: its example %s has no leading comment to describe it" % (name, example))
            schema["block"]["description"] = text
            schema["block"]["description_kind"] = "plain"
    lists = list_schemas(source_dir, m, extras.get("list_resources", {}))
    if lists:
        exported["list_resource_schemas"] = lists
    if m.problems:
        raise Failure("docs: the schema cannot be documented as it is:\n  " + "\n  ".join(m.problems))
    return {"format_version": "1.0", "provider_schemas": {PROVIDER: exported}}


def type_lists(schema):
    def listing(key, folder):
        names = sorted(schema.get(key, {}))
        return "".join("- [`%s`](%s/%s.md)\n" % (n, folder, n[len(PROVIDER) + 1:]) for n in names) or "(none)\n"
    functions = "".join("- [`%s`](functions/%s.md)\n" % (n, n) for n in sorted(schema.get("functions", {})))
    return ("## Resources\n\n" + listing("resource_schemas", "resources") +
            "\n## Data Sources\n\n" + listing("data_source_schemas", "data-sources") +
            "\n## Ephemeral Resources\n\n" + listing("ephemeral_resource_schemas", "ephemeral-resources") +
            "\n## List Resources\n\n" + listing("list_resource_schemas", "list-resources") +
            "\n## Functions\n\n" + (functions or "(none)\n"))


def render(tool, source_dir, schema_file, schema, work):
    root = os.path.join(work, "render")
    os.makedirs(root)
    for d in ("templates", "examples"):
        shutil.copytree(os.path.join(source_dir, d), os.path.join(root, d))
    run([tool, "generate", "--provider-dir", root, "--provider-name", PROVIDER,
         "--providers-schema", schema_file], cwd=root)
    docs = os.path.join(root, "docs")
    index = os.path.join(docs, "index.md")
    with open(index) as f:
        text = f.read()
    with open(index, "w") as f:
        f.write(text.replace(TYPE_LISTS + "\n", type_lists(schema["provider_schemas"][PROVIDER])))
    return docs


def pages(docs):
    """The generated pages under a docs folder, as paths relative to it."""
    out = {"index.md"} if os.path.exists(os.path.join(docs, "index.md")) else set()
    for d in PAGE_DIRS:
        if os.path.isdir(os.path.join(docs, d)):
            out |= {d + "/" + f for f in os.listdir(os.path.join(docs, d)) if f.endswith(".md")}
    return out


def check(fresh, docs):
    want, have = pages(fresh), pages(docs)
    problems = ["docs/%s is missing" % p for p in sorted(want - have)]
    problems += ["docs/%s documents no registered type" % p for p in sorted(have - want)]
    problems += ["docs/%s differs from a fresh rendering" % p for p in sorted(want & have)
                 if not filecmp.cmp(os.path.join(fresh, p), os.path.join(docs, p), shallow=False)]
    return problems


def write(fresh, docs):
    for p in sorted(pages(docs) - pages(fresh)):
        os.remove(os.path.join(docs, p))
        print("docs: removed docs/" + p)
    for p in sorted(pages(fresh)):
        dest = os.path.join(docs, p)
        if os.path.exists(dest) and filecmp.cmp(os.path.join(fresh, p), dest, shallow=False):
            continue
        os.makedirs(os.path.dirname(dest), exist_ok=True)
        shutil.copyfile(os.path.join(fresh, p), dest)
        print("docs: wrote docs/" + p)


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--source-dir", default=os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
    ap.add_argument("--build-dir", help="where the plugin and ko-schema-extras are built (default: <source>/build)")
    mode = ap.add_mutually_exclusive_group()
    mode.add_argument("--check", action="store_true", help="fail when a page under docs/ is stale")
    mode.add_argument("--validate", action="store_true", help="run tfplugindocs validate on docs/")
    args = ap.parse_args()
    source_dir = os.path.abspath(args.source_dir)
    build_dir = os.path.abspath(args.build_dir or os.path.join(source_dir, "build"))
    docs = os.path.join(source_dir, "docs")
    work = tempfile.mkdtemp()
    try:
        tool = installed(source_dir, "install-docs-tool.sh", "tfplugindocs")
        exported = export_schema(host_binary(source_dir), source_dir, build_dir, work)
        extras_tool = os.path.join(build_dir, "tools", "ko-schema-extras")
        if not os.access(extras_tool, os.X_OK):
            raise Failure("docs: %s is not built (ninja -C %s ko-schema-extras)" % (extras_tool, build_dir))
        extras = json.loads(run([extras_tool]))
        schema = merged_schema(source_dir, exported, extras)
        schema_file = os.path.join(work, "schema.json")
        with open(schema_file, "w") as f:
            json.dump(schema, f, indent=1)
        if args.validate:
            run([tool, "validate", "--provider-dir", source_dir, "--provider-name", PROVIDER,
                 "--providers-schema", schema_file], cwd=source_dir)
            print("docs: tfplugindocs validate passed")
            return 0
        fresh = render(tool, source_dir, schema_file, schema, work)
        if args.check:
            problems = check(fresh, docs)
            for p in problems:
                print("docs: " + p, file=sys.stderr)
            if problems:
                print("docs: run `make docs` to regenerate the reference pages", file=sys.stderr)
                return 1
            print("docs: %d pages are current" % len(pages(fresh)))
            return 0
        write(fresh, docs)
        return 0
    except (Failure, OSError, ValueError, subprocess.TimeoutExpired) as e:
        print(e, file=sys.stderr)
        return 1
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
