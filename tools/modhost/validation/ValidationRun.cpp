/*
 * Builds the name a report shows for one run of a check.
 */
#include "validation/ValidationRun.h"

std::string CheckRun::name() const {
    std::string text = check->name;
    if (seed) text += " (seed " + std::to_string(*seed) + ")";
    return text;
}
