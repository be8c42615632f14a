/// \file
/// The instances as the binary interface carries them: opaque addresses.
#pragma once

namespace qk {

/// A DSP-side instance as the host sees it: the address in its record's
/// object word, which the host hands back to the record's event entry and
/// process routine. Never defined: the host only passes it on, and the
/// plug-in alone knows what lies there.
struct DspObject;

/// A GUI-side instance as the host sees it: the address in its record's
/// object word. Never defined, as DspObject.
struct GuiObject;

}  // namespace qk
