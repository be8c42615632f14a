#pragma once

#include <string>
#include <vector>

#include "DspInstanceRecord.h"
#include "GuiInstanceRecord.h"
#include "HostCallback.h"

// What is wrong with a record that makeModule answered: magic, version,
// host value, object word, entries, reserved words. Empty when nothing is.
std::vector<std::string> dspRecordProblems(const DspInstanceRecord& record, HostValue hostValue);
std::vector<std::string> guiRecordProblems(const GuiInstanceRecord& record, HostValue hostValue);
