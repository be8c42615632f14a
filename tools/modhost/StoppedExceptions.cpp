#include "StoppedExceptions.h"

#include <string_view>
#include <utility>

#include "ExceptionBarrier.h"

namespace {

thread_local StoppedExceptionWatch* innermostWatch = nullptr;

std::vector<std::string>& stoppedLog() {
    thread_local std::vector<std::string> log;
    return log;
}

}  // namespace

StoppedExceptionWatch::StoppedExceptionWatch(Describe describe)
    : describe_(std::move(describe)), outer_(innermostWatch) {
    innermostWatch = this;
}

StoppedExceptionWatch::~StoppedExceptionWatch() {
    innermostWatch = outer_;
}

void receiveStoppedException(const char* what) {
    const std::string text = what == nullptr ? std::string(kUnknownExceptionText) : what;
    stoppedLog().push_back(innermostWatch != nullptr
                               ? innermostWatch->describe_(text)
                               : "the plug-in threw an exception, stopped by its layer: " + text);
}

std::vector<std::string> takeStoppedExceptions() {
    return std::exchange(stoppedLog(), {});
}

// The shared objects' channel: the layer calls this when the host process
// defines it (modhost_core's link options export it from every program).
extern "C" void qkLayerStoppedException(const char* what) {
    receiveStoppedException(what);
}
