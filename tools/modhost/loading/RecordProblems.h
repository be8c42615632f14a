#pragma once

#include <string>
#include <vector>

#include <qk/binary/DspInstanceRecord.h>
#include <qk/binary/GuiInstanceRecord.h>
#include <qk/binary/HostCallback.h>

// What is wrong with a record that makeModule answered: magic, version,
// host value, object word, entries, reserved words. Empty when nothing is.
std::vector<std::string> dspRecordProblems(const qk::DspInstanceRecord& record,
                                           qk::HostValue hostValue);
std::vector<std::string> guiRecordProblems(const qk::GuiInstanceRecord& record,
                                           qk::HostValue hostValue);
