/// \file
/// The record getModuleProperties fills, and the instance types makeModule creates.
#pragma once

#include <cstddef>
#include <cstdint>

#include <qk/binary/RecordLayout.h>

namespace qk {

/// The host-owned record getModuleProperties fills: a row of 32-bit words on
/// the 32-bit builds (the text addresses pointer-wide on the 64-bit build).
/// The record may be longer; nothing past interfaceVersion is touched, and
/// neither is hostWord. The texts stay valid while the library is loaded.
struct ModuleDescription {
    static constexpr std::uint32_t kModuleFlags = 256;        ///< bit 8, no other
    static constexpr std::uint32_t kInterfaceVersion = 2230;  ///< the interface this layer serves

    const char* displayName;         ///< the module's display name, static 8-bit text
    const char* identifier;          ///< the module's identifier, static 8-bit text
    const char* aboutText;           ///< lines joined by single line feeds, none at the end
    std::uint32_t hostWord;          ///< the host's own: never touched
    std::uint32_t moduleFlags;       ///< kModuleFlags
    std::uint32_t interfaceVersion;  ///< kInterfaceVersion, written for every index
};

/// The second argument of makeModule: which side to create. Any other value
/// creates nothing.
enum class InstanceType : std::int32_t {
    Dsp = 1,  ///< the deliverable's Module; answers its DspInstanceRecord
    Gui = 2,  ///< GuiModule; answers its GuiInstanceRecord
};

/// The measured layout of ModuleDescription on this build; the two checks that follow
/// state its 32-bit and 64-bit layouts (RecordLayout.h).
inline constexpr auto kModuleDescriptionLayout =
    recordLayout(sizeof(ModuleDescription), offsetof(ModuleDescription, displayName),
                 offsetof(ModuleDescription, identifier), offsetof(ModuleDescription, aboutText),
                 offsetof(ModuleDescription, hostWord), offsetof(ModuleDescription, moduleFlags),
                 offsetof(ModuleDescription, interfaceVersion));
static_assert(on32Bit(kModuleDescriptionLayout, 24, 0, 4, 8, 12, 16, 20));
static_assert(on64Bit(kModuleDescriptionLayout, 40, 0, 8, 16, 24, 28, 32));

}  // namespace qk
