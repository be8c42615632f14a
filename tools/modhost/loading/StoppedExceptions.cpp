#include "loading/StoppedExceptions.h"

#include <algorithm>
#include <utility>

#include <qk/ExceptionBarrier.h>

#include "loading/PluginHeap.h"

using namespace qk;

namespace {

// The live watches of this thread, the innermost last. A watch may end before
// one made after it (sessions need not end in order): it leaves the list
// wherever it stands.
std::vector<StoppedExceptionWatch*>& liveWatches() {
    thread_local std::vector<StoppedExceptionWatch*> watches;
    return watches;
}

std::vector<std::string>& stoppedLog() {
    thread_local std::vector<std::string> log;
    return log;
}

}  // namespace

StoppedExceptionWatch::StoppedExceptionWatch(Describe describe) : describe_(std::move(describe)) {
    liveWatches().push_back(this);
}

StoppedExceptionWatch::~StoppedExceptionWatch() {
    auto& watches = liveWatches();
    watches.erase(std::find(watches.begin(), watches.end(), this));
}

void receiveStoppedException(const char* what) {
    const std::string text = what == nullptr ? std::string(kUnknownExceptionText) : what;
    const auto& watches = liveWatches();
    stoppedLog().push_back(!watches.empty()
                               ? watches.back()->describe_(text)
                               : "the plug-in threw an exception, stopped by its layer: " + text);
}

std::vector<std::string> takeStoppedExceptions() {
    return std::exchange(stoppedLog(), {});
}

// The shared objects' channel: the layer calls this when the host process
// defines it (modhost_core's link options export it from every program; the
// symbol must be visible for that, whatever the build's default).
extern "C" [[gnu::visibility("default")]] void qkLayerStoppedException(const char* what) {
    const HostCodeRunning hostCode;  // the report is modhost's to allocate, not the plug-in's
    receiveStoppedException(what);
}
