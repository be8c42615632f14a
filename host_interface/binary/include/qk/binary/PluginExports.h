/// \file
/// The two exports of a plug-in: their names and the types of their addresses.
#pragma once

#include <cstdint>

#include <qk/binary/CallingConvention.h>
#include <qk/binary/HostCallback.h>
#include <qk/binary/ModuleDescription.h>

namespace qk {

/// The two functions a plug-in exports, by these names and no others
/// (getModuleProperties at ordinal 1, makeModule at ordinal 2, library name
/// "Module.dll"), and the types of their addresses as a host finds them. The
/// layer defines both (PluginEntry.cpp, linked into every plug-in); a plug-in
/// supplies only its pluginModule() (PluginModule.h).
///
/// getModuleProperties(index, description): writes the interface version into
/// the host's record for every index; for index 0 also the module's three
/// strings and flags, answering 1; 0 for any other index or a null record.
/// makeModule(index, instanceType, callback, hostValue): for index 0 creates
/// an instance of the side InstanceType names and answers its record's
/// address; null for any other index or type, or when the instance cannot
/// be created. Neither lets an exception out.
/// Thread: any, also several at once: they touch no state of the library's.
///@{
using GetModulePropertiesFunction = std::int32_t(QK_CDECL*)(std::int32_t index,
                                                            ModuleDescription* description);
using MakeModuleFunction = void*(QK_CDECL*)(std::int32_t index, std::int32_t instanceType,
                                            HostCallback callback, HostValue hostValue);
///@}

/// The exports' names, as a host looks them up.
///@{
inline constexpr const char* kGetModulePropertiesName = "getModuleProperties";
inline constexpr const char* kMakeModuleName = "makeModule";
///@}

}  // namespace qk
