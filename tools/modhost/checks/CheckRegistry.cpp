#include "Checks.h"
#include "ValidationCheck.h"

namespace {

// Every check, in the order they run. A new check gets its function in a
// file of its own (or of its group) under checks/, and a line here.
constexpr ValidationCheck kChecks[] = {
    {"exports", "getModuleProperties and makeModule are exported and answer for module 0", false,
     false, checkExports},
    {"description",
     "getModuleProperties(0) fills the description as the interface requires and touches no other "
     "word",
     true, false, checkDescription},
    {"unknown-index",
     "a module index other than 0 is answered with 0 and null, writing only the interface version",
     true, true, checkUnknownIndex},
    {"unknown-creation-code", "makeModule answers null for a creation code other than 1 and 2",
     false, true, checkUnknownCreationCode},
    {"quiet-creation", "creating an instance of either side sends the host nothing", false, true,
     checkQuietCreation},
    {"dsp-record",
     "a DSP instance's record: magic, version, host value, object word, entries, zero reserved "
     "words",
     false, true, checkDspRecord},
    {"gui-record",
     "a GUI instance's record: magic, version, entry, host value, object word, zero reserved words",
     false, true, checkGuiRecord},
    {"dsp-out-of-range",
     "DSP opcodes past 13 and negative ones answer 0; unknown event types are ignored", false, true,
     checkDspOutOfRange},
    {"gui-out-of-range", "GUI opcodes past 12 and negative ones answer 0 and send nothing", false,
     true, checkGuiOutOfRange},
    {"pin-table",
     "DSP opcode 6 describes well-formed pins: directions, datatypes, flags; 0 past the last",
     false, true, checkPinTable},
    {"pin-names", "every pin has a name of its own that a user can see and type", false, true,
     checkPinNames},
    {"list-texts",
     "every list pin's list text reads as distinct, labelled items, and as its shape suggests",
     false, true, checkListTexts},
    {"placeholder-texts",
     "the module's texts hold none of the plug-in template's placeholders, such as <your name> "
     "(a warning)",
     true, false, checkPlaceholderTexts},
    {"lifecycle",
     "many instances of both sides open, take a notice for every pin and close, calling the host "
     "correctly",
     false, true, checkLifecycle},
    {"notices-settle", "setting any pin to each of its values, with the module's echoes, settles",
     false, true, checkNoticesSettle},
    {"gui-side-flags", "every pin the GUI side reads or writes has the GuiSide flag (a warning)",
     false, true, checkGuiSideFlags},
    {"heap-growth",
     "bytes in use stay level over many create / notice / close cycles and over many notices on "
     "one instance, after the first ones",
     false, true, checkHeapGrowth},
    {"allocation-failure",
     "with each allocation the plug-in makes failing in turn, makeModule answers null or a "
     "working instance that closes, and nothing crashes or throws",
     false, true, checkAllocationFailure},
    {"threads",
     "instances driven from several threads at once, GUI calls one thread at a time, each "
     "thread seeing what one thread alone sees",
     false, true, checkThreads},
    {"stress",
     "random sequences of instances of both sides, opens, notices with values inside and outside "
     "each pin's values, and closes, from a seed (--seed), keep to the interface",
     false, true, checkStress, true},
};

}  // namespace

std::span<const ValidationCheck> allChecks() {
    return kChecks;
}
