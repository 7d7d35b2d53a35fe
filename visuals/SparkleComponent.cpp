// SPDX-License-Identifier: AGPL-3.0-or-later
#include "visuals/SparkleComponent.h"

#include "visuals/DesignSpace.h"
#include "visuals/DisplayPixels.h"

#include <algorithm>
#include <cmath>

namespace vyre
{
namespace
{
constexpr float centreX = 746.5f;
constexpr float centreY = 510.0f;
constexpr float twoPi = juce::MathConstants<float>::twoPi;
constexpr double goldenAngle = 2.3999632297286535;

// advanceFrame clamps each step to this, so a stall of 0.3 s moves particles, smoothing and
// spawning on by only 0.05 s instead of jumping.
constexpr float maxStepSeconds = 0.05f;
constexpr auto designWidth = static_cast<float> (DesignSpace::width);
constexpr auto designHeight = static_cast<float> (DesignSpace::height);
// The level target is (levelDb + 62) / 44 clamped to 0..1: -62 dB and below give 0, -18 dB and
// above give 1, and -40 dB gives 22 / 44 = 0.5.
constexpr float silentLevelDb = -62.0f;
constexpr float levelRangeDb = 44.0f;
constexpr float amountRate = 6.0f;
constexpr float stereoRate = 4.0f;
// advanceFrame smooths the level at 7 per second while it rises and at 2 while it falls, so peaks
// show at once and decay slowly.
constexpr float levelRiseRate = 7.0f;
constexpr float levelFallRate = 2.0f;
// When the amount target is 0 or below and the smoothed amount has fallen under this, it is set to
// exactly 0, so activity and spawning stop instead of trailing off forever.
constexpr float amountSnapThreshold = 0.001f;
// Scales the stereo target before clamping, so a stereo of 50 becomes 0.5.
constexpr float percent = 0.01f;

// A value drawn uniformly from [lowest, lowest + span).
struct Range
{
    float lowest;
    float span;

    // draw comes from nextFloat, in [0, 1); for example birthSpeed.at (0.5) is 19 + 11 = 30.
    float at (float draw) const noexcept { return lowest + span * draw; }
};

constexpr Range birthSpeed { 19.0f, 22.0f };        // design units per second
// A lifetime is 0.73 to 1.27 times settings.lifetimeSeconds.
constexpr Range lifetimeShare { 0.73f, 0.54f };     // of the mean lifetime
constexpr Range diameter { 22.0f, 16.0f };          // before the size multiplier
constexpr Range brightnessShare { 0.65f, 0.35f };   // of the brightness at birth
constexpr Range twinkleRate { 1.6f, 2.2f };         // radians per second
constexpr Range brightnessAtBirth { 0.7f, 0.3f };   // over the amount 0 to 1

// Motion and twinkle at zero level, added to the level's response.
constexpr float restingMotion = 0.8f;
constexpr float restingTwinkle = 0.65f;
constexpr float fadeInRate = 5.0f;                  // per share of the lifetime
constexpr float fadeOutRate = 3.5f;
// Share of the audio response that deepens the twinkle in place; the depth is clamped to
// maxTwinkleDepth.
constexpr float twinkleLevelShare = 0.5f;
constexpr float maxTwinkleDepth = 0.5f;

// Visible band in design Y: fades in over the first 100 units and out over the last 100.
constexpr float bandTop = 135.0f;
constexpr float bandBottom = 975.0f;
constexpr float bandFade = 100.0f;
// alpha falls linearly to 0 over the last 24 design units before the outer radius computed in
// place.
constexpr float outerFade = 24.0f;

// Source sprites are drawn once at this side and rescaled per size and layer scale in
// ensureScaledSprites.
constexpr int sourceSpriteSide = 40;

float clamp01 (float value) noexcept { return std::clamp (value, 0.0f, 1.0f); }

// A first-order step towards the target; the factor is capped at 1, so a large rate * dt lands on
// the target without overshoot. At rate 6 and dt 0.05, 0.3 of the gap is closed.
float smoothTowards (float current, float target, float rate, float dtSeconds) noexcept
{
    return current + (target - current) * std::min (rate * dtSeconds, 1.0f);
}

// A radial glow from the centre to radius side / 2, with alpha stops at 0.2 and 0.55 of that
// radius, under a small dense core of 4.5 pixels.
juce::Image makeSourceSprite (juce::Colour colour)
{
    constexpr auto side = static_cast<float> (sourceSpriteSide);
    constexpr auto coreDiameter = 4.5f;
    juce::Image sprite (juce::Image::ARGB, sourceSpriteSide, sourceSpriteSide, true);
    juce::Graphics g (sprite);

    juce::ColourGradient glow (colour.withAlpha (static_cast<juce::uint8> (0x6B)), side / 2, side / 2,
                               colour.withAlpha (static_cast<juce::uint8> (0x00)), side, side / 2, true);
    glow.addColour (0.2, colour.withAlpha (static_cast<juce::uint8> (0x29)));
    glow.addColour (0.55, colour.withAlpha (static_cast<juce::uint8> (0x09)));
    g.setGradientFill (glow);
    g.fillEllipse (0.0f, 0.0f, side, side);

    g.setColour (colour.withAlpha (static_cast<juce::uint8> (0xE6)));
    g.fillEllipse ((side - coreDiameter) / 2, (side - coreDiameter) / 2, coreDiameter, coreDiameter);
    return sprite;
}

} // namespace

// When bypassed, the level goes to minus infinity and the amount to 0, so particles stop spawning
// and fade out; stereo is kept.
SparkleComponent::Targets SparkleComponent::Targets::fromProcessor (bool bypassed, float inputLevelDb,
                                                                    float amount, float stereo) noexcept
{
    if (bypassed)
        return { vyre::dsp::minusInfinityDb, 0.0f, stereo };
    return { inputLevelDb, amount, stereo };
}

SparkleComponent::SparkleComponent (const Palette& palette) : SparkleComponent (palette, Settings {}) {}

SparkleComponent::SparkleComponent (const Palette& palette, const Settings& settingsToUse)
    : settings (settingsToUse)
{
    setOpaque (false);
    setInterceptsMouseClicks (false, false);
    setColours (palette);
}

void SparkleComponent::setColours (const Palette& palette)
{
    sourceSprites[0] = makeSourceSprite (palette.brand);
    sourceSprites[1] = makeSourceSprite (palette.accent);
    // The scale computed in ensureScaledSprites is never negative, so -1 forces the sprites to be
    // rebuilt in the new colours.
    scaledSpritesScale = -1.0f; // no scale matches: rebuilt at the next render
    layerDirty = true;
    staleTiles.markAll();
    repaint();
}

void SparkleComponent::setBackground (ScaledPicture* picture)
{
    background = picture;
    // The canvas background is cleared here and fetched again from picture at the current pixel
    // scale in renderLayer.
    canvas.setBackground ({});
    setOpaque (picture != nullptr);
    staleTiles.markAll();
    repaint();
}

void SparkleComponent::setHiddenArea (const juce::RectangleList<int>& area)
{
    hiddenArea = area;
    setGridHiddenArea();
}

// Hidden rectangles arrive in component units; getLargestIntegerWithin keeps only the pixels they
// cover fully, so a partly hidden pixel still gets painted. (10, 10, 5, 5) at scale 1.5 becomes
// (15, 15, 7.5, 7.5) and then (15, 15, 7, 7).
void SparkleComponent::setGridHiddenArea()
{
    // In display pixels, the whole pixels within each rectangle.
    juce::RectangleList<int> hiddenPixels;
    for (const auto& rectangle : hiddenArea)
        hiddenPixels.add ((rectangle.toFloat() * pixelScale).getLargestIntegerWithin());
    for (auto* grid : { &movedTiles, &staleTiles, &shownTiles })
        grid->setHiddenArea (hiddenPixels);
}

juce::Point<int> SparkleComponent::getPixelSize() const noexcept
{
    // Each side is rounded to the nearest pixel: 301 units at scale 1.25 give 376.25, so 376.
    return { juce::roundToInt (static_cast<float> (getWidth()) * pixelScale), juce::roundToInt (static_cast<float> (getHeight()) * pixelScale) };
}

void SparkleComponent::setPixelScale (float scale)
{
    // paint calls this on every repaint, so an unchanged scale must not refit the grids and
    // repaint everything again.
    if (juce::exactlyEqual (scale, pixelScale))
        return;
    pixelScale = scale;
    fitToPixels();
}

void SparkleComponent::advanceFrame (float dtSeconds, const Targets& targets)
{
    // An invisible component does not advance, so its particles stay where they were until it
    // shows again.
    if (! isVisible())
        return;

    const auto dt = std::clamp (dtSeconds, 0.0f, maxStepSeconds);
    const auto targetLevel = clamp01 ((targets.levelDb - silentLevelDb) / levelRangeDb);

    smoothed.amount = smoothTowards (smoothed.amount, clamp01 (targets.amount), amountRate, dt);
    if (smoothed.amount < amountSnapThreshold && targets.amount <= 0.0f)
        smoothed.amount = 0.0f;

    smoothed.stereo = smoothTowards (smoothed.stereo, clamp01 (targets.stereo * percent), stereoRate, dt);

    const auto levelRate = targetLevel > smoothed.level ? levelRiseRate : levelFallRate;
    smoothed.level = smoothTowards (smoothed.level, targetLevel, levelRate, dt);

    // The square root keeps the ambient share from spawning anything at zero amount.
    const auto activity = std::sqrt (smoothed.amount)
                          * ((1.0f - settings.ambientActivity) * smoothed.amount + settings.ambientActivity);
    // Fractional spawns carry over between frames: density 40, dt 0.016 and activity 0.2 add 0.128
    // per frame, so a particle spawns about every eighth frame.
    spawnAccumulator += settings.density * dt * activity;
    if (spawnAccumulator >= 1.0f)
        spawn (targets.amount);

    const auto anyLive = moveParticles (dt);
    // This also counts the frame after the last particle died, so the layer is redrawn empty once
    // and the tiles it last showed are repainted.
    const auto anyMoved = anyLive || hadLiveParticles;
    hadLiveParticles = anyLive;
    if (anyMoved)
    {
        placeParticles();
        layerDirty = true;
        repaintMovedParticles();
    }
}

void SparkleComponent::repaintMovedParticles()
{
    // What changes is where the particles start or stop showing, and where they show and the layer
    // has changed by more than the smallest steps since the tile was composed.
    movedTiles.clear();
    // movedTiles takes the tiles shown by the previous layer before renderLayer refreshes
    // shownTiles, so the two can be compared; when nothing renders, no tile counts as shown now.
    movedTiles.markAllOf (shownTiles);
    if (! renderLayer())
        shownTiles.clear();
    movedTiles.keepDifferenceFrom (shownTiles);
    canvas.findChangedTiles (shownTiles, movedTiles);
    // The moved tiles are recomposed at the next renderFrame through staleTiles.
    staleTiles.markAllOf (movedTiles);

    repaintedAreas.clear();
    movedTiles.forEachArea ([this] (juce::Rectangle<int> area)
    {
        // The smallest container in component units covers partial pixels at the edges: the pixel
        // tile (0, 0, 32, 32) at scale 1.5 becomes (0, 0, 21.3, 21.3) and then (0, 0, 22, 22).
        const auto inUnits = (area.toFloat() / pixelScale).getSmallestIntegerContainer();
        repaintedAreas.push_back (inUnits);
        repaint (inUnits);
    });
}

void SparkleComponent::placeParticles() noexcept
{
    // placements runs in step with particles by slot; dead slots keep their last placement, which
    // renderParticles skips.
    for (size_t slot = 0; slot < particles.size(); ++slot)
        if (particles[slot].isLive())
            placements[slot] = place (particles[slot], settings, smoothed);
}

const SparkleCanvas::Sprite& SparkleComponent::spriteFor (const Particle& particle) const noexcept
{
    // The index is the diameter above 22 units, rounded: a size of 27.4 gives 5. It is clamped
    // into the sizes built, in the same colour-major order as ensureScaledSprites.
    const auto sizeIndex = std::clamp (roundHalfEven (particle.size - diameter.lowest), 0, spriteSizeCount - 1);
    return scaledSprites[static_cast<size_t> (particle.colourIndex * spriteSizeCount + sizeIndex)];
}

void SparkleComponent::spawn (float amount) noexcept
{
    const auto brightnessBase = brightnessAtBirth.at (amount);
    // The accumulator drops by one per pass even when no slot is free, so spawns dropped on a full
    // pool do not pile up into a later burst.
    while (spawnAccumulator >= 1.0f)
    {
        // A spawn that finds the pool full is dropped.
        const auto freeSlot = std::find_if (particles.begin(), particles.end(),
                                            [] (const Particle& p) { return ! p.isLive(); });
        if (freeSlot != particles.end())
            initialiseParticle (*freeSlot, brightnessBase);
        spawnAccumulator -= 1.0f;
    }
}

void SparkleComponent::initialiseParticle (Particle& particle, float brightnessBase) noexcept
{
    // Each particle takes the previous angle, and the next one is a golden-angle step further,
    // wrapped into [0, 2π), so successive births spread evenly round the circle.
    const auto angle = spawnAngle;
    spawnAngle = std::fmod (spawnAngle + goldenAngle, juce::MathConstants<double>::twoPi);

    // Births lie on a ring from spawnRadius to spawnRadius + spawnBand and move straight outwards
    // along their angle.
    const auto distance = settings.spawnRadius + settings.spawnBand * random.nextFloat();
    const auto velocityMagnitude = birthSpeed.at (random.nextFloat());
    particle.age = 0.0f;
    particle.lifetime = lifetimeShare.at (random.nextFloat()) * settings.lifetimeSeconds;
    particle.dirX = static_cast<float> (std::cos (angle));
    particle.dirY = static_cast<float> (std::sin (angle));
    particle.spawnDistance = distance;
    particle.wavePhase = twoPi * random.nextFloat();
    particle.x = distance * particle.dirX;
    particle.y = distance * particle.dirY;
    particle.vx = velocityMagnitude * particle.dirX;
    particle.vy = velocityMagnitude * particle.dirY;
    particle.size = diameter.at (random.nextFloat());
    particle.brightness = brightnessBase * brightnessShare.at (random.nextFloat());
    particle.twinklePhase = twoPi * random.nextFloat();
    particle.twinkleRate = twinkleRate.at (random.nextFloat());
    // Index 1 picks the accent-coloured sprites, with probability greenProportion.
    particle.colourIndex = random.nextFloat() < settings.greenProportion ? 1 : 0;
}

bool SparkleComponent::moveParticles (float dt) noexcept
{
    // The smoothed level speeds motion and twinkle on top of resting values: at level 0 the speed
    // factor is settings.speed * 0.8.
    const auto response = settings.audioResponse * smoothed.level;
    const auto wavePhaseStep = twoPi * dt * settings.waveFrequencyHz;
    const auto twinkleScale = response + restingTwinkle;
    const auto velocityScale = settings.speed * (response + restingMotion);

    auto anyLive = false;
    for (auto& particle : particles)
    {
        if (! particle.isLive())
            continue;

        anyLive = true;
        particle.age += dt;
        particle.wavePhase += wavePhaseStep;
        particle.twinklePhase += twinkleScale * particle.twinkleRate * dt;
        particle.x += velocityScale * particle.vx * dt;
        particle.y += velocityScale * particle.vy * dt;
    }
    return anyLive;
}

SparkleComponent::Placement SparkleComponent::place (const Particle& particle, const Settings& tuning,
                                                     const Smoothed& inputs) noexcept
{
    // progress runs from 0 at birth to 1 at the end of the lifetime and drives both fades.
    const auto progress = particle.age / particle.lifetime;
    const auto fadeIn = clamp01 (fadeInRate * progress);
    const auto fadeOut = clamp01 (fadeOutRate * (1.0f - progress));

    // The distance travelled since birth stretches as the amount rises.
    const auto expansion = inputs.amount * tuning.vyreExpansion;
    const auto distance = std::hypot (particle.x, particle.y);
    // Only the distance beyond the spawn ring is stretched, by 1 + expansion / max (baseReach, 1):
    // spawnDistance 100, distance 150, expansion 50 and baseReach 100 give 50 * 1.5 + 100 = 175.
    const auto reach = (distance - particle.spawnDistance) * (expansion / std::max (tuning.baseReach, 1.0f) + 1.0f)
                       + particle.spawnDistance;

    // The wave is offset along (-dirY, dirX), perpendicular to the motion, and grows in with
    // fadeIn; stereo widens only x, about centreX.
    const auto sideways = std::sin (particle.wavePhase) * tuning.waveAmplitude * fadeIn;
    const auto x = (1.0f + inputs.stereo * tuning.stereoSpread)
                       * (particle.dirX * reach - sideways * particle.dirY)
                   + centreX;
    const auto y = particle.dirY * reach + sideways * particle.dirX + centreY;

    const auto edge = clamp01 ((y - bandTop) / bandFade) * clamp01 ((bandBottom - y) / bandFade);
    const auto depth = std::clamp ((tuning.audioResponse * twinkleLevelShare * inputs.level + 1.0f) * tuning.twinkle,
                                   0.0f, maxTwinkleDepth);
    // The factor swings between 1 - 2 * depth and 1: at depth 0.5 it runs from 0 to 1, and at
    // depth 0 it is a constant 1.
    const auto twinkleFactor = depth * std::sin (particle.twinklePhase) + (1.0f - depth);
    // A particle whose reach passes this radius is fully transparent; within 24 units of it, it
    // fades.
    const auto outerRadius = tuning.spawnRadius + tuning.spawnBand + tuning.baseReach + expansion;
    const auto outer = clamp01 ((outerRadius - reach) / outerFade);

    const auto alpha = fadeIn * (tuning.opacity * particle.brightness) * fadeOut * edge * twinkleFactor * outer;
    return { x, y, clamp01 (alpha) };
}

void SparkleComponent::paint (juce::Graphics& g)
{
    // The scale is taken from the Graphics on each paint, and a change refits the grids and marks
    // everything stale.
    setPixelScale (DisplayPixels::scaleOf (g));
    if (! renderLayer())
        return;

    // Composed straight into the window where it can be, the frame image falls behind everywhere.
    if (canvas.composeInto (g, shownTiles))
    {
        // The frame image was not updated on this path, so every tile of it is out of date for a
        // later drawTo.
        staleTiles.markAll();
        return;
    }
    // What g repaints shows the particles composed afresh, as in a repaint of the whole window.
    const auto clip = (g.getClipBounds().toFloat() * pixelScale).getSmallestIntegerContainer();
    // Only the tiles the clip region actually touches, tested in component units, are recomposed,
    // not the whole clip bounds.
    staleTiles.markWhere (clip, [&] (juce::Rectangle<int> tile) { return g.clipRegionIntersects ((tile.toFloat() / pixelScale).getSmallestIntegerContainer()); });
    if (renderFrame())
        canvas.drawTo (g);
}

bool SparkleComponent::renderFrame()
{
    if (! renderLayer())
        return false;
    // Each stale area is composed over the background, with particles only in the tiles shownTiles
    // marks; clearing afterwards keeps the work from repeating.
    staleTiles.forEachArea ([this] (juce::Rectangle<int> area) { canvas.compose (area, shownTiles); });
    staleTiles.clear();
    return true;
}

bool SparkleComponent::renderLayer()
{
    // An opaque overlay draws its background even while no particle lives.
    const auto pixels = getPixelSize();
    // Nothing is rendered for an empty size, or when no particle lived in the last frame and there
    // is no background to show.
    if (pixels.x <= 0 || pixels.y <= 0 || ! (hadLiveParticles || background != nullptr))
        return false;

    // New images forget their contents, so the layer must be redrawn and every tile recomposed.
    if (canvas.setComponentSize (pixels.x, pixels.y))
    {
        layerDirty = true;
        staleTiles.markAll();
    }

    if (background != nullptr && canvas.setBackground (background->at (pixelScale)))
        staleTiles.markAll();

    // The layer is redrawn only when particles moved, the size or colours changed, or the scale
    // changed; otherwise the last layer and shownTiles are kept.
    if (layerDirty)
    {
        // Sprite sizes depend on the layer size, so they must be current before any sprite is
        // drawn.
        ensureScaledSprites (canvas.getLayerWidth(), canvas.getLayerHeight());
        canvas.clear();
        renderParticles();
        canvas.findShownTiles (shownTiles);
        layerDirty = false;
    }

    return true;
}

void SparkleComponent::resized()
{
    // An estimate of the display scale until paint reports the exact one through setPixelScale.
    pixelScale = juce::Component::getApproximateScaleFactorForComponent (this);
    fitToPixels();
}

void SparkleComponent::fitToPixels()
{
    const auto pixels = getPixelSize();
    for (auto* grid : { &movedTiles, &staleTiles, &shownTiles })
        grid->setSize (pixels.x, pixels.y);
    setGridHiddenArea();
    staleTiles.markAll();
    // Room for one repaint area per repaint tile: 1000 by 600 pixels with a tile side of 32 give
    // 32 * 19 = 608.
    repaintedAreas.reserve (static_cast<size_t> (pixels.x / repaintTileSide + 1) * static_cast<size_t> (pixels.y / repaintTileSide + 1));
    layerDirty = true;
    repaint();
}

void SparkleComponent::ensureScaledSprites (int width, int height)
{
    // The smaller of the two ratios keeps the sprites round when the layer's aspect differs from
    // the design space's.
    const auto scale = std::min (static_cast<float> (width) / designWidth, static_cast<float> (height) / designHeight);
    if (juce::exactlyEqual (scale, scaledSpritesScale) && juce::exactlyEqual (settings.size, scaledSpritesSize))
        return;

    for (size_t colour = 0; colour < sourceSprites.size(); ++colour)
    {
        for (int sizeIndex = 0; sizeIndex < spriteSizeCount; ++sizeIndex)
        {
            const auto nominalDiameter = static_cast<float> (sizeIndex) + diameter.lowest;
            // Very small layers still get a sprite at least one pixel wide.
            const auto side = std::max (roundHalfEven (nominalDiameter * settings.size * scale), 1);
            scaledSprites[colour * spriteSizeCount + static_cast<size_t> (sizeIndex)]
                = SparkleCanvas::Sprite::fromImage (sourceSprites[colour].rescaled (side, side, juce::Graphics::mediumResamplingQuality));
        }
    }
    scaledSpritesScale = scale;
    scaledSpritesSize = settings.size;
}

void SparkleComponent::renderParticles() noexcept
{
    // Placements are in design units, and each axis maps to the layer on its own, so positions
    // fill the whole layer.
    const auto scaleX = static_cast<float> (canvas.getLayerWidth()) / designWidth;
    const auto scaleY = static_cast<float> (canvas.getLayerHeight()) / designHeight;

    for (size_t slot = 0; slot < particles.size(); ++slot)
    {
        const auto& particle = particles[slot];
        if (! particle.isLive() || particle.lifetime <= 0.0f)
            continue;

        const auto& placement = placements[slot];
        canvas.drawSprite (spriteFor (particle), placement.x * scaleX, placement.y * scaleY, placement.alpha);
    }
}
} // namespace vyre
