#!/usr/bin/env python3
"""Writes the built-in recipe package: a zip of the given recipe files.

The zip is reproducible: entries sorted by name, stored uncompressed, with a
fixed time and fixed permissions, so the same recipes always give the same
bytes (and so the same package hash, which decides whether users reinstall).

    make-recipe-package.py OUT.zip FILE.recipe...
"""
import os
import sys
import zipfile


def main(argv):
    if len(argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    out, files = argv[0], sorted(argv[1:], key=os.path.basename)
    tmp = out + ".tmp"
    with zipfile.ZipFile(tmp, "w", compression=zipfile.ZIP_STORED) as z:
        for path in files:
            info = zipfile.ZipInfo(os.path.basename(path), date_time=(1980, 1, 1, 0, 0, 0))
            info.create_system = 3
            info.external_attr = 0o100644 << 16
            info.compress_type = zipfile.ZIP_STORED
            with open(path, "rb") as f:
                z.writestr(info, f.read())
    os.replace(tmp, out)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
