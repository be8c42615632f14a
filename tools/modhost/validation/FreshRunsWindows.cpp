// modhost.exe: a batch of runs in one child, the DLL loaded afresh for
// each. A run that crashes ends the child: the runs before it keep their
// outputs, and a new child takes the runs after it.
#include <memory>

#include "text/FieldText.h"
#include "validation/FreshRuns.h"

namespace {

// What a child is given: the jobs, each its kind and input.
std::string batchInput(const std::vector<ChildJob>& jobs, std::size_t first) {
    FieldWriter fields;
    fields.add(static_cast<std::int64_t>(jobs.size() - first));
    for (std::size_t i = first; i < jobs.size(); ++i) fields.add(jobs[i].kind).add(jobs[i].input);
    return fields.text();
}

// The outputs a child wrote, as many as it finished.
std::vector<std::string> batchOutputs(const std::string& report) {
    std::vector<std::string> outputs;
    FieldReader fields(report);
    try {
        while (!fields.atEnd()) outputs.push_back(fields.text());
    } catch (const std::runtime_error&) {
        // A child ended in the middle of writing one: that one is not finished.
    }
    return outputs;
}

}  // namespace

std::vector<FreshRun> runFresh(const Plugin& plugin, const std::vector<ChildJob>& jobs,
                               std::chrono::milliseconds timeLimit) {
    std::vector<FreshRun> runs(jobs.size());
    std::size_t next = 0;
    while (next < jobs.size()) {
        // Each run has its time limit; the batch, the sum of those left.
        const auto deadline =
            ChildProcess::Clock::now() + timeLimit * static_cast<long>(jobs.size() - next);
        std::string why;
        const auto child =
            ChildProcess::start(plugin, {kFreshBatchKind, batchInput(jobs, next)}, why);
        if (child == nullptr) {
            for (; next < jobs.size(); ++next) runs[next].why = why;
            break;
        }
        std::string report;
        ChildEnd end;
        const bool ended = child->read(report, deadline) && child->wait(end, deadline);
        if (!ended) child->kill();
        for (std::string& output : batchOutputs(report)) {
            runs[next].finished = true;
            runs[next++].output = std::move(output);
        }
        if (next == jobs.size()) break;
        // The run in progress when the child ended is the one that ended it.
        runs[next].crashed = ended && end.crashed;
        runs[next++].why = !ended        ? "did not finish in time"
                           : end.crashed ? "ended by " + end.crash
                                         : "exited with code " + std::to_string(end.exitCode);
    }
    return runs;
}

void runFreshBatch(const std::string& pluginPath, const std::string& input, int reportFd) {
    FieldReader fields(input);
    const std::size_t count = fields.count();
    for (std::size_t i = 0; i < count; ++i) {
        const std::string kind = fields.text();
        const std::string jobInput = fields.text();
        std::string output;
        {
            const std::unique_ptr<Plugin> plugin = loadPlugin(pluginPath);
            output = freshJobNamed(kind)(*plugin, jobInput);
        }
        FieldWriter framed;
        framed.add(output);
        writeAll(reportFd, framed.text());
    }
}
