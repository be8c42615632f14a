/*
 * Classifies a file by its leading bytes into the kinds PluginFileKind lists, and words why a kind
 * cannot be loaded. An MZ prefix counts as a Windows image with no further check. An ELF file must
 * match this process's class, be little-endian for this machine and be a shared object, and these
 * are checked in that order, so the first mismatch decides the kind.
 */
#include "loading/PluginFile.h"

#include <cstdint>

#include "loading/WindowsDllPlugin.h"

namespace {

// ELF header fields that decide whether dlopen can take the file.
constexpr std::size_t kElfClassOffset = 4;     // 1: 32-bit, 2: 64-bit
constexpr std::size_t kElfDataOffset = 5;      // 1: little-endian
constexpr std::size_t kElfTypeOffset = 16;     // 16-bit; 3: shared object
constexpr std::size_t kElfMachineOffset = 18;  // 16-bit; 3: i386, 62: x86-64
constexpr std::size_t kElfHeaderPrefix = 20;
constexpr unsigned char kElfMagic[] = {0x7F, 'E', 'L', 'F'};
constexpr std::uint16_t kElfSharedObject = 3;
constexpr unsigned char kElfLittleEndian = 1;

// The build's pointer width decides which ELF class and machine it accepts: a 64-bit build wants
// class 2 and machine 62, a 32-bit build class 1 and machine 3.
constexpr bool kHostIs64Bit = sizeof(void*) == 8;
constexpr unsigned char kHostElfClass = kHostIs64Bit ? 2 : 1;
constexpr std::uint16_t kHostElfMachine = kHostIs64Bit ? 62 : 3;

// Reads the low byte first: bytes 0x3E 0x00 give 62. It does no bounds check of its own, so
// callers read only fields inside a header already known to hold 20 bytes.
std::uint16_t littleEndian16(std::span<const unsigned char> bytes, std::size_t offset) {
    return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

bool startsWith(std::span<const unsigned char> bytes, std::span<const unsigned char> prefix) {
    if (bytes.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (bytes[i] != prefix[i]) return false;
    }
    return true;
}

}  // namespace

PluginFileKind classifyPluginFile(std::span<const unsigned char> header) {
    constexpr unsigned char kWindowsMagic[] = {'M', 'Z'};
    if (startsWith(header, kWindowsMagic)) return PluginFileKind::WindowsImage;
    // Fewer than 20 bytes cannot hold the fields read below, so a truncated ELF file counts as
    // Unknown.
    if (!startsWith(header, kElfMagic) || header.size() < kElfHeaderPrefix) {
        return PluginFileKind::Unknown;
    }
    if (header[kElfClassOffset] != kHostElfClass) return PluginFileKind::OtherElfClass;
    if (header[kElfDataOffset] != kElfLittleEndian ||
        littleEndian16(header, kElfMachineOffset) != kHostElfMachine) {
        return PluginFileKind::OtherElfMachine;
    }
    if (littleEndian16(header, kElfTypeOffset) != kElfSharedObject) {
        return PluginFileKind::ElfNotShared;
    }
    return PluginFileKind::SharedObject;
}

std::string describeUnloadable(PluginFileKind kind) {
    const std::string thisBuild = kHostIs64Bit ? "64-bit x86" : "32-bit x86";
    switch (kind) {
        case PluginFileKind::SharedObject:
            return {};
        case PluginFileKind::OtherElfClass:
            return (kHostIs64Bit ? "a 32-bit" : "a 64-bit") +
                   (" shared object; this modhost loads " + thisBuild) + " plug-ins";
        case PluginFileKind::OtherElfMachine:
            return "a shared object for another processor; this modhost loads " + thisBuild +
                   " plug-ins";
        case PluginFileKind::ElfNotShared:
            return "an ELF file but not a shared object";
        case PluginFileKind::WindowsImage:
            // Empty when this build loads Windows DLLs, as for SharedObject: nothing stops the
            // load.
            if (loadsWindowsDlls()) return {};
            return "a Windows DLL; this modhost loads shared objects only";
        case PluginFileKind::Unknown:
            break;
    }
    return loadsWindowsDlls() ? "neither a shared object nor a Windows DLL" : "not a shared object";
}
