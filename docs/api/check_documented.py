#!/usr/bin/env python3
"""Fails when a public declaration of the API reference is undocumented.

Doxygen warns about undocumented types, functions and fields, but not about
enumerators, destructors or deleted functions: this reads the XML that the
same Doxygen run writes (XML_DIR) and names every public or protected member
and every enumerator without a description, in Doxygen's warning format,
then exits 1. Exits 0 when all are documented.
"""
import sys
import xml.etree.ElementTree as ElementTree
from pathlib import Path

VISIBLE = ("public", "protected")


def described(element):
    """Whether the element's brief or detailed description holds any text."""
    for tag in ("briefdescription", "detaileddescription"):
        description = element.find(tag)
        if description is not None and "".join(description.itertext()).strip():
            return True
    return False


def where(member):
    """(file, line) of a member's declaration, as Doxygen reports it."""
    location = member.find("location")
    if location is None:
        return ("?", "0")
    return (location.get("file", "?"), location.get("line", "0"))


def undocumented(xml_dir):
    """(file, line, what) of every undocumented public declaration, once each."""
    found = {}
    for path in sorted(Path(xml_dir).glob("*.xml")):
        if path.name == "index.xml":
            continue
        for member in ElementTree.parse(path).iter("memberdef"):
            if member.get("prot") not in VISIBLE:
                continue
            file, line = where(member)
            name = member.findtext("qualifiedname") or member.findtext("name")
            if not described(member):
                found[member.get("id")] = (file, line, f"{member.get('kind')} {name}")
            for value in member.findall("enumvalue"):
                if not described(value):
                    found[value.get("id")] = (
                        file, line, f"enumerator {value.findtext('name')} of {name}")
    return sorted(found.values())


def main():
    if len(sys.argv) != 2:
        print("usage: check_documented.py XML_DIR", file=sys.stderr)
        return 2
    missing = undocumented(sys.argv[1])
    for file, line, what in missing:
        print(f"{file}:{line}: error: {what} is not documented.", file=sys.stderr)
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
