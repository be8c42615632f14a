// What the memory checks count of a shared-object plug-in's heap: what its
// code allocates, and not what modhost allocates when the plug-in's layer
// reports an exception it stopped, though that report runs inside the
// plug-in's call.
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>
#include <qk/ExceptionBarrier.h>

#include "TestPluginPaths.h"
#include "loading/Plugin.h"
#include "loading/PluginHeap.h"
#include "loading/StoppedExceptions.h"

namespace {

TEST(PluginHeapTest, AStoppedExceptionsReportCountsAgainstNeitherTheHeapNorTheAllocations) {
    const auto plugin = loadPlugin(kTestLatchPath);
    PluginHeap heap(*plugin);
    if (!heap.unavailable().empty()) GTEST_SKIP() << heap.unavailable();
    takeStoppedExceptions();
    const std::string longText(300, 'x');
    const PluginCodeRunning inPlugin;

    // The plug-in's own allocation counts, so the figures below could move.
    void* volatile block = std::malloc(64);
    EXPECT_EQ(heap.allocations(), 1u);
    EXPECT_GT(heap.bytesInUse(), 0);
    std::free(block);
    EXPECT_EQ(heap.bytesInUse(), 0);

    // The report keeps a long text: it allocates, as modhost.
    heap.failAllocation(1);
    qkLayerStoppedException(longText.c_str());
    EXPECT_EQ(heap.allocations(), 1u);
    EXPECT_EQ(heap.bytesInUse(), 0);
    EXPECT_FALSE(heap.failed()) << "the armed failure hit modhost's report";
    heap.failAllocation(0);
    EXPECT_EQ(takeStoppedExceptions().size(), 1u);
}

}  // namespace
