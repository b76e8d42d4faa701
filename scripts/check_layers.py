#!/usr/bin/env python3
"""Which folder may include which (docs/ARCHITECTURE.md). Reads every #include "..." of the
program's code and prints each one that breaks the rule; exits 1 if there is any.

Usage: scripts/check_layers.py [ROOT]
"""
import pathlib
import re
import sys

FACADES = {"platform/base", "platform/api", "platform/forms"}
# folder -> the folders its files may include, besides its own.
ALLOWED = {
    "platform/base": set(),
    "platform/api": {"platform/base"},
    "platform/forms": {"platform/base", "platform/api"},
    "platform/linux": FACADES,
    "resources": FACADES,
    "settings": FACADES,
    "registry": FACADES,
    "components": FACADES,
    "app": FACADES | {"resources", "settings", "registry", "components"},
}
# The files that wire this machine's backends into the program.
WIRING = {"app/RealBackends.cpp", "app/Run.cpp"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def folder_of(path):
    parts = path.split("/")
    return "/".join(parts[:2]) if parts[0] == "platform" else parts[0]


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    broken = []
    for folder in ALLOWED:
        for source in sorted((root / folder).glob("*.[ch]*")):
            rel = source.relative_to(root).as_posix()
            allowed = ALLOWED[folder] | ({"platform/linux"} if rel in WIRING else set())
            for name in INCLUDE.findall(source.read_text(encoding="utf-8")):
                if "/" not in name:
                    # A header of the same folder, or a generated one (.moc).
                    if not (source.parent / name).exists() and not name.endswith(".moc"):
                        broken.append(f"{rel}: {name} is not in {folder}/")
                    continue
                target = folder_of(name)
                if target != folder and target not in allowed:
                    broken.append(f"{rel}: includes {name} ({folder} may not use {target})")
    for line in broken:
        print(line)
    return 1 if broken else 0


if __name__ == "__main__":
    sys.exit(main())
