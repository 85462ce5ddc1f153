#!/usr/bin/env python3
"""How docs.py merges ko-schema-extras into the host's export before tfplugindocs renders it."""
import copy
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import docs  # noqa: E402


def extra(description, shape="primitive", type_="string", **flags):
    out = {"shape": shape, "type": type_, "description": description, "required": False,
           "optional": False, "computed": False, "force_new": False, "sensitive": False,
           "write_only": False}
    out.update(flags)
    return out


ROLE_FIELDS = {"role_name": extra("Name of the role", required=True),
               "db": extra("Database of the role", optional=True, computed=True)}
EXTRAS = {
    "name": extra("Name", required=True, force_new=True),
    "size": extra("Size", type_="number", optional=True, computed=True, default=1),
    "note": extra("Note", optional=True, computed=True),
    "secret": extra("Secret", optional=True, sensitive=True, write_only=True),
    "settings": extra("Settings", shape="map", type_=["map", "string"], optional=True, computed=True, fields={
        "enabled": extra("Whether it runs", type_="bool", required=True),
        "mode": extra("Mode", optional=True)}),
    "roles": extra("Roles", shape="objects", type_=["list", ["object", {}]], optional=True,
                   computed=True, fields=ROLE_FIELDS),
    "results": extra("Results", shape="objects", type_=["set", ["object", {}]], computed=True,
                     fields=ROLE_FIELDS),
}
HOST_BLOCK = {"attributes": {
    "id": {"type": "string", "optional": True, "computed": True},
    "name": {"type": "string", "description": "Name", "required": True},
    "size": {"type": "number", "description": "Size", "optional": True, "computed": True},
    "note": {"type": "string", "description": "Note", "optional": True, "computed": True},
    "secret": {"type": "string", "description": "Secret", "optional": True, "sensitive": True,
               "write_only": True},
    "settings": {"type": ["map", "string"], "description": "Settings", "optional": True, "computed": True},
    "roles": {"type": ["list", ["object", {"role_name": "string", "db": "string"}]],
              "description": "Roles", "optional": True, "computed": True},
    "results": {"type": ["set", ["object", {"role_name": "string", "db": "string"}]],
                "description": "Results", "computed": True},
}, "block_types": {"timeouts": {"nesting_mode": "list", "max_items": 1, "block": {}}}}


def merged(resource=True, extras=EXTRAS):
    m = docs.Merger("HOSTS")
    block = copy.deepcopy(HOST_BLOCK)
    m.block("t", block, extras, resource)
    return block, m.problems


class MergeTest(unittest.TestCase):
    def test_descriptions_say_what_the_export_cannot(self):
        block, problems = merged()
        self.assertEqual(problems, [])
        described = {n: a["description"] for n, a in block["attributes"].items()}
        cases = [
            ("name", "Name. Changing it forces a new resource."),
            ("size", "Size. Defaults to `1`. Filled in from the service when left out."),
            ("note", "Note. Filled in from the service when left out."),
            ("secret", "Secret. Write-only: sent to the service, never kept in the plan or the state;"
                       " it accepts ephemeral values and needs HOSTS."),
            ("settings", "Settings. Filled in from the service when left out. Keys: `enabled`"
                         " (Required, Boolean): Whether it runs; `mode` (Optional, String): Mode."),
            ("id", docs.ID_RESOURCE),
        ]
        for name, want in cases:
            with self.subTest(name):
                self.assertEqual(described[name], want)
        self.assertNotIn("optional", block["attributes"]["id"])

    def test_data_sources_have_no_replacement(self):
        block, _ = merged(resource=False)
        self.assertEqual(block["attributes"]["name"]["description"], "Name.")
        self.assertEqual(block["attributes"]["id"]["description"], docs.ID_DATA_SOURCE)

    def test_written_object_lists_become_blocks_and_read_only_ones_nested_attributes(self):
        block, _ = merged()
        self.assertNotIn("roles", block["attributes"])
        roles = block["block_types"]["roles"]
        self.assertEqual(roles["nesting_mode"], "list")
        self.assertEqual(roles["block"]["description"], "Roles.")
        fields = roles["block"]["attributes"]
        self.assertEqual(fields["role_name"], {"type": "string", "description_kind": "plain",
                                               "required": True, "description": "Name of the role."})
        self.assertTrue(fields["db"]["optional"] and fields["db"]["computed"])
        self.assertIn("timeouts", block["block_types"])  # the host's own blocks stay

        results = block["attributes"]["results"]
        self.assertNotIn("type", results)
        self.assertEqual(results["nested_type"]["nesting_mode"], "set")
        inner = results["nested_type"]["attributes"]
        self.assertEqual(inner["db"], {"type": "string", "description_kind": "plain", "computed": True,
                                       "description": "Database of the role."})

    def test_a_missing_description_is_reported(self):
        extras = dict(EXTRAS, note=extra("", optional=True, computed=True))
        _, problems = merged(extras=extras)
        self.assertEqual(problems, ["t: `note` has no description"])


class ListSchemasTest(unittest.TestCase):
    def test_config_blocks_from_their_declarations_described_by_their_examples(self):
        declared = {"t_thing": {"project_id": extra("Project", required=True),
                                "kind": extra("Kind", optional=True)},
                    "t_other": {}}
        with tempfile.TemporaryDirectory() as src:
            os.makedirs(os.path.join(src, "examples", "list-resources", "t_thing"))
            with open(os.path.join(src, "examples", "list-resources", "t_thing", docs.LIST_EXAMPLE), "w") as f:
                f.write("# Finds the things.\nlist \"t_thing\" \"all\" {}\n")
            m = docs.Merger("HOSTS")
            lists = docs.list_schemas(src, m, declared)
        thing = lists["t_thing"]["block"]
        self.assertEqual(thing["description"], "Finds the things.")
        self.assertEqual(thing["attributes"]["project_id"], {
            "type": "string", "description_kind": "plain", "required": True, "description": "Project."})
        self.assertTrue(thing["attributes"]["kind"]["optional"])
        self.assertEqual(lists["t_other"]["block"]["attributes"], {})
        self.assertEqual(len(m.problems), 1)
        self.assertIn("list t_other: its example", m.problems[0])


class LeadingCommentTest(unittest.TestCase):
    def test_first_paragraph_of_the_leading_comment(self):
        cases = [
            ("# One line\n# and more.\n#\n# Later.\nresource {}\n", "One line and more."),
            ("# Alone.\nresource {}\n", "Alone."),
            ("resource {}\n# Not leading.\n", ""),
        ]
        for text, want in cases:
            with self.subTest(text), tempfile.NamedTemporaryFile("w", suffix=".tf") as f:
                f.write(text)
                f.flush()
                self.assertEqual(docs.leading_comment(f.name), want)
        self.assertEqual(docs.leading_comment("/nonexistent/resource.tf"), "")


if __name__ == "__main__":
    unittest.main()
