#!/usr/bin/env python3
"""Checks the `#include "..."` lines of core/, shell/, app/ and tools/.

Layers, lowest first: core/base; core/sources; core/records and core/imaging
side by side; core/library; core/commands; shell; app and tools side by side.
A file may include files of its own folder and of any lower layer, never of a
higher one nor of a folder side by side with its own. A header and its
implementation file make one module; modules that include one another in a
circle are refused too, each circle named once.

Tests and benchmarks are not checked: their set-up may reach above what they
test (a sources test may answer commands).

Usage: check_layers.py ROOT. Prints every fault; exits 1 when there is one.
"""

import os
import re
import sys

# The folders of every layer; a higher number is a higher layer.
LAYERS = {
    "core/base": 0,
    "core/sources": 1,
    "core/records": 2,
    "core/imaging": 2,
    "core/library": 3,
    "core/commands": 4,
    "shell": 5,
    "app": 6,
    "tools": 6,
}
CHECKED = ("core", "shell", "app", "tools")
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def folder_of(path):
    """The layer folder holding `path` (relative to the root), or None."""
    for folder in sorted(LAYERS, key=len, reverse=True):
        if path == folder or path.startswith(folder + "/"):
            return folder
    return None


def module_of(path):
    return os.path.splitext(path)[0]


def source_files(root):
    for top in CHECKED:
        for folder, _, names in os.walk(os.path.join(root, top)):
            for name in names:
                if name.endswith(SOURCE_SUFFIXES):
                    full = os.path.join(folder, name)
                    yield os.path.relpath(full, root).replace(os.sep, "/")


def includes_of(root, path):
    """(line number, included path relative to the root or None, text) of each quoted include."""
    with open(os.path.join(root, path), encoding="utf-8", errors="replace") as source:
        for number, line in enumerate(source, 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            text = match.group(1)
            target = None
            for base in (root, os.path.join(root, os.path.dirname(path))):
                candidate = os.path.normpath(os.path.join(base, text))
                if os.path.isfile(candidate):
                    target = os.path.relpath(candidate, root).replace(os.sep, "/")
                    break
            yield number, target, text


def layer_faults(root, files):
    """Faults of single includes, and the module graph: module -> {module: (file, line)}."""
    faults = []
    graph = {}
    for path in files:
        folder = folder_of(path)
        if folder is None:
            faults.append(f"{path}: its folder has no layer (add it to LAYERS in {__file__})")
            continue
        edges = graph.setdefault(module_of(path), {})
        for number, target, text in includes_of(root, path):
            where = f"{path}:{number}"
            if target is None:
                faults.append(f'{where}: includes "{text}", which is no file of the tree')
                continue
            to_folder = folder_of(target)
            if to_folder is None:
                faults.append(f"{where}: includes {target}, which belongs to no layer")
                continue
            if to_folder != folder:
                if LAYERS[to_folder] > LAYERS[folder]:
                    faults.append(f"{where}: includes {target}: {to_folder}/ is above {folder}/")
                elif LAYERS[to_folder] == LAYERS[folder]:
                    faults.append(f"{where}: includes {target}: {folder}/ and {to_folder}/ "
                                  "stand side by side and never include each other")
            if module_of(target) != module_of(path):
                edges.setdefault(module_of(target), (path, number, target))
    return faults, graph


def strongly_connected(graph):
    """Tarjan's components of the graph, iteratively, each as a list of modules."""
    index, low, on_stack, stack, components = {}, {}, set(), [], []
    counter = 0
    for start in sorted(graph):
        if start in index:
            continue
        work = [(start, iter(sorted(graph.get(start, {}))))]
        index[start] = low[start] = counter
        counter += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, children = work[-1]
            child = next(children, None)
            if child is not None:
                if child not in index:
                    index[child] = low[child] = counter
                    counter += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(graph.get(child, {})))))
                elif child in on_stack:
                    low[node] = min(low[node], index[child])
                continue
            work.pop()
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[node])
            if low[node] == index[node]:
                component = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    component.append(member)
                    if member == node:
                        break
                components.append(sorted(component))
    return components


def one_cycle(graph, component):
    """A shortest circle through the component's first module, as a list of modules."""
    members = set(component)
    start = component[0]
    came_from = {start: None}
    queue = [start]
    for node in queue:
        for child in sorted(graph.get(node, {})):
            if child == start:
                path = [node]
                while came_from[path[-1]] is not None:
                    path.append(came_from[path[-1]])
                return list(reversed(path)) + [start]
            if child in members and child not in came_from:
                came_from[child] = node
                queue.append(child)
    return [start, start]


def cycle_faults(graph):
    faults = []
    for component in strongly_connected(graph):
        if len(component) < 2:
            continue
        cycle = one_cycle(graph, component)
        steps = "; ".join("{}:{} includes {}".format(*graph[a][b]) for a, b in zip(cycle, cycle[1:]))
        fault = f"include cycle: {' -> '.join(cycle)} ({steps})"
        others = sorted(set(component) - set(cycle))
        if others:
            fault += f"; in the same tangle: {', '.join(others)}"
        faults.append(fault)
    return faults


def check(root):
    files = sorted(source_files(root))
    faults, graph = layer_faults(root, files)
    return faults + cycle_faults(graph), len(files)


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    faults, count = check(argv[1])
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} include faults in {count} files")
        return 1
    print(f"the includes of {count} files keep to their layers, with no cycle")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
