#include "validation/Validator.h"

#include <memory>

#include "loading/Plugin.h"
#include "text/BadInput.h"
#include "text/ShellWord.h"
#include "validation/CheckTally.h"
#include "validation/IsolatedCheck.h"

namespace {

// The seed of a seeded check that did not pass, and how to run it again.
std::string replayLine(const std::string& path, const ValidationCheck& check, std::uint64_t seed,
                       bool splitThreads) {
    return "seed " + std::to_string(seed) + ": modhost validate " + shellWord(path) +
           " --include " + shellWord(check.name) + " --seed " + std::to_string(seed) +
           (splitThreads ? " --split-threads" : "") + " replays it";
}

CheckRun runOnce(const ValidationCheck& check, const Plugin& plugin,
                 const ValidationOptions& options, std::uint64_t seed) {
    CheckSettings settings;
    settings.seed = seed;
    settings.stressOnThreads = options.splitThreads;
    settings.reservedVendors = options.reservedVendors;
    settings.echo.everyWrite = options.echoEveryWrite;
    settings.notifyAtStart = options.notifyAtStart;
    if (!options.inProcess) {
        settings.timeLimitMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(options.timeout).count();
    }
    CheckRun run{&check, std::nullopt, {}, {}};
    if (options.inProcess) {
        // For a debugger: the plug-in runs here, so a crash or hang is modhost's own.
        const auto start = std::chrono::steady_clock::now();
        run.result = runCheckCatching(check, plugin, settings);
        run.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - start);
    } else {
        IsolatedResult isolated = runCheckIsolated(check, plugin, settings, options.timeout);
        run.result = std::move(isolated.result);
        run.elapsed = isolated.elapsed;
    }
    if (check.seeded && isNotable(run.result.status)) {
        run.result.details.push_back(replayLine(plugin.path(), check, seed, options.splitThreads));
    }
    if (check.seeded && options.repeat > 1) run.seed = seed;
    return run;
}

PluginRun validatePlugin(const Plugin& plugin, const ValidationOptions& options,
                         ValidationReport& report) {
    PluginRun run{plugin.path(), std::nullopt, {}};
    report.pluginStarted(plugin.path());
    for (const ValidationCheck* check : options.checks) {
        const int times = check->seeded ? options.repeat : 1;
        for (int i = 0; i < times; ++i) {
            run.checks.push_back(
                runOnce(*check, plugin, options, options.seed + static_cast<std::uint64_t>(i)));
            report.checkEnded(run.checks.back());
        }
    }
    report.pluginEnded(run);
    return run;
}

// Loads the plug-in and validates it; one that cannot be loaded is noted,
// or, when it is the only one, bad input.
PluginRun loadAndValidate(const std::string& path, const ValidationOptions& options, bool alone,
                          ValidationReport& report) {
    std::unique_ptr<Plugin> plugin;
    try {
        plugin = loadPlugin(path);
        // A missing export is a finding of the checks; a file with neither is no plug-in at all.
        if (plugin->getModuleProperties() == nullptr && plugin->makeModule() == nullptr) {
            requireExports(*plugin);
        }
    } catch (const BadInput& error) {
        if (alone) throw;
        PluginRun notLoaded{path, error.what(), {}};
        report.pluginNotLoaded(notLoaded);
        return notLoaded;
    }
    return validatePlugin(*plugin, options, report);
}

}  // namespace

std::vector<PluginRun> validatePlugins(const std::vector<std::string>& paths,
                                       const ValidationOptions& options, bool alone,
                                       ValidationReport& report) {
    std::vector<PluginRun> runs;
    for (const std::string& path : paths) {
        runs.push_back(loadAndValidate(path, options, alone, report));
    }
    report.validationEnded(runs);
    return runs;
}
