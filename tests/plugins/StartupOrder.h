#pragma once

#include <cstdint>

#include <qk/SEGUI_base.h>

#include "StartupOrderJournal.h"

// A test plug-in of the order in which a DLL's start-up runs static
// constructors and destructors: two static objects in StartupOrder.cpp
// (marks 1 and 2) and two in StartupOrderSecondUnit.cpp (3 and 4), files
// compiled apart, so that each file's constructors are one routine of the
// linker's list. Each object records its construction and its destruction in
// the plug-in's journal (StartupOrderJournal.h), which a GUI instance hands
// to the host on GUI opcode 8. Built with each runtime: the small runtime's
// start-up must do what mingw's does, each constructor once at load (none
// again when a thread attaches or detaches), the files in the same order,
// and each destructor once at unload, in the reverse order.
class StartupOrder : public qk::SEGUI_base {
public:
    using qk::SEGUI_base::SEGUI_base;

protected:
    // The host's journal at `pointer` (null: none): the plug-in's is copied
    // there now and after each later entry.
    void onGuiOpcode8(void* pointer) override;
};

// Appends an entry to the plug-in's journal (and the host's).
void recordStartupEntry(std::int32_t entry);

// A static object that records its construction (its mark) and its
// destruction (the mark negated).
class RecordedStatic {
public:
    explicit RecordedStatic(std::int32_t mark) : mark_(mark) { recordStartupEntry(mark_); }
    ~RecordedStatic() { recordStartupEntry(-mark_); }
    RecordedStatic(const RecordedStatic&) = delete;
    RecordedStatic& operator=(const RecordedStatic&) = delete;

private:
    std::int32_t mark_;
};
