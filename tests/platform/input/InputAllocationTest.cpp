// Feeding and latching input allocate nothing: a frame of touches, keys and the virtual
// finger runs with the heap untouched once the backend exists.

#include "common/AllocationCounter.h"
#include "platform/input/Input.h"
#include "platform/input/scripted/ScriptedInput.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace platform {
namespace {

// Six kinds of frame repeat 100 times, with presses in one and their releases in a later one, so
// the states are entered and left over and over.
TEST(InputAllocationTest, FramesOfEveryKindOfInputAllocateNothing) {
    ScriptedInput input;
    Input::SetBackend(&input);
    Input::SetVirtualStickArea({800, 150}, 100);
    // Taken after the backend and stick area are set up, so their own allocations do not count.
    const long before = testing_support::AllocationCount();
    long reads = 0;
    for (int frame = 0; frame < 600; ++frame) {
        switch (frame % 6) {
        case 0:
            input.Touch(static_cast<float>(frame), 20.0f);
            input.FingerDown(5, {1, 2});
            break;
        case 1:
            input.Touch(static_cast<float>(frame) + 3.0f, 25.0f);
            input.Key(Key::V, true);
            break;
        case 2:
            input.Release();
            input.FingerUp(5, {1, 2});
            input.Key(Key::V, false);
            break;
        case 3:
            input.Key(Key::UpArrow, true);
            input.Stick({0.7f, 0.1f});
            break;
        case 4:
            input.Key(Key::UpArrow, false);
            input.Pad(PadButton::B, true);
            break;
        default:
            input.Pad(PadButton::B, false);
            input.Stick({0, 0});
            break;
        }
        // Latches what was fed above, so it has to come after the feeding and before the reads.
        input.BeginFrame();
        // Summing the answers gives the reads a use, and the final check for a positive sum shows
        // that input really arrived.
        reads += Input::touchCount() + (Input::anyKey() ? 1 : 0) +
                 (Input::GetKeyUp(Key::V) ? 1 : 0) + (Input::backPressed() ? 1 : 0);
        for (int i = 0; i < Input::touchCount(); ++i) {
            reads += Input::GetTouch(i).fingerId;
        }
        reads += static_cast<long>(Input::mousePosition().x);
    }
    EXPECT_EQ(testing_support::AllocationCount() - before, 0);
    EXPECT_GT(reads, 0);
    // The backend is a local object, so the static pointer to it is cleared before it goes away.
    Input::SetBackend(nullptr);
}

} // namespace
} // namespace platform
