#!/usr/bin/env python3
"""Compiles one source of a layer, then fails the compile when the source
pulled in a header from a folder of the source tree that the layer does not
build on.

    layer-includes.py MAP LAYER SOURCE_ROOT BINARY_DIR -- COMPILER ARGS...

CMake runs it as the layer's compiler launcher. The headers are read from the
dependency file the compiler itself wrote (-MF), so every include the
preprocessor followed counts: angle brackets, .inl and .hpp files, includes
through a macro, and headers included by headers. MAP is the layer map the
build writes (layer|folders|folders it may include); paths under BINARY_DIR
(generated headers, the precompiled header) are the build's own and never
count."""

import os
import re
import subprocess
import sys


def read_map(path):
    layers = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if line:
                name, folders, allowed = line.split("|")
                layers[name] = (folders.split(), allowed.split())
    return layers


def option_value(args, flag):
    for i, arg in enumerate(args[:-1]):
        if arg == flag:
            return args[i + 1]
    return None


def read_depfile(path):
    # Make syntax: "target: dep dep \<newline> dep", spaces in names escaped.
    with open(path, encoding="utf-8", errors="surrogateescape") as f:
        text = f.read().replace("\\\n", " ")
    deps = []
    for rule in text.splitlines():
        _, _, after = rule.partition(": ")
        for token in re.findall(r"(?:\\.|[^\s\\])+", after):
            deps.append(re.sub(r"\\(.)", r"\1", token).replace("$$", "$"))
    return deps


def batch_members(path, in_tree):
    """The sources a batch file includes, relative to the source root."""
    try:
        with open(path, encoding="utf-8") as f:
            found = re.findall(r'^#include "([^"]+)"', f.read(), re.MULTILINE)
    except OSError:
        return []
    return [rel for rel in map(in_tree, found) if rel]


def folder_of(rel, folders):
    """The longest folder of the list that holds rel, or None."""
    best = None
    for folder in folders:
        if rel.startswith(folder + "/") and (best is None or len(folder) > len(best)):
            best = folder
    return best


def main():
    if len(sys.argv) < 7 or sys.argv[5] != "--":
        sys.exit("usage: layer-includes.py MAP LAYER SOURCE_ROOT BINARY_DIR -- COMPILER ARGS...")
    map_path, layer, root, binary_dir = sys.argv[1:5]
    command = [a for a in sys.argv[6:] if a]

    status = subprocess.call(command)
    if status != 0:
        return status

    depfile = option_value(command, "-MF")
    source = option_value(command, "-c")
    if depfile is None or source is None:
        return 0

    layers = read_map(map_path)
    own_folders, allowed = layers[layer]
    root = os.path.normpath(root)
    binary_dir = os.path.normpath(binary_dir)
    cwd = os.getcwd()

    def in_tree(path):
        path = os.path.normpath(os.path.join(cwd, path))
        if not path.startswith(root + "/") or path.startswith(binary_dir + "/"):
            return None
        return os.path.relpath(path, root)

    source_rel = in_tree(source)
    members = [source_rel] if source_rel else batch_members(source, in_tree)
    if not source_rel:
        # A batch of the layer's sources (a unity build): the problem is in one of them.
        source_rel = "one of " + ", ".join(members) if members else source
    own = next((folder_of(m, own_folders) for m in members if folder_of(m, own_folders)), own_folders[0])

    problems = []
    for dep in read_depfile(depfile):
        rel = in_tree(dep)
        if rel is None or folder_of(rel, allowed) is not None:
            continue
        above = any(folder_of(rel, folders) and own in others
                    for folders, others in layers.values())
        where = "a folder above" if above else "a folder that is not below"
        problems.append(f"{source_rel}: includes {rel}, {where} {own}/")

    if not problems:
        return 0
    for problem in dict.fromkeys(problems):
        print(problem, file=sys.stderr)
    # Without its object the source compiles (and is checked) again next time.
    for stale in (option_value(command, "-o"), depfile):
        if stale and os.path.exists(stale):
            os.remove(stale)
    return 1


if __name__ == "__main__":
    sys.exit(main())
