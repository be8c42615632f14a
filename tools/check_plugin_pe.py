#!/usr/bin/env python3
"""Checks a plug-in DLL's PE headers as the host will see them.

A plug-in must be a PE32 image for i386 marked as a DLL, whose export table
gives the library name "Module.dll" and holds exactly the undecorated names
getModuleProperties (ordinal 1) and makeModule (ordinal 2), and which imports
only from the system DLLs KERNEL32.dll and msvcrt.dll.

With --no-exception-runtime it also checks that the DLL carries no C++
exception runtime, which shows in its imports: the thread-local slot
(TlsAlloc) and the semaphores of the runtime's locks; nor the layer's report
of a stopped exception (OutputDebugStringA), which only a plug-in built with
exceptions has.

With --small-runtime it also checks what the small runtime's own start-up
(qk_add_plugin RUNTIME NO_EXCEPTIONS, SmallRuntimeStartup.cpp) does not do,
each named with its cause: a TLS directory or TLS callbacks, .CRT
initializer sections, runtime pseudo-relocations (data imported without
dllimport), and imports it does not take. A small-runtime DLL may import any
function of msvcrt.dll and kernel32.dll that works without mingw's start-up
(the math, string and memory functions, _errno, qsort, ...). It may not
import:
- the data of msvcrt.dll (_iob, __mb_cur_max, _environ, ...): state of the
  host process's C runtime, which mingw's start-up and stdio set up for a
  program (the standard streams, the locale, the program's arguments), not
  for a plug-in. Which exports are data is read from the toolchain's own
  libraries, given with --runtime-library FILE (libmsvcrt.a, libmingwex.a,
  libmingw32.a): a member of an import library that defines only the
  import's __imp_ symbol and no function thunk imports data, unless another
  of those libraries defines the name as code (mingw's own sqrt, sin, ...);
- the C runtime's start-up and exit functions (_initterm, _amsg_exit, _lock,
  _onexit, __dllonexit, msvcrt's atexit, ...): msvcrt runs what they register
  at process exit, after the plug-in may have been unloaded, and they are
  the machinery of mingw's start-up, which the small runtime leaves out;
- the thread-local slot functions (TlsAlloc & co, which thread_local brings
  through libgcc's emulated TLS): the slot taken at first use is never
  given back, and each thread's data is freed only by mingw's TLS callbacks;
- anything from another DLL.
With --map FILE (the link's map, ld -Map) each refused import names what
pulled it in: the library members from the import back to the plug-in's
object file, and with --objdump PATH the functions of that object that
refer to it. With --remove-on-failure a DLL that fails the check is deleted,
with its NAME.dll.debug, so that the next build links it again. The build
runs it on every such DLL after linking, with all of these.

With --max-bytes N it also checks that the file takes at most N bytes.

With --debug-file ADDR2LINE SOURCE it also checks the DLL's debug file,
NAME.dll.debug beside it (cmake/split-debug-link.sh makes it from a second
link of the same objects): that it was linked at the DLL's image base, from
which every address in it counts, and that addr2line (the toolchain's, given
as ADDR2LINE) finds each export's address in it in the export's own
function, in the source file named SOURCE, at a line. A debug file linked at
another base gives other code's lines for the DLL's addresses, or none.

With --version-resource NAME VERSION it also checks the DLL's version
resource, which qk_add_plugin makes from the plug-in's DISPLAY_NAME and
VERSION: FileDescription and ProductName NAME, FileVersion and
ProductVersion VERSION, OriginalFilename the DLL's file name, and the fixed
file and product versions VERSION's numbers; with --no-version-resource,
that it has none.

Usage: check_plugin_pe.py [--no-exception-runtime] [--small-runtime] [--max-bytes N]
                          [--version-resource NAME VERSION | --no-version-resource]
                          [--runtime-library FILE]... [--map FILE] [--objdump PATH]
                          [--debug-file ADDR2LINE SOURCE] [--remove-on-failure] DLL...
       check_plugin_pe.py --expect-failure TEXT [options as above] DLL
The second form succeeds only when the check fails with a message containing
TEXT: it proves the checker catches a broken plug-in.
"""
import os
import struct
import subprocess
import sys

EXPECTED_EXPORTS = {"getModuleProperties": 1, "makeModule": 2}
EXPECTED_LIBRARY_NAME = "Module.dll"
ALLOWED_IMPORTS = {"kernel32.dll", "msvcrt.dll"}
EXCEPTION_RUNTIME_IMPORTS = {"TlsAlloc", "CreateSemaphoreW", "ReleaseSemaphore", "WaitForSingleObject",
                             "OutputDebugStringA"}
# The DLLs whose functions a small-runtime DLL may import, as every Windows
# process has them loaded before a plug-in.
SMALL_RUNTIME_LIBRARIES = {"msvcrt.dll", "kernel32.dll"}
# Functions of those DLLs that a small-runtime DLL may not import: the
# names, why, and what to do instead.
REFUSED_FUNCTIONS = [
    ({"TlsAlloc", "TlsFree", "TlsGetValue", "TlsSetValue"},
     "thread-local storage (thread_local: libgcc's emulated TLS takes a thread-local slot at first use that "
     "is never given back, and frees each thread's data only through mingw's TLS callbacks, which the small "
     "runtime has not)",
     "keep the data in the module's instance (or at namespace level), or give the plug-in RUNTIME FULL"),
    ({"atexit", "_onexit", "__dllonexit"},
     "msvcrt's exit registration (it runs the routine at process exit, after the plug-in may have been "
     "unloaded)",
     "use a static object's destructor, or atexit as <cstdlib> declares it (the small runtime's own, run "
     "when the DLL is unloaded)"),
    ({"_initterm", "_initterm_e", "_amsg_exit", "_lock", "_unlock", "_cexit", "_c_exit", "__getmainargs",
      "__wgetmainargs", "__set_app_type", "_XcptFilter"},
     "the C runtime's start-up and exit (mingw's start files and stdio's locks), which the small runtime "
     "leaves out",
     "give the plug-in RUNTIME FULL"),
]
DATA_IMPORT_CAUSE = ("data of the C runtime (the host process's standard streams, locale tables, program "
                     "arguments or environment, which mingw's start-up and stdio set up for a program, "
                     "not for a plug-in)")
DATA_IMPORT_FIX = ("format text with qk::TextWriter (<qk/TextWriter.h>) rather than snprintf, the printf "
                   "family or iostreams, which read it; or give the plug-in RUNTIME FULL")
OTHER_LIBRARY_CAUSE = "a DLL other than msvcrt.dll and kernel32.dll, the only ones the small runtime imports from"
OTHER_LIBRARY_FIX = "use a function of kernel32.dll or msvcrt.dll, or leave the call out"
MAP_MEMBERS_HEADER = "Archive member included to satisfy reference by file (symbol)"
DIRECTORY_TLS = 9
PSEUDO_RELOC_SIZES = {8, 16, 32}
RESOURCE_TYPE_VERSION = 16
FIXED_FILE_INFO_SIGNATURE = 0xFEEF04BD
MACHINE_I386 = 0x14C
CHARACTERISTIC_DLL = 0x2000
PE32_MAGIC = 0x10B


class PeError(Exception):
    pass


class PeImage:
    def __init__(self, data):
        self.data = data
        if len(data) < 0x40 or data[:2] != b"MZ":
            raise PeError("not a PE file: no MZ header")
        (pe_offset,) = self.unpack("<I", 0x3C)
        if self.read(pe_offset, 4) != b"PE\0\0":
            raise PeError("not a PE file: no PE signature")
        machine, sections, _, _, _, optional_size, characteristics = self.unpack("<HHIIIHH", pe_offset + 4)
        self.machine = machine
        self.characteristics = characteristics
        optional = pe_offset + 24
        (self.magic,) = self.unpack("<H", optional)
        if self.magic != PE32_MAGIC:
            raise PeError("not a PE32 image (optional header magic 0x%x)" % self.magic)
        (directory_count,) = self.unpack("<I", optional + 92)
        self.directories = [self.unpack("<II", optional + 96 + 8 * i) for i in range(min(directory_count, 16))]
        (self.image_base,) = self.unpack("<I", optional + 28)
        self.sections = []
        self.section_names = []
        table = optional + optional_size
        for i in range(sections):
            name, virtual_size, virtual_address, raw_size, raw_offset = self.unpack("<8sIIII", table + 40 * i)
            self.sections.append((virtual_address, max(virtual_size, raw_size), raw_offset, raw_size))
            self.section_names.append(name.rstrip(b"\0").decode("latin-1"))

    def read(self, offset, size):
        if offset < 0 or offset + size > len(self.data):
            raise PeError("truncated: read of %d bytes at 0x%x is outside the file" % (size, offset))
        return self.data[offset:offset + size]

    def unpack(self, layout, offset):
        return struct.unpack(layout, self.read(offset, struct.calcsize(layout)))

    def offset_of(self, rva):
        for virtual_address, size, raw_offset, raw_size in self.sections:
            if virtual_address <= rva < virtual_address + size and rva - virtual_address < raw_size:
                return raw_offset + rva - virtual_address
        raise PeError("address 0x%x lies in no section" % rva)

    def text_at(self, rva):
        start = self.offset_of(rva)
        end = self.data.find(b"\0", start)
        if end < 0:
            raise PeError("unterminated name at 0x%x" % rva)
        return self.data[start:end].decode("latin-1")

    def exports(self):
        rva, size = self.directories[0] if self.directories else (0, 0)
        if rva == 0:
            return None, {}, 0
        _, _, _, _, name_rva, base, functions, names, _, names_rva, ordinals_rva = self.unpack(
            "<IIHHIIIIIII", self.offset_of(rva))
        by_name = {}
        for i in range(names):
            (entry,) = self.unpack("<I", self.offset_of(names_rva) + 4 * i)
            (ordinal_index,) = self.unpack("<H", self.offset_of(ordinals_rva) + 2 * i)
            by_name[self.text_at(entry)] = base + ordinal_index
        return self.text_at(name_rva), by_name, functions

    def export_addresses(self):
        """Each named export's address (RVA)."""
        rva, _ = self.directories[0] if self.directories else (0, 0)
        if rva == 0:
            return {}
        _, _, _, _, _, base, _, _, functions_rva, _, _ = self.unpack("<IIHHIIIIIII", self.offset_of(rva))
        addresses = {}
        for name, ordinal in self.exports()[1].items():
            (addresses[name],) = self.unpack("<I", self.offset_of(functions_rva) + 4 * (ordinal - base))
        return addresses

    def imports(self):
        """The imported libraries, each with the names of its functions."""
        rva = self.directories[1][0] if len(self.directories) > 1 else 0
        libraries = {}
        if rva == 0:
            return libraries
        offset = self.offset_of(rva)
        while True:
            lookup, _, _, name_rva, thunks = self.unpack("<IIIII", offset)
            if (lookup, name_rva, thunks) == (0, 0, 0):
                return libraries
            libraries[self.text_at(name_rva)] = self.imported_names(lookup or thunks)
            offset += 20

    def import_slots(self):
        """The addresses (RVAs) of every slot of the import address table."""
        slots = set()
        rva = self.directories[1][0] if len(self.directories) > 1 else 0
        if rva == 0:
            return slots
        offset = self.offset_of(rva)
        while True:
            lookup, _, _, name_rva, thunks = self.unpack("<IIIII", offset)
            if (lookup, name_rva, thunks) == (0, 0, 0):
                return slots
            slot = thunks
            while self.unpack("<I", self.offset_of(slot))[0] != 0:
                slots.add(slot)
                slot += 4
            offset += 20

    def tls_callbacks(self):
        """The TLS directory's callbacks (addresses), or None without one."""
        rva = self.directories[DIRECTORY_TLS][0] if len(self.directories) > DIRECTORY_TLS else 0
        if rva == 0:
            return None
        (callbacks_va,) = self.unpack("<I", self.offset_of(rva) + 12)
        callbacks = []
        at = callbacks_va - self.image_base
        while callbacks_va != 0:
            (callback,) = self.unpack("<I", self.offset_of(at))
            if callback == 0:
                break
            callbacks.append(callback)
            at += 4
        return callbacks

    def pseudo_relocations(self):
        """The entries of the runtime pseudo-relocation list that ld writes
        for data imported without dllimport: a header of the words 0, 0, 1,
        then for each place to patch the import slot it reads, the place and
        the width in bits. A stripped image names no list, so the sections
        are searched for its header followed by entries that each name an
        import slot and a width of 8, 16 or 32."""
        slots = self.import_slots()
        entries = []
        for virtual_address, _, raw_offset, raw_size in self.sections:
            data = self.data[raw_offset:raw_offset + raw_size]
            for at in range(0, len(data) - 23, 4):
                if struct.unpack_from("<III", data, at) != (0, 0, 1):
                    continue
                entry = at + 12
                while entry + 12 <= len(data):
                    slot, place, flags = struct.unpack_from("<III", data, entry)
                    if slot not in slots or flags & 0xFF not in PSEUDO_RELOC_SIZES:
                        break
                    entries.append((slot, place))
                    entry += 12
                if entries:
                    return entries
        return entries

    def version_resource(self):
        """The version resource's strings and its fixed file and product
        versions (four numbers each); None when the DLL has none."""
        rva = self.directories[2][0] if len(self.directories) > 2 else 0
        if rva == 0:
            return None
        base = self.offset_of(rva)

        def entries(directory):
            named, numbered = self.unpack("<HH", base + directory + 12)
            return [self.unpack("<II", base + directory + 16 + 8 * i) for i in range(named + numbered)]

        # The version's type, then its first name and its first language.
        found = [target for name, target in entries(0) if name == RESOURCE_TYPE_VERSION]
        if not found:
            return None
        target = found[0]
        for _ in range(2):
            if not target & 0x80000000 or not entries(target & 0x7FFFFFFF):
                raise PeError("the version resource's directory is malformed")
            target = entries(target & 0x7FFFFFFF)[0][1]
        data_rva, size = self.unpack("<II", base + target)
        return parse_version_info(self.read(self.offset_of(data_rva), size))

    def imported_names(self, table_rva):
        names = []
        offset = self.offset_of(table_rva)
        while True:
            (entry,) = self.unpack("<I", offset)
            if entry == 0:
                return names
            if not entry & 0x80000000:  # by name: a hint, then the name
                names.append(self.text_at(entry + 2))
            offset += 4


def aligned(offset):
    return (offset + 3) & ~3


def version_node(data, offset):
    """One node of a version resource: its key, value and children."""
    if offset + 6 > len(data):
        raise PeError("the version resource is truncated")
    length, value_length, kind = struct.unpack_from("<HHH", data, offset)
    end = offset + length
    if length < 6 or end > len(data):
        raise PeError("the version resource has a node of length %d at %d" % (length, offset))
    key_end = offset + 6
    while data[key_end:key_end + 2] != b"\0\0":
        key_end += 2
        if key_end >= end:
            raise PeError("the version resource has an unterminated key")
    key = data[offset + 6:key_end].decode("utf-16-le")
    at = aligned(key_end + 2)
    value_size = value_length * 2 if kind == 1 else value_length
    value = data[at:at + value_size]
    at = aligned(at + value_size)
    children = []
    while at < end:
        child, at = version_node(data, at)
        children.append(child)
        at = aligned(at)
    return (key, kind, value, children), end


def parse_version_info(data):
    (key, _, fixed, children), _ = version_node(data, 0)
    if key != "VS_VERSION_INFO" or len(fixed) != 52:
        raise PeError("the version resource does not start with VS_VERSION_INFO and its fixed info")
    signature, _, file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<6I", fixed)
    if signature != FIXED_FILE_INFO_SIGNATURE:
        raise PeError("the version resource's fixed info has the signature 0x%x" % signature)
    strings = {}
    for child_key, _, _, tables in children:
        if child_key != "StringFileInfo":
            continue
        for _, _, _, table in tables:
            for name, _, text, _ in table:
                strings[name] = text.decode("utf-16-le").rstrip("\0")

    def numbers(most, least):
        return (most >> 16, most & 0xFFFF, least >> 16, least & 0xFFFF)

    return {"strings": strings, "file": numbers(file_ms, file_ls), "product": numbers(product_ms, product_ls)}


def version_problems(path, image, expected):
    """What the version resource says otherwise than expected, a
    (display name, version) pair, or None for no resource at all."""
    resource = image.version_resource()
    if expected is None:
        return [] if resource is None else ["carries a version resource"]
    if resource is None:
        return ["has no version resource"]
    name, version = expected
    wanted = {"FileDescription": name, "ProductName": name, "FileVersion": version, "ProductVersion": version,
              "OriginalFilename": os.path.basename(path)}
    problems = []
    for key, text in sorted(wanted.items()):
        found = resource["strings"].get(key)
        if found != text:
            problems.append("version resource's %s is %r, not %r" % (key, found, text))
    numbers = tuple(int(part) for part in version.split(".")) + (0, 0, 0)
    for which in ("file", "product"):
        if resource[which] != numbers[:4]:
            problems.append("version resource's fixed %s version is %s, not %s" % (
                which, ".".join(map(str, resource[which])), ".".join(map(str, numbers[:4]))))
    return problems


def archive_members(path):
    """The global symbols of an ar archive (GNU's symbol index, the member
    "/"), as sets by member offset."""
    with open(path, "rb") as file:
        if file.read(8) != b"!<arch>\n":
            raise PeError("%s is not an archive" % path)
        header = file.read(60)
        if len(header) < 60 or header[:16].rstrip() != b"/":
            raise PeError("%s has no symbol index" % path)
        index = file.read(int(header[48:58]))
    (count,) = struct.unpack_from(">I", index, 0)
    offsets = struct.unpack_from(">%dI" % count, index, 4)
    names = index[4 + 4 * count:].split(b"\0")
    members = {}
    for offset, name in zip(offsets, names):
        members.setdefault(offset, set()).add(name.decode("latin-1"))
    return members


def undecorated(symbol):
    """An i386 C symbol's name: without the leading underscore and a
    stdcall argument size."""
    name = symbol[1:] if symbol.startswith("_") else symbol
    at = name.rfind("@")
    return name[:at] if at > 0 and name[at + 1:].isdigit() else name


def data_imports(libraries):
    """The names that the toolchain's import libraries import as data: a
    member that defines only the import's __imp_ symbol, no function thunk,
    unless another member of those libraries defines the name as code (as
    libmingwex.a does for the math functions it puts in place of msvcrt's)."""
    imported_only = set()
    code = set()
    for library in libraries:
        for symbols in archive_members(library).values():
            imports = [symbol for symbol in symbols if symbol.startswith("__imp_")]
            others = [symbol for symbol in symbols if not symbol.startswith("__imp_")]
            if imports and not others:
                imported_only.update(undecorated(symbol[len("__imp_"):]) for symbol in imports)
            code.update(undecorated(symbol) for symbol in others)
    return imported_only - code


def read_link_map(path):
    """The archive members that ld's map (-Map) says it took, each with the
    file that referred to it and the symbol (as ld prints it: one leading
    underscore fewer than the object's symbol)."""
    with open(path, encoding="latin-1") as file:
        lines = file.read().splitlines()
    if MAP_MEMBERS_HEADER not in lines:
        return {}
    members = {}
    member = None
    for line in lines[lines.index(MAP_MEMBERS_HEADER) + 1:]:
        if not line.strip():
            continue
        if not line[0].isspace():
            if not line.endswith(")") or "(" not in line:
                break  # the map's next section
            parts = line.split(None, 1)
            member = parts[0]
            line = parts[1] if len(parts) > 1 and " (" in parts[1] else ""
        if line.strip() and member is not None:
            referrer, symbol = line.strip().rsplit(" (", 1)
            members[member] = (referrer, symbol[:-1])
            member = None
    return members


def short_member(member):
    """libmingwex.a(lib32_libmingwex_a-sqrt.o) for the member's full path."""
    archive, bracket, rest = member.partition("(")
    return os.path.basename(archive) + bracket + rest


def functions_referring(objdump, object_file, symbol):
    """The functions of object_file whose code refers to symbol (as it is in
    the object), demangled, from objdump's disassembly with relocations. A
    function that the object's other functions call (an inline one, such as
    the stdio header's snprintf) gives way to its callers: each answer is
    "caller (through function)", where a function calls itself "caller"."""
    listings = []
    for demangle in ([], ["-C"]):
        try:
            listings.append(subprocess.run([objdump, "-dr"] + demangle + [object_file], capture_output=True,
                                           text=True, check=True).stdout.splitlines())
        except (OSError, subprocess.CalledProcessError):
            return []

    def label(line):
        return line[line.index(" <") + 2:-2] if line.endswith(">:") and " <" in line else None

    raw = [label(line) for line in listings[0] if label(line)]
    readable = [label(line) for line in listings[1] if label(line)]
    names = dict(zip(raw, readable)) if len(raw) == len(readable) else {name: name for name in raw}
    # What each function's code refers to.
    references = {}
    current = None
    for line in listings[0]:
        current = label(line) or current
        fields = line.split()
        if current and len(fields) == 3 and fields[0].endswith(":") and fields[0][:-1].isalnum():
            references.setdefault(current, set()).add(fields[2].split("+")[0].split("-")[0])
    found = []
    seen = set()
    pending = [(function, function) for function in raw if symbol in references.get(function, ())]
    while pending:
        function, first = pending.pop(0)
        if function in seen:
            continue
        seen.add(function)
        callers = [caller for caller in raw if function in references.get(caller, ()) and caller != function]
        if callers:
            pending += [(caller, first) for caller in callers]
        else:
            through = "" if function == first else " (through %s)" % names[first]
            found.append(names[function] + through)
    return found


class LinkContext:
    """What the link tells about a DLL's imports: the data exports of the
    toolchain's libraries, and the map and objdump that name what pulled an
    import in."""

    def __init__(self, runtime_libraries=(), map_file=None, objdump=None):
        self.data = data_imports(runtime_libraries) if runtime_libraries else set()
        self.members = read_link_map(map_file) if map_file else {}
        self.objdump = objdump

    def origin(self, name):
        """Where the import of name came from, in words; None when the map
        does not say."""
        member = next((member for member, (_, symbol) in self.members.items()
                       if undecorated(symbol[len("_imp_"):] if symbol.startswith("_imp_") else "_" + symbol)
                       == name), None)
        if member is None:
            return None
        chain = []
        while member in self.members and member not in chain:
            chain.append(member)
            referrer, symbol = self.members[member]
            member = referrer
        # The members between the object and the import library's.
        brings = " -> ".join(short_member(step) for step in reversed(chain[1:]))
        functions = functions_referring(self.objdump, member, "_" + symbol) if self.objdump else []
        where = "%s in %s" % (", ".join(functions), member) if functions else member
        if not brings:
            return "%s, which refers to %s" % (where, symbol)
        return "%s, whose reference to %s brings in %s" % (where, symbol, brings)


def refusal(library, name, context):
    """Why a small-runtime DLL may not import name from library, and what
    to do instead; None when it may."""
    if library.lower() not in SMALL_RUNTIME_LIBRARIES:
        return OTHER_LIBRARY_CAUSE, OTHER_LIBRARY_FIX
    for names, cause, fix in REFUSED_FUNCTIONS:
        if name in names:
            return cause, fix
    if library.lower() == "msvcrt.dll" and name in context.data:
        return DATA_IMPORT_CAUSE, DATA_IMPORT_FIX
    return None


def small_runtime_problems(image, context):
    """What the small runtime's start-up does not do, each with its cause."""
    problems = []
    callbacks = image.tls_callbacks()
    if callbacks is not None:
        problems.append("has a TLS directory (thread-local data or callbacks of the image's own, as mingw's start "
                        "files or a _tls_used of the plug-in's make), which the small runtime's start-up does not "
                        "set up: give the plug-in RUNTIME FULL")
    if callbacks:
        problems.append("has %d TLS callback(s), which the small runtime's start-up does not expect: "
                        "give the plug-in RUNTIME FULL" % len(callbacks))
    if ".CRT" in image.section_names:
        problems.append("has a .CRT section (initializers and TLS callbacks that mingw's start-up runs), "
                        "which the small runtime's start-up does not run: use a static object's constructor, "
                        "or give the plug-in RUNTIME FULL")
    relocations = image.pseudo_relocations()
    if relocations:
        problems.append("has %d runtime pseudo-relocation(s) (data imported from a DLL without dllimport), "
                        "which the small runtime's start-up does not apply" % len(relocations))
    for library, functions in sorted(image.imports().items()):
        # The refused imports, grouped by their cause, in the order first met.
        groups = {}
        for name in sorted(functions):
            found = refusal(library, name, context)
            if found is not None:
                groups.setdefault(found, []).append(name)
        for (cause, fix), names in groups.items():
            origins = []
            for name in names:
                origin = context.origin(name)
                if origin is not None and origin not in origins:
                    origins.append(origin)
            pulled = "; pulled in by " + "; and by ".join(origins) if origins else ""
            problems.append("imports %s from %s, which the small runtime refuses: %s%s. Instead: %s" % (
                ", ".join(names), library, cause, pulled, fix))
    return problems


def source_place(addr2line, debug_path, address):
    """The function that holds the address and its place, "file:line", as
    addr2line reads them from the debug file: the outermost of the functions
    inlined there, and the line in it."""
    result = subprocess.run([addr2line, "-f", "-i", "-e", debug_path, "0x%x" % address],
                            capture_output=True, text=True, check=False)
    lines = result.stdout.splitlines()
    if result.returncode != 0 or len(lines) < 2:
        return "??", "??:0"
    # "file:12 (discriminator 3)": the place without the discriminator.
    return lines[-2], lines[-1].split(" ")[0]


def debug_file_problems(path, image, addr2line, source):
    """What the DLL's debug file gets wrong against the DLL."""
    debug_path = path + ".debug"
    if not os.path.exists(debug_path):
        return ["has no debug file %s" % os.path.basename(debug_path)]
    with open(debug_path, "rb") as file:
        debug = PeImage(file.read())
    problems = []
    if debug.image_base != image.image_base:
        problems.append("its debug file was linked at the image base 0x%x, not the DLL's 0x%x: its lines "
                        "belong to other addresses" % (debug.image_base, image.image_base))
    for name, rva in sorted(image.export_addresses().items()):
        address = image.image_base + rva
        function, place = source_place(addr2line, debug_path, address)
        file, _, line = place.rpartition(":")
        if function != name or os.path.basename(file) != source or not line.isdigit() or int(line) == 0:
            problems.append("its debug file places the export %s (0x%x) in %s at %s, not in %s of %s"
                            % (name, address, function, place, name, source))
    return problems


def problems_of(path, no_exception_runtime=False, version=False, small_runtime=None, max_bytes=None,
                debug=None):
    """The DLL's problems; small_runtime is the LinkContext of a small-runtime
    check, None for none; debug the debug file check's addr2line and source
    file, None for none."""
    with open(path, "rb") as file:
        image = PeImage(file.read())
    problems = []
    if max_bytes is not None and len(image.data) > max_bytes:
        problems.append("takes %d bytes, more than %d" % (len(image.data), max_bytes))
    if image.machine != MACHINE_I386:
        problems.append("machine is 0x%x, not i386" % image.machine)
    if not image.characteristics & CHARACTERISTIC_DLL:
        problems.append("not marked as a DLL")
    library, exports, function_count = image.exports()
    if library != EXPECTED_LIBRARY_NAME:
        problems.append("export-table name is %r, not %r" % (library, EXPECTED_LIBRARY_NAME))
    for name, ordinal in sorted(exports.items()):
        if name not in EXPECTED_EXPORTS and any(mark in name for mark in "_@?"):
            problems.append("decorated export name %r (ordinal %d)" % (name, ordinal))
        elif name not in EXPECTED_EXPORTS:
            problems.append("extra export %r (ordinal %d)" % (name, ordinal))
        elif ordinal != EXPECTED_EXPORTS[name]:
            problems.append("wrong ordinal %d for %s (expected %d)" % (ordinal, name, EXPECTED_EXPORTS[name]))
    for name in sorted(set(EXPECTED_EXPORTS) - set(exports)):
        problems.append("missing export %r" % name)
    if function_count != len(EXPECTED_EXPORTS):
        problems.append("export table holds %d functions, expected %d" % (function_count, len(EXPECTED_EXPORTS)))
    for name, functions in sorted(image.imports().items()):
        if name.lower() not in ALLOWED_IMPORTS:
            problems.append("imports from %s, which is not a system DLL" % name)
        runtime = sorted(EXCEPTION_RUNTIME_IMPORTS & set(functions))
        if no_exception_runtime and runtime:
            problems.append("carries the exception runtime: imports %s" % ", ".join(runtime))
    if version is not False:
        problems += version_problems(path, image, version)
    if small_runtime is not None:
        problems += small_runtime_problems(image, small_runtime)
    if debug is not None:
        problems += debug_file_problems(path, image, *debug)
    return problems


def check(path, no_exception_runtime=False, version=False, small_runtime=None, max_bytes=None, debug=None):
    try:
        problems = problems_of(path, no_exception_runtime, version, small_runtime, max_bytes, debug)
    except (OSError, PeError, struct.error) as error:
        problems = [str(error)]
    for problem in problems:
        print("%s: %s" % (path, problem))
    if not problems:
        print("%s: ok" % path)
    return problems


def remove_refused(path):
    """Deletes a DLL that failed, and its debug file, so that the next build
    links it again rather than taking it as up to date."""
    for refused in (path, path + ".debug"):
        if os.path.exists(refused):
            os.remove(refused)
    print("%s: removed, as it failed the check" % path)


def main(arguments):
    expected = None
    no_exception_runtime = small_runtime = remove = False
    max_bytes = map_file = objdump = debug = None
    runtime_libraries = []
    # False: not checked; None: there must be none; (name, version): its texts.
    version = False
    while arguments and arguments[0].startswith("--"):
        option, arguments = arguments[0], arguments[1:]
        if option == "--no-exception-runtime":
            no_exception_runtime = True
        elif option == "--small-runtime":
            small_runtime = True
        elif option == "--remove-on-failure":
            remove = True
        elif option == "--no-version-resource":
            version = None
        elif option == "--version-resource" and len(arguments) >= 2:
            version, arguments = (arguments[0], arguments[1]), arguments[2:]
        elif option == "--max-bytes" and arguments:
            max_bytes, arguments = int(arguments[0]), arguments[1:]
        elif option == "--runtime-library" and arguments:
            runtime_libraries.append(arguments[0])
            arguments = arguments[1:]
        elif option == "--map" and arguments:
            map_file, arguments = arguments[0], arguments[1:]
        elif option == "--debug-file" and len(arguments) >= 2:
            debug, arguments = (arguments[0], arguments[1]), arguments[2:]
        elif option == "--objdump" and arguments:
            objdump, arguments = arguments[0], arguments[1:]
        elif option == "--expect-failure" and arguments:
            expected, arguments = arguments[0], arguments[1:]
        else:
            print(__doc__, file=sys.stderr)
            return 2
    if not arguments:
        print(__doc__, file=sys.stderr)
        return 2
    context = None
    if small_runtime:
        try:
            context = LinkContext(runtime_libraries, map_file, objdump)
        except (OSError, PeError, struct.error, ValueError) as error:
            print("check_plugin_pe.py: %s" % error, file=sys.stderr)
            return 2
    if expected is not None and len(arguments) == 1:
        path = arguments[0]
        problems = check(path, no_exception_runtime, version, context, max_bytes, debug)
        if any(expected in problem for problem in problems):
            return 0
        print("%s: expected a failure mentioning %r" % (path, expected))
        return 1
    failed = [path for path in arguments
              if check(path, no_exception_runtime, version, context, max_bytes, debug)]
    if remove:
        for path in failed:
            remove_refused(path)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
