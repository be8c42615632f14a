// Linux: each run a child forked from the check's process, whose library
// state is the plug-in's as loaded; a batch of them at a time.
#include <algorithm>
#include <memory>
#include <stdexcept>

#include "text/FieldText.h"
#include "validation/FreshRuns.h"

namespace {

// How many children run at once: enough to keep both cores busy while
// others start, few enough that a long batch does not crowd the machine.
constexpr std::size_t kRunsAtOnce = 8;

void runFreshJob(const Plugin& plugin, const std::string& input, int reportFd) {
    FieldReader fields(input);
    const std::string kind = fields.text();
    writeAll(reportFd, freshJobNamed(kind)(plugin, fields.text()));
}

const ChildJobRegistration kFreshJob{"fresh", runFreshJob};

FreshRun finish(ChildProcess& child, ChildProcess::Clock::time_point deadline,
                std::chrono::milliseconds timeLimit) {
    FreshRun run;
    ChildEnd end;
    if (!child.read(run.output, deadline) || !child.wait(end, deadline)) {
        child.kill();
        run.why = "did not finish within " + std::to_string(timeLimit.count() / 1000) + " s";
    } else if (end.crashed) {
        run.crashed = true;
        run.why = "ended by " + end.crash;
    } else if (end.exitCode != 0) {
        run.why = "exited with code " + std::to_string(end.exitCode);
    } else {
        run.finished = true;
    }
    if (!run.finished) run.output.clear();
    return run;
}

}  // namespace

std::vector<FreshRun> runFresh(const Plugin& plugin, const std::vector<ChildJob>& jobs,
                               std::chrono::milliseconds timeLimit) {
    std::vector<FreshRun> runs(jobs.size());
    for (std::size_t first = 0; first < jobs.size(); first += kRunsAtOnce) {
        const std::size_t end = std::min(jobs.size(), first + kRunsAtOnce);
        const auto deadline = ChildProcess::Clock::now() + timeLimit;
        std::vector<std::unique_ptr<ChildProcess>> children;
        for (std::size_t i = first; i < end; ++i) {
            FieldWriter input;
            input.add(jobs[i].kind).add(jobs[i].input);
            children.push_back(ChildProcess::start(plugin, {"fresh", input.text()}, runs[i].why));
        }
        for (std::size_t i = first; i < end; ++i) {
            if (children[i - first] != nullptr) {
                runs[i] = finish(*children[i - first], deadline, timeLimit);
            }
        }
    }
    return runs;
}

void runFreshBatch(const std::string&, const std::string&, int) {
    throw std::runtime_error("a batch of fresh runs is modhost.exe's");
}
