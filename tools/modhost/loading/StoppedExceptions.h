#pragma once

#include <functional>
#include <string>
#include <vector>

// What modhost hears of the exceptions a plug-in's layer stops at its entries
// (<qk/ExceptionBarrier.h>). A plug-in built on the layer never lets
// one reach the host: it answers "nothing done" and tells whatever watches it
// what escaped, a shared object through qkLayerStoppedException, which modhost
// defines and exports, a Windows DLL through its debug output, which the PE
// loader hands to modhost. Either way the text arrives here, while the host's
// call that led to it is still under way.
//
// Thread: the one that made the call into the plug-in; each thread has its own
// watches and log.

// While it lives, the reports of this thread go to `describe`, which answers
// the message that stands for the report (the innermost watch counts). A
// HostSession watches for its whole life and names the call under way.
class StoppedExceptionWatch {
public:
    using Describe = std::function<std::string(const std::string& what)>;

    explicit StoppedExceptionWatch(Describe describe);
    ~StoppedExceptionWatch();
    StoppedExceptionWatch(const StoppedExceptionWatch&) = delete;
    StoppedExceptionWatch& operator=(const StoppedExceptionWatch&) = delete;

private:
    friend void receiveStoppedException(const char* what);

    Describe describe_;
};

// Where both channels deliver: the innermost watch's message (or, without
// one, a message of its own) joins the log below.
void receiveStoppedException(const char* what);

// The messages received on this thread since the log was last taken, in
// order; taking empties it. A check's run ends with it (runCheckHere), so that
// every check reports a stopped exception, whatever else it looks at.
std::vector<std::string> takeStoppedExceptions();
