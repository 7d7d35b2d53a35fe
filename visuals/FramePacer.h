// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <optional>

namespace vyre
{
/**
    Turns the display's vertical-blank time stamps into animation steps of at most
    30 per second. The editor owns one and runs the particle step and the meter update
    whenever it hands out a step.
*/
class FramePacer
{
public:
    /** The longest a step waits for the next one, and the step assumed after a pause. */
    static constexpr double frameIntervalSeconds = 1.0 / 30.0;

    /** The step's dt in seconds when a step is due at time stamp t, nothing otherwise;
        while the editor is not showing it forgets its timing and hands out nothing. */
    std::optional<float> nextStep (double timeSeconds, bool editorShowing) noexcept;
    /** True when nextStep at time stamp t would hand out a step if the editor shows, so that
        asking whether it shows, which may cost a round trip to the window system, can wait. */
    bool isStepDue (double timeSeconds) const noexcept { return nextFrameTime <= timeSeconds; }
    /** Forgets the timing, so that the next step assumes one frame, as after the editor shows again. */
    void restart() noexcept { lastFrameTime = nextFrameTime = 0.0; }

private:
    double lastFrameTime = 0.0;
    double nextFrameTime = 0.0;
};
} // namespace vyre
