/*
 * Renders a validation's runs as JSON. writePlugin writes one plug-in's object, and a CheckTally
 * built from the run and the strict setting gives that object's overall result and the count of
 * each status. writeValidationJsonReport writes that object alone for one plug-in, or wraps every
 * plug-in's object under an overall result.
 */
#include "reports/ValidationJsonReport.h"

#include <string>

#include "text/JsonWriter.h"
#include "validation/CheckTally.h"

namespace {

void writePlugin(JsonWriter& json, const PluginRun& run, const JsonReportSettings& settings) {
    const CheckTally tally(run, settings.strict);
    json.beginObject();
    json.stringMember("plugin", run.path);
    // A plug-in that failed to load gets only its path, ERROR and the error text, with no counts,
    // checks or seed.
    if (run.loadError) {
        json.stringMember("result", "ERROR");
        json.stringMember("error", *run.loadError);
        json.endObject();
        return;
    }
    json.stringMember("result", statusName(tally.overall()));
    json.key("strict");
    json.boolean(tally.strict());
    for (const CheckStatus status : kCheckStatuses) {
        json.numberMember(countName(status), tally.count(status));
    }
    json.key("checks");
    json.beginArray();
    for (const CheckRun& check : run.checks) {
        // With onlyFailed, a check that isNotable rejects is left out of the list, but it still
        // counts in the totals above, which come from the whole run.
        if (settings.onlyFailed && !isNotable(check.result.status)) continue;
        json.beginObject();
        json.stringMember("name", check.name());
        json.stringMember("description", check.check->description);
        json.stringMember("status", statusName(check.result.status));
        json.key("details");
        json.beginArray();
        for (const std::string& detail : check.result.details) json.string(detail);
        json.endArray();
        json.numberMember("milliseconds", check.elapsed.count());
        json.endObject();
    }
    json.endArray();
    // As text: JSON readers may hold numbers as doubles, which lose a 64-bit seed's digits.
    json.stringMember("seed", std::to_string(settings.seed));
    json.endObject();
}

}  // namespace

void writeValidationJsonReport(std::ostream& out, const std::vector<PluginRun>& runs,
                               const JsonReportSettings& settings) {
    JsonWriter json(out);
    // For one plug-in the document is that plug-in's object alone; runs must then hold at least
    // one run, since front() on an empty vector is undefined.
    if (!settings.several) {
        writePlugin(json, runs.front(), settings);
        json.finish();
        return;
    }
    json.beginObject();
    json.stringMember("result", overallResult(runs, settings.strict));
    json.key("plugins");
    json.beginArray();
    for (const PluginRun& run : runs) writePlugin(json, run, settings);
    json.endArray();
    json.endObject();
    json.finish();
}
