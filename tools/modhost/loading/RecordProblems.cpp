/*
 * Compares the instance records a plug-in's makeModule filled in against what the host expects,
 * and collects one line of text per mismatch. The helpers only append and never stop early, so a
 * record with several faults lists all of them, in the order the checks are written.
 */
#include "loading/RecordProblems.h"

#include <cstdint>

#include "text/HexText.h"

using namespace qk;

namespace {

// Widening to uintmax_t lets one helper serve fields of any unsigned width; both values are
// written through hexText.
void expectWord(std::vector<std::string>& problems, const char* field, std::uintmax_t actual,
                std::uintmax_t expected) {
    if (actual != expected) {
        problems.push_back(std::string(field) + " is " + hexText(actual) + ", not " +
                           hexText(expected));
    }
}

// Count is the array's declared length, so a reserved field of any size is checked word by word,
// and each nonzero word gets its own line with its index, such as "reserved2 word 3 is ..., not
// 0".
template <std::size_t Count>
void expectZeros(std::vector<std::string>& problems, const char* field,
                 const std::uint32_t (&words)[Count]) {
    for (std::size_t i = 0; i < Count; ++i) {
        if (words[i] != 0) {
            problems.push_back(std::string(field) + " word " + std::to_string(i) + " is " +
                               hexText(words[i]) + ", not 0");
        }
    }
}

void expectSet(std::vector<std::string>& problems, const char* field, bool set) {
    if (!set) problems.push_back(std::string(field) + " is null");
}

}  // namespace

// hostValue is the value the host gave; the record's own hostValue field must equal it.
std::vector<std::string> dspRecordProblems(const DspInstanceRecord& record, HostValue hostValue) {
    std::vector<std::string> problems;
    expectWord(problems, "magic", record.magic, DspInstanceRecord::kMagic);
    expectWord(problems, "version", record.version, DspInstanceRecord::kVersion);
    expectWord(problems, "hostValue", record.hostValue, hostValue);
    expectSet(problems, "object", record.object != nullptr);
    expectWord(problems, "reserved1", record.reserved1, 0);
    expectSet(problems, "dispatcherEntry", record.dispatcherEntry != nullptr);
    expectSet(problems, "processEntry", record.processEntry != nullptr);
    expectSet(problems, "eventEntry", record.eventEntry != nullptr);
    expectZeros(problems, "reserved2", record.reserved2);
    return problems;
}

std::vector<std::string> guiRecordProblems(const GuiInstanceRecord& record, HostValue hostValue) {
    std::vector<std::string> problems;
    expectWord(problems, "magic", record.magic, GuiInstanceRecord::kMagic);
    expectWord(problems, "version", record.version, GuiInstanceRecord::kVersion);
    expectSet(problems, "dispatcherEntry", record.dispatcherEntry != nullptr);
    expectWord(problems, "hostValue", record.hostValue, hostValue);
    expectSet(problems, "object", record.object != nullptr);
    expectZeros(problems, "reserved", record.reserved);
    return problems;
}
