#pragma once

#include "Plugin.h"
#include "ValidationCheck.h"

// Every check's function, by the file that holds it; the registry
// (CheckRegistry.cpp) gives each its name and description.

// ExportChecks.cpp: the two exports and the description record.
CheckResult checkExports(const Plugin& plugin, const CheckSettings& settings);
CheckResult checkDescription(const Plugin& plugin, const CheckSettings& settings);
CheckResult checkUnknownIndex(const Plugin& plugin, const CheckSettings& settings);
CheckResult checkUnknownCreationCode(const Plugin& plugin, const CheckSettings& settings);

// InstanceRecordChecks.cpp: creating instances and the records they answer.
CheckResult checkQuietCreation(const Plugin& plugin, const CheckSettings& settings);
CheckResult checkDspRecord(const Plugin& plugin, const CheckSettings& settings);
CheckResult checkGuiRecord(const Plugin& plugin, const CheckSettings& settings);

// OutOfRangeChecks.cpp: opcodes and events past each side's tables.
CheckResult checkDspOutOfRange(const Plugin& plugin, const CheckSettings& settings);
CheckResult checkGuiOutOfRange(const Plugin& plugin, const CheckSettings& settings);

// PinTableCheck.cpp.
CheckResult checkPinTable(const Plugin& plugin, const CheckSettings& settings);

// PinNamesCheck.cpp.
CheckResult checkPinNames(const Plugin& plugin, const CheckSettings& settings);

// ListTextCheck.cpp.
CheckResult checkListTexts(const Plugin& plugin, const CheckSettings& settings);

// LifecycleCheck.cpp.
CheckResult checkLifecycle(const Plugin& plugin, const CheckSettings& settings);

// IndependenceCheck.cpp.
CheckResult checkInstancesIndependent(const Plugin& plugin, const CheckSettings& settings);

// NoticesSettleCheck.cpp.
CheckResult checkNoticesSettle(const Plugin& plugin, const CheckSettings& settings);

// PlaceholderTextCheck.cpp.
CheckResult checkPlaceholderTexts(const Plugin& plugin, const CheckSettings& settings);

// GuiSideFlagCheck.cpp.
CheckResult checkGuiSideFlags(const Plugin& plugin, const CheckSettings& settings);

// MemoryChecks.cpp: what the plug-in keeps on the heap, and how it answers a failed allocation.
CheckResult checkHeapGrowth(const Plugin& plugin, const CheckSettings& settings);
CheckResult checkAllocationFailure(const Plugin& plugin, const CheckSettings& settings);

// ThreadsCheck.cpp.
CheckResult checkThreads(const Plugin& plugin, const CheckSettings& settings);

// StressCheck.cpp: random sequences of everything the other checks do, from a seed.
CheckResult checkStress(const Plugin& plugin, const CheckSettings& settings);
