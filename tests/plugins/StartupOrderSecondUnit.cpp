// The second file of the start-up's order test plug-in (StartupOrder.h),
// compiled apart from the first: its two static objects are constructed by
// a routine of their own in the linker's list of constructors.
#include "StartupOrder.h"

namespace {

RecordedStatic third(3);
RecordedStatic fourth(4);

}  // namespace
