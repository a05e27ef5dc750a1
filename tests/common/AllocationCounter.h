#pragma once
// The tests' view of the shared allocation counter.

#include "tools/alloccount/AllocationCounter.h"

namespace testing_support {
using alloccount::AllocationCount;
using alloccount::AllocationScope;
} // namespace testing_support
