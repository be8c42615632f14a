/*
 * Holds the ordered table of validation checks and hands it out through allChecks, the only way to
 * reach it, since the table lives in an anonymous namespace. Each row pairs a check's name and
 * one-line description with its run function, two flags named for the two exports, an optional
 * seeded flag, and the failure and fix texts. Only the exports row has both flags false;
 * description, unknown-index and placeholder-texts set needsGetModuleProperties, and every row
 * from unknown-index on except placeholder-texts sets needsMakeModule. Only stress sets seeded;
 * the other rows leave it at the struct's default. Because the rows use C++20 designated
 * initializers, a new field must appear in each row in declaration order: run, then seeded, then
 * failureMeans, as the stress row shows.
 */
#include "Checks.h"
#include "ValidationCheck.h"

namespace {

// Every check, in the order they run. A new check gets its function in a
// file of its own (or of its group) under checks/, and a row here, with what
// a failure means and how an author fixes it: `validate --list --markdown`
// prints them, and the API reference's page of the checks is made from it.
constexpr ValidationCheck kChecks[] = {
    {.name = "exports",
     .description = "getModuleProperties and makeModule are exported and answer for module 0",
     .needsGetModuleProperties = false,
     .needsMakeModule = false,
     .run = checkExports,
     .failureMeans = "The library is not a plug-in of this format: it lacks one of the two "
                     "exports, or makeModule answers null for module 0.",
     .fix = "Build it with qk_add_plugin, which links the layer's two exports; a plug-in defines "
            "qk::moduleDefinition() and no exports of its own. If makeModule answers null, look at "
            "what the constructors of your classes need."},
    {.name = "description",
     .description = "getModuleProperties(0) fills the description as the interface requires and "
                    "touches no other word",
     .needsGetModuleProperties = true,
     .needsMakeModule = false,
     .run = checkDescription,
     .failureMeans = "The host would read a wrong module description: a string that is not "
                     "terminated, an about text that ends with a line feed or separates its lines "
                     "with carriage returns, other flags or interface version than the "
                     "interface's, or bytes written past the description.",
     .fix = "Fix the strings of your qk::ModuleDefinition: a display name, an identifier and an "
            "about text, lines separated by \"\\n\", none after the last line."},
    {.name = "unknown-index",
     .description = "a module index other than 0 is answered with 0 and null, writing only the "
                    "interface version",
     .needsGetModuleProperties = true,
     .needsMakeModule = true,
     .run = checkUnknownIndex,
     .failureMeans = "getModuleProperties answers for a module index the library does not have, or "
                     "writes more than the interface version there: a host that asks for module 1 "
                     "would find a module that is not there.",
     .fix = "The layer answers this itself: a failure means the library exports a "
            "getModuleProperties of its own, or something overwrites the layer's memory. Build "
            "with qk_add_plugin and leave the exports to the layer."},
    {.name = "unknown-creation-code",
     .description = "makeModule answers null for a creation code other than 1 and 2",
     .needsGetModuleProperties = false,
     .needsMakeModule = true,
     .run = checkUnknownCreationCode,
     .failureMeans = "makeModule made an instance for an instance type other than DSP (1) and GUI "
                     "(2), which the host would take for a real instance.",
     .fix = "The layer answers this itself: leave makeModule to it (qk_add_plugin), and let the "
            "assembly (PluginAssembly.h) create only the two sides."},
    {.name = "quiet-creation",
     .description = "creating an instance of either side sends the host nothing",
     .needsGetModuleProperties = false,
     .needsMakeModule = true,
     .run = checkQuietCreation,
     .failureMeans =
         "Creating an instance called the host: the host does not know the instance's record until "
         "makeModule returns, so such a request names an instance it cannot find.",
     .fix = "Do nothing in the constructors of your DSP and GUI classes but set members: read and "
            "write pins, and call the host, from the operations the host calls later (onOpen, "
            "onGuiPinChanged, ...)."},
    {.name = "dsp-record",
     .description = "a DSP instance's record: magic, version, host value, object word, entries, "
                    "zero reserved words",
     .needsGetModuleProperties = false,
     .needsMakeModule = true,
     .run = checkDspRecord,
     .failureMeans =
         "The DSP instance's record is not as the host reads it (magic, version, entries, reserved "
         "words): the host would refuse the instance or call a wrong address.",
     .fix = "The layer fills the record (SEModule_base): a failure means the module's code writes "
            "over it, through a member array written past its end or a dangling pointer. Run the "
            "check with --in-process under a debugger, with a watchpoint on the word the message "
            "names."},
    {.name = "gui-record",
     .description = "a GUI instance's record: magic, version, entry, host value, object word, zero "
                    "reserved words",
     .needsGetModuleProperties = false,
     .needsMakeModule = true,
     .run = checkGuiRecord,
     .failureMeans = "The GUI instance's record is not as the host reads it (magic, version, "
                     "entry, reserved words).",
     .fix = "The layer fills the record (SEGUI_base): a failure means the module's code writes "
            "over it. Look for a member array of the GUI class written past its end."},
    {.name = "dsp-out-of-range",
     .description =
         "DSP opcodes past 13 and negative ones answer 0; unknown event types are ignored",
     .needsGetModuleProperties = false,
     .needsMakeModule = true,
     .run = checkDspOutOfRange,
     .failureMeans = "A DSP opcode the interface does not define (past 13, or negative) got an "
                     "answer other than 0, or an unknown event type changed something: a newer or "
                     "older host would get a wrong answer.",
     .fix = "Hand every opcode you do not handle to the base's dispatch (SEModule_base::dispatch), "
            "which answers 0."},
    {.name = "gui-out-of-range",
     .description = "GUI opcodes past 12 and negative ones answer 0 and send nothing",
     .needsGetModuleProperties = false,
     .needsMakeModule = true,
     .run = checkGuiOutOfRange,
     .failureMeans = "A GUI opcode the interface does not define (past 12, or negative) got an "
                     "answer other than 0, or made the module call the host.",
     .fix = "In an override of SEGUI_base::dispatch, hand every opcode you do not handle to the "
            "base's, which answers 0."},
    {.name = "pin-table",
     .description =
         "DSP opcode 6 describes well-formed pins: directions, datatypes, flags; 0 past the last",
     .needsGetModuleProperties = false,
     .needsMakeModule = true,
     .run = checkPinTable,
     .failureMeans =
         "The pins DSP opcode 6 describes are not well formed: a direction or datatype code that "
         "does not exist, a list pin without a list text (or a list text on a pin that reads none: "
         "a WARNING), AlsoDsp without GuiSide, RepeatLast on a pin that is not the last, a pin "
         "described differently when asked again, or a table without an end.",
     .fix = "Fix the row of your pin table (qk::PinRow) that the message names: an Enum16 pin gets "
            "a list text, every other pin nullptr; AlsoDsp goes only with GuiSide."},
    {.name = "pin-names",
     .description = "every pin has a name of its own that a user can see and type",
     .needsGetModuleProperties = false,
     .needsMakeModule = true,
     .run = checkPinNames,
     .failureMeans =
         "A pin has no name, an empty one, one with white space at either end, or the name of "
         "another pin (in another letter case too): a user cannot tell the pins apart, nor type "
         "the name in a script. A duplicate or a case difference is a WARNING.",
     .fix =
         "Give every row of the pin table a name of its own, without spaces at its ends. "
         "qk::pinIndex finds pins by these names, so a duplicate you use also stops your build."},
    {.name = "list-texts",
     .description =
         "every list pin's list text reads as distinct, labelled items, and as its shape suggests",
     .needsGetModuleProperties = false,
     .needsMakeModule = true,
     .run = checkListTexts,
     .failureMeans =
         "A list text reads otherwise than it looks: \"range5,10\" is 0 to 10, \"Range 0,10\" two "
         "labels, \"0,10\" the values 0 and 1 (these are WARNINGs), \"range 0-10\" has no high "
         "bound, a label repeats, two items share a value, or an item's value is not a whole "
         "number (\"A=x\", \"A=1x\").",
     .fix = "Write a ranged integer as \"range 0,16\" (the word range, one space, the low bound, a "
            "comma, the high bound) on an Enum16 pin, and a list as \"OFF,ON\" or \"A=1,B=5\"; the "
            "message quotes the text and says how it reads."},
    {.name = "placeholder-texts",
     .description = "the module's texts hold none of the plug-in template's placeholders, such as "
                    "<your name> (a warning)",
     .needsGetModuleProperties = true,
     .needsMakeModule = false,
     .run = checkPlaceholderTexts,
     .failureMeans = "A text the host shows (display name, identifier, about text) still holds a "
                     "placeholder of the plug-in template, a text in angle brackets such as "
                     "\"<your name>\": a musician would read it as it stands. A WARNING, a failure "
                     "under --strict.",
     .fix = "Write the plug-in's own texts in its qk::ModuleDefinition in place of each text in "
            "angle brackets that the message quotes."},
    {.name = "lifecycle",
     .description = "many instances of both sides open, take a notice for every pin and close, "
                    "calling the host correctly",
     .needsGetModuleProperties = false,
     .needsMakeModule = true,
     .run = checkLifecycle,
     .failureMeans =
         "Many instances of both sides, opened, given a notice for every pin and closed, did not "
         "behave: an open or close answered wrongly, two instances shared a record or object, or "
         "the module called the host with a record or pin that is not its own.",
     .fix = "Keep each instance's state in members of its own class: a static or global variable "
            "is shared by every instance of the library. Release in onClose or the destructor what "
            "the instance holds, and keep no pointer to another instance."},
    {.name = "notices-settle",
     .description = "setting any pin to each of its values, with the module's echoes, settles",
     .needsGetModuleProperties = false,
     .needsMakeModule = true,
     .run = checkNoticesSettle,
     .failureMeans =
         "Setting a pin to one of its values, the host reporting back each write that changes a "
         "value, never settled (the module kept changing pins), or the module wrote a value its "
         "pin cannot hold (a boolean other than 0 or 1, a list value that names no item).",
     .fix = "Write a pin only when its value changes (compare with what it holds first), and let "
            "two handlers that write each other's pins agree on one value. Write only values of "
            "the pin's list; map a value outside it to one inside (qk::sanitiseListValue)."},
    {.name = "gui-side-flags",
     .description = "every pin the GUI side reads or writes has the GuiSide flag (a warning)",
     .needsGetModuleProperties = false,
     .needsMakeModule = true,
     .run = checkGuiSideFlags,
     .failureMeans = "The GUI side reads or writes a pin whose row lacks the GuiSide flag: a host "
                     "holds values for the GUI only of GuiSide pins. A WARNING.",
     .fix = "Give the row qk::PinFlags::GuiSide, and AlsoDsp as well (GuiSide | AlsoDsp) if the "
            "DSP side uses the pin too."},
    {.name = "heap-growth",
     .description = "bytes in use stay level over many create / notice / close cycles and over "
                    "many notices on one instance, after the first ones",
     .needsGetModuleProperties = false,
     .needsMakeModule = true,
     .run = checkHeapGrowth,
     .failureMeans = "The plug-in holds more memory after each cycle of instances, or after each "
                     "notice on one instance, once the first rounds are over: it leaks, and a long "
                     "session in the host runs out of memory.",
     .fix = "Release in onClose or the destructor what an instance allocates, and keep nothing "
            "that a notice allocates; a cache that grows needs a bound."},
    {.name = "allocation-failure",
     .description = "with each allocation the plug-in makes failing in turn, makeModule answers "
                    "null or a working instance that closes, and nothing crashes or throws",
     .needsGetModuleProperties = false,
     .needsMakeModule = true,
     .run = checkAllocationFailure,
     .failureMeans =
         "With one of the plug-in's allocations failing, it crashed or threw, instead of "
         "makeModule answering null or the instance going on without what it could not get.",
     .fix = "Allocate with new (std::nothrow) and check for null; use the std::nothrow forms of "
            "the layer (qk::ListWalk, readWideText(std::nothrow)) and handle their std::nullopt."},
    {.name = "threads",
     .description = "instances driven from several threads at once, GUI calls one thread at a "
                    "time (a GUI thread and two audio threads in lockstep, DSP calls in the "
                    "middle of GUI calls, then four threads freely), each seeing what one thread "
                    "alone sees",
     .needsGetModuleProperties = false,
     .needsMakeModule = true,
     .run = checkThreads,
     .failureMeans =
         "Instances driven from several threads at once saw something other than one thread alone "
         "sees: they share state (a static or global variable) that is not safe to share, such "
         "as a scratch buffer a GUI call fills before it calls the host and reads after, which a "
         "DSP call on the audio thread overwrites meanwhile. The message names the instance, its "
         "thread, its first step that differs, what it did there and alone, and what the other "
         "threads ran in the middle of it.",
     .fix = "Keep state in members of the instance. The host calls DSP instances on several "
            "threads at once, and GUI instances one thread at a time: what every instance of the "
            "library shares must be constant, or guarded."},
    {.name = "instances-independent",
     .description = "DSP and GUI instances living at once, their steps interleaved, each answer "
                    "and send what each does alone with the same steps",
     .needsGetModuleProperties = false,
     .needsMakeModule = true,
     .run = checkInstancesIndependent,
     .failureMeans =
         "An instance answered or sent something else with other instances alive and working "
         "beside it than it does alone with the same steps: the instances share state, such as "
         "a static counter, a last value cached for all of them, or a buffer one instance frees "
         "while another uses it. The message names the instance, its first step that differs, "
         "what it did there and alone, and the other instance whose step came just before.",
     .fix = "Keep every value an instance changes in a member of its class, not in a static or "
            "global variable. What the library keeps for all instances must be constant once "
            "made, or belong to the interface (the shared pin accessor, the DSP opcode 13 "
            "record); take the value you need from it at once."},
    {.name = "stress",
     .description =
         "random sequences of instances of both sides, opens, notices with values inside and "
         "outside each pin's values, and closes, from a seed (--seed), keep to the interface",
     .needsGetModuleProperties = false,
     .needsMakeModule = true,
     .run = checkStress,
     .seeded = true,
     .failureMeans = "A random sequence of instances, opens, notices (with values inside and "
                     "outside each pin's values) and closes made the plug-in break the interface; "
                     "the message names the operation and the seed.",
     .fix = "Replay it with the command the failure prints (--seed N), with --in-process under a "
            "debugger. Most often a notice brings a value outside the pin's list: check values "
            "with qk::isValueInList or qk::sanitiseListValue rather than trusting them."},
};

}  // namespace

// Returns a read-only view of all 21 rows in table order, with the span's length deduced from the
// array, so adding a row needs no change here. The array is constexpr with static storage, so the
// span stays valid for the whole program and callers never own or free it.
std::span<const ValidationCheck> allChecks() {
    // The array converts implicitly to a dynamic-extent span of const rows, so no row is copied.
    return kChecks;
}
