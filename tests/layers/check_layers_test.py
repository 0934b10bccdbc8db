#!/usr/bin/env python3
"""The layer check on small trees written here: each case plants one kind of
fault (or none) and names what the report must say."""

import contextlib
import io
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_layers  # noqa: E402

# A tree that keeps every rule: each layer includes the one below it.
CLEAN = {
    "core/base/result.h": "",
    "core/sources/archives/reader.h": '#include "core/base/result.h"\n',
    "core/sources/archives/reader.cpp": '#include "core/sources/archives/reader.h"\n',
    "core/sources/order.h": "",
    "core/sources/book/book.cpp": '#include "core/sources/archives/reader.h"\n'
                                  '#include "core/sources/order.h"\n',
    "core/records/store.h": '#include "core/sources/order.h"\n',
    "core/imaging/thumb.h": '#include "core/sources/archives/reader.h"\n',
    "core/library/flow.cpp": '#include "core/records/store.h"\n#include "core/imaging/thumb.h"\n',
    "core/commands/table.h": '#include "core/library/flow.h"\n',
    "core/library/flow.h": "",
    "core/library/leaf.h": "",
    "shell/route.h": '#include "core/commands/table.h"\n',
    "app/main.cpp": '#include "shell/route.h"\n#include <gtk/gtk.h>\n',
    "app/window.h": "",
    "tools/host/main.cpp": '#include "shell/route.h"\n#include "local.h"\n',
    "tools/host/local.h": "",
    "tests/core/a_test.cpp": '#include "app/main.h"\n#include "tools/host/x.h"\n',
}

CASES = [
    ("clean", {}, []),
    ("upward", {"core/sources/order.h": '#include "core/library/leaf.h"\n'},
     ["core/sources/order.h:1: includes core/library/leaf.h: core/library/ is above core/sources/"]),
    ("records and imaging", {"core/records/store.h": '#include "core/imaging/thumb.h"\n'},
     ["core/records/store.h:1: includes core/imaging/thumb.h: core/records/ and core/imaging/ "
      "stand side by side"]),
    ("tools into app", {"tools/host/local.h": '#include "app/main.cpp"\n'},
     ["tools/host/local.h:1: includes app/main.cpp: tools/ and app/ stand side by side"]),
    ("app into tools", {"app/main.cpp": '  #  include "tools/host/local.h"\n'},
     ["app/main.cpp:1: includes tools/host/local.h: app/ and tools/"]),
    ("shell into app", {"shell/route.h": '#include "app/window.h"\n'},
     ["shell/route.h:1: includes app/window.h: app/ is above shell/"]),
    ("missing file", {"shell/route.h": '#include "shell/gone.h"\n'},
     ['shell/route.h:1: includes "shell/gone.h", which is no file of the tree']),
    ("outside the layers", {"core/base/result.h": '#include "tests/core/a_test.cpp"\n'},
     ["core/base/result.h:1: includes tests/core/a_test.cpp, which belongs to no layer"]),
    ("folder without a layer", {"core/extra/x.h": ""}, ["core/extra/x.h: its folder has no layer"]),
    ("two-module cycle",
     {"core/sources/order.cpp": '#include "core/sources/archives/reader.h"\n',
      "core/sources/archives/reader.h": '#include "core/sources/order.h"\n'},
     ["include cycle: core/sources/archives/reader -> core/sources/order -> "
      "core/sources/archives/reader (core/sources/archives/reader.h:1 includes "
      "core/sources/order.h; core/sources/order.cpp:1 includes core/sources/archives/reader.h)"]),
    ("three-module cycle",
     {"core/imaging/a.h": '#include "core/imaging/b.h"\n',
      "core/imaging/b.h": '#include "core/imaging/c.h"\n',
      "core/imaging/c.h": '#include "core/imaging/a.h"\n'},
     ["include cycle: core/imaging/a -> core/imaging/b -> core/imaging/c -> core/imaging/a"]),
]


def write_tree(root, files):
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as out:
            out.write(text)


class LayerCheck(unittest.TestCase):
    def test_cases(self):
        for name, changes, expected in CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as root:
                write_tree(root, {**CLEAN, **changes})
                faults, _ = check_layers.check(root)
                self.assertEqual(len(faults), len(expected), "\n".join(faults))
                for fault, fragment in zip(faults, expected):
                    self.assertIn(fragment, fault)

    def test_a_fault_fails_the_run(self):
        with tempfile.TemporaryDirectory() as root:
            write_tree(root, CLEAN)
            report = io.StringIO()
            with contextlib.redirect_stdout(report):
                self.assertEqual(check_layers.main(["check_layers.py", root]), 0)
                write_tree(root, {"core/base/result.h": '#include "shell/route.h"\n'})
                self.assertEqual(check_layers.main(["check_layers.py", root]), 1)
            self.assertIn("core/base/result.h:1: includes shell/route.h", report.getvalue())


if __name__ == "__main__":
    unittest.main()
