#!/usr/bin/env python3
"""Writes the built-in package's generated recipes from one set of sources.

resources/recipe-sources/package.json lists each recipe: its file name, its
header, the settings it runs with (the script's `preset`) and the script
files it is made of. Recipes that share a job share those files, so a fix
lands in every preset at once.

    make-package-recipes.py           writes resources/recipes/*.recipe, unsigned
    make-package-recipes.py --check   fails when a committed recipe is not what
                                      the sources make (signature fields aside)

scripts/sign-package.sh runs this before it signs.
"""
import json
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SOURCES = os.path.join(ROOT, "resources", "recipe-sources")
RECIPES = os.path.join(ROOT, "resources", "recipes")
HEADER_ORDER = ["title", "description", "instructions", "tags", "type", "functions", "dependencies",
                "cmds_install", "os", "chef", "uuid", "flavour", "spice", "palette", "time",
                "recipe_version", "core_version"]
SIGNER_FIELDS = ("chef", "flavour", "spice")


def load_package():
    with open(os.path.join(SOURCES, "package.json"), encoding="utf-8") as f:
        return json.load(f)


def header_of(package, entry):
    fields = dict(package["defaults"])
    fields.update(entry["header"])
    fields.setdefault("chef", "")
    fields.setdefault("flavour", "")
    fields.setdefault("spice", "")
    unknown = set(fields) - set(HEADER_ORDER)
    if unknown:
        raise SystemExit("unknown header keys in %s: %s" % (entry["file"], ", ".join(sorted(unknown))))
    return {key: fields[key] for key in HEADER_ORDER if key in fields}


def body_of(entry):
    parts = ["// Made from resources/recipe-sources by scripts/make-package-recipes.py.\n"]
    if "preset" in entry:
        parts.append("var preset = " + json.dumps(entry["preset"], ensure_ascii=False) + ";\n")
    for name in entry["sources"]:
        with open(os.path.join(SOURCES, name), encoding="utf-8") as f:
            parts.append("\n" + f.read())
    return "".join(parts)


def recipe_text(package, entry):
    header = json.dumps(header_of(package, entry), indent=2, ensure_ascii=False)
    return "header=" + header[:-1] + "};\n\n" + body_of(entry)


def split_recipe(text):
    start, end = text.find("header="), text.find("\n};")
    if start < 0 or end < 0:
        return None, None
    return json.loads(text[start + 7:end + 2]), text[end + 3:]


def check(package):
    stale = []
    for entry in package["recipes"]:
        path = os.path.join(RECIPES, entry["file"])
        if not os.path.exists(path):
            stale.append(entry["file"] + ": missing")
            continue
        with open(path, encoding="utf-8") as f:
            header, body = split_recipe(f.read())
        want_header, want_body = split_recipe(recipe_text(package, entry))
        if header is None:
            stale.append(entry["file"] + ": no header")
            continue
        for key in SIGNER_FIELDS:
            header.pop(key, None)
            want_header.pop(key, None)
        if header != want_header:
            stale.append(entry["file"] + ": header differs from the sources")
        if body.lstrip(";\n") != want_body.lstrip(";\n"):
            stale.append(entry["file"] + ": script differs from the sources")
    for line in stale:
        print(line, file=sys.stderr)
    if stale:
        print("run scripts/sign-package.sh to make and sign the recipes again", file=sys.stderr)
        return 1
    print("%d generated recipes match their sources" % len(package["recipes"]))
    return 0


def main(argv):
    package = load_package()
    if argv == ["--check"]:
        return check(package)
    if argv:
        print(__doc__, file=sys.stderr)
        return 2
    for entry in package["recipes"]:
        with open(os.path.join(RECIPES, entry["file"]), "w", encoding="utf-8") as f:
            f.write(recipe_text(package, entry))
        print("made " + entry["file"])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
