// The checks' registry, as validate reads it: every check registered by its
// own file, each with a name, a place in the run and texts for an author of
// its own, and found by name.
#include <algorithm>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "validation/ValidationCheck.h"

namespace {

TEST(CheckRegistryTest, EveryCheckHasANameAPlaceAndTextsOfItsOwn) {
    const auto checks = allChecks();
    ASSERT_FALSE(checks.empty());
    std::set<std::string> names;
    std::set<int> places;
    for (const ValidationCheck& check : checks) {
        SCOPED_TRACE(check.name);
        EXPECT_TRUE(names.insert(check.name).second) << "a second check of that name";
        EXPECT_TRUE(places.insert(check.runOrder).second) << "a second check at that place";
        EXPECT_NE(check.run, nullptr);
        for (const char* text : {check.description, check.failureMeans, check.fix}) {
            ASSERT_NE(text, nullptr);
            EXPECT_FALSE(std::string(text).empty());
        }
    }
    EXPECT_TRUE(std::is_sorted(checks.begin(), checks.end(),
                               [](const ValidationCheck& a, const ValidationCheck& b) {
                                   return a.runOrder < b.runOrder;
                               }));
}

// Registration keeps the run order whatever order the files register in,
// and a registration that ends takes its check with it.
TEST(CheckRegistryTest, ALateRegistrationTakesItsPlaceAndLeavesWithItsEnd) {
    const std::size_t before = allChecks().size();
    const ValidationCheck first = allChecks().front();
    const ValidationCheck early{.name = "registry-test-early",
                                .description = "registered by the test",
                                .runOrder = first.runOrder - 1,
                                .needs = NeededExports::None};
    {
        const CheckRegistration registration(early);
        ASSERT_EQ(allChecks().size(), before + 1);
        EXPECT_STREQ(allChecks().front().name, "registry-test-early");
        EXPECT_STREQ(allChecks()[1].name, first.name);
        ASSERT_NE(checkNamed("registry-test-early"), nullptr);
        EXPECT_EQ(checkNamed("registry-test-early")->runOrder, first.runOrder - 1);
    }
    EXPECT_EQ(allChecks().size(), before);
    EXPECT_EQ(checkNamed("registry-test-early"), nullptr);
    EXPECT_STREQ(allChecks().front().name, first.name);
    EXPECT_EQ(checkNamed("no-such-check"), nullptr);
}

}  // namespace
