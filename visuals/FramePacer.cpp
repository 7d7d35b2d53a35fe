// SPDX-License-Identifier: AGPL-3.0-or-later
#include "visuals/FramePacer.h"

namespace vyre
{
std::optional<float> FramePacer::nextStep (double timeSeconds, bool editorShowing) noexcept
{
    if (! editorShowing)
    {
        restart();
        return std::nullopt;
    }

    if (nextFrameTime > timeSeconds)
        return std::nullopt;

    const auto dtSeconds = lastFrameTime > 0.0 ? static_cast<float> (timeSeconds - lastFrameTime)
                                               : static_cast<float> (frameIntervalSeconds);
    lastFrameTime = timeSeconds;

    // More than one frame late: start afresh from now instead of catching up.
    const auto lateByMoreThanAFrame = timeSeconds - nextFrameTime > frameIntervalSeconds;
    const auto base = (nextFrameTime <= 0.0 || lateByMoreThanAFrame) ? timeSeconds : nextFrameTime;
    nextFrameTime = base + frameIntervalSeconds;
    return dtSeconds;
}
} // namespace vyre
