#!/usr/bin/env python3
"""The README's table of the plug-in DLLs' sizes and imports, made from the
DLLs of a win32 build.

The table stands in README.md between the lines
    <!-- dll-table: made by tools/readme_dll_table.py from the win32 build -->
    <!-- dll-table end -->
with a row for each DLL: its file name, its runtime (qk_add_plugin's RUNTIME),
whether it carries a version resource, its size in bytes and its imports, by
library.

Usage: readme_dll_table.py --check README DLL=RUNTIME...
       readme_dll_table.py --update README DLL=RUNTIME...
--check fails, printing both tables, when the README's differs from the
DLLs'; --update writes the DLLs' into the README (the win32 build's target
readme_dll_table does that).
"""
import os
import sys

from check_plugin_pe import PeImage

BEGIN = "<!-- dll-table: made by tools/readme_dll_table.py from the win32 build -->"
END = "<!-- dll-table end -->"


def row(path, runtime):
    with open(path, "rb") as file:
        data = file.read()
    image = PeImage(data)
    imports = image.imports()
    resource = "no" if image.version_resource() is None else "yes"
    count = sum(len(functions) for functions in imports.values())
    listed = "; ".join("%s: %s" % (library, ", ".join(sorted(functions)))
                       for library, functions in sorted(imports.items()))
    return "| `%s` | %s | %s | %s | %d | %s |" % (os.path.basename(path), runtime, resource,
                                                 "{:,}".format(len(data)), count, listed)


def table(arguments):
    lines = ["| DLL | runtime | version resource | bytes | imports | imported functions |",
             "|---|---|---|---:|---:|---|"]
    for argument in arguments:
        path, _, runtime = argument.rpartition("=")
        lines.append(row(path, runtime))
    return "\n".join(lines) + "\n"


def split(readme_text):
    start = readme_text.find(BEGIN + "\n")
    end = readme_text.find(END, start)
    if start < 0 or end < 0:
        raise ValueError("no table between %r and %r" % (BEGIN, END))
    start += len(BEGIN) + 1
    return readme_text[:start], readme_text[start:end], readme_text[end:]


def main(arguments):
    if len(arguments) < 3 or arguments[0] not in ("--check", "--update"):
        print(__doc__, file=sys.stderr)
        return 2
    mode, readme, dlls = arguments[0], arguments[1], arguments[2:]
    with open(readme, encoding="utf-8") as file:
        text = file.read()
    try:
        head, current, tail = split(text)
    except ValueError as error:
        print("%s: %s" % (readme, error), file=sys.stderr)
        return 1
    wanted = table(dlls)
    if mode == "--update":
        if current != wanted:
            with open(readme, "w", encoding="utf-8") as file:
                file.write(head + wanted + tail)
        return 0
    if current == wanted:
        print("%s: the DLL table is the build's" % readme)
        return 0
    print("%s: the DLL table differs from the build's; `cmake --build --preset win32 --target readme_dll_table` "
          "writes it.\nREADME's:\n%s\nthe build's:\n%s" % (readme, current, wanted))
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
