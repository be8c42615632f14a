#!/usr/bin/env python3
"""Fails when an enumerator of the API reference is undocumented.

Doxygen warns about every undocumented type, function and field of the public
headers, but not about enumerators: this reads the XML that the same Doxygen
run writes (XML_DIR) and names every public enumerator without a description,
in Doxygen's warning format, then exits 1. Exits 0 when all are documented.
"""
import sys
import xml.etree.ElementTree as ElementTree
from pathlib import Path


def described(element):
    """Whether the element's brief or detailed description holds any text."""
    for tag in ("briefdescription", "detaileddescription"):
        description = element.find(tag)
        if description is not None and "".join(description.itertext()).strip():
            return True
    return False


def undocumented_enumerators(xml_dir):
    """(file, line, enum, enumerator) of every undocumented public enumerator, once each."""
    found = {}
    for path in sorted(Path(xml_dir).glob("*.xml")):
        if path.name == "index.xml":
            continue
        for enum in ElementTree.parse(path).iter("memberdef"):
            if enum.get("kind") != "enum":
                continue
            location = enum.find("location")
            for value in enum.findall("enumvalue"):
                if value.get("prot", "public") != "public" or described(value):
                    continue
                found[value.get("id")] = (
                    location.get("file") if location is not None else path.name,
                    location.get("line") if location is not None else "0",
                    enum.findtext("name"),
                    value.findtext("name"),
                )
    return sorted(found.values())


def main():
    if len(sys.argv) != 2:
        print("usage: check_enumerators.py XML_DIR", file=sys.stderr)
        return 2
    missing = undocumented_enumerators(sys.argv[1])
    for file, line, enum, value in missing:
        print(f"{file}:{line}: error: Enumerator {value} of enum {enum} is not documented.",
              file=sys.stderr)
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
