// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "dsp/Decibels.h"
#include "visuals/Palette.h"
#include "visuals/ScaledPicture.h"
#include "visuals/SparkleCanvas.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <vector>

namespace vyre
{
/**
    The editor's overlay of soft dots that flow outward from the centre of the design (1493 x 1068
    units), born faster and travelling further with the amount, livelier with the input level and
    stretched sideways by the stereo setting. Drawn through a SparkleCanvas over the background it
    is given; a step repaints only the tiles where the particles start or stop showing, or show and
    changed by more than the smallest steps.
*/
class SparkleComponent : public juce::Component
{
public:
    /** The sixteen tuning values, fixed for the component's life. */
    struct Settings
    {
        float density = 22.5f;           // spawns per second at full activity
        float speed = 0.15f;             // multiplier on particle velocity
        float size = 5.0f;               // multiplier on sprite diameter
        float opacity = 1.0f;            // multiplier on particle alpha
        float lifetimeSeconds = 2.75f;   // mean lifetime
        float ambientActivity = 0.4f;    // share of the spawn rate that does not follow the amount
        float audioResponse = 2.0f;      // how much the level speeds motion and twinkle
        float twinkle = 0.0f;            // depth of the alpha twinkle
        float greenProportion = 0.1f;    // probability of the accent sprite
        float stereoSpread = 0.33f;      // horizontal stretch per unit of stereo amount
        float spawnRadius = 200.0f;      // inner radius of the birth ring, design units
        float spawnBand = 60.0f;         // width of the birth ring, design units
        float baseReach = 39.0f;         // reference distance for expansion
        float vyreExpansion = 342.0f;    // extra reach at full amount
        float waveAmplitude = 25.0f;     // sideways wave amplitude, design units
        float waveFrequencyHz = 0.15f;   // sideways wave frequency
    };

    /** One slot of the pool; live while lifetime > age, so the all-zero slot is free. */
    struct Particle
    {
        float age = 0.0f;                // seconds since birth
        float lifetime = 0.0f;           // seconds of life
        float x = 0.0f;                  // position from the emission centre, design units
        float y = 0.0f;                  // same, downward
        float vx = 0.0f;                 // design units per second before scaling
        float vy = 0.0f;
        float size = 0.0f;               // nominal diameter, 22 to 38
        float brightness = 0.0f;
        float twinklePhase = 0.0f;       // radians
        float twinkleRate = 0.0f;        // radians per second before scaling
        float spawnDistance = 0.0f;      // distance from the centre at birth
        float dirX = 0.0f;               // unit direction of travel
        float dirY = 0.0f;
        float wavePhase = 0.0f;          // sideways wave phase, radians
        std::int32_t colourIndex = 0;    // 0 brand sprite, 1 accent sprite

        /** True while the particle has life left. */
        bool isLive() const noexcept { return lifetime > age; }
    };

    /** What one frame step follows. */
    struct Targets
    {
        float levelDb = vyre::dsp::minusInfinityDb; // input level, dBFS
        float amount = 0.0f;             // vyreAmount, 0 to 1
        float stereo = 0.0f;             // microPitchMacro, 0 to 100

        /** The processor's published values, or silence and no amount while it is bypassed. */
        static Targets fromProcessor (bool bypassed, float inputLevelDb, float amount, float stereo) noexcept;
    };

    /** The inputs after their smoothing; stereo as a 0 to 1 share. */
    struct Smoothed
    {
        float level = 0.0f;
        float amount = 0.0f;
        float stereo = 0.5f;
    };

    /** Where a particle is drawn, in design units, and how opaque (0 to 1). */
    struct Placement
    {
        float x = 0.0f;
        float y = 0.0f;
        float alpha = 0.0f;
    };

    static constexpr int poolSize = 80;
    /** Pre-scaled sprite sizes per colour, one per whole nominal diameter 22 to 38. */
    static constexpr int spriteSizeCount = 17;
    /** "VYRE" as a big-endian 32-bit number, so every editor animates the same way. */
    static constexpr juce::int64 randomSeed = 0x56595245;

    /** Default settings and sprites in the palette's brand and accent colours. */
    explicit SparkleComponent (const Palette& palette);
    /** Other settings, for tests and measurements. */
    SparkleComponent (const Palette& palette, const Settings& settings);

    /** Builds the two sprites from the palette's brand and accent roles and redraws. */
    void setColours (const Palette& palette);
    /** What lies behind the particles: an opaque picture of the component's size, shared with the
        parent, which makes the component opaque; or none for a transparent overlay. */
    void setBackground (ScaledPicture* picture);
    /** Where something opaque always covers the overlay (component pixels): tiles wholly inside
        it are neither composed nor repainted when particles pass. */
    void setHiddenArea (const juce::RectangleList<int>& area);
    /** One animation step of dtSeconds towards the targets; nothing while the component is hidden. */
    void advanceFrame (float dtSeconds, const Targets& targets);

    /** Draws the current frame: nothing while no particle lives over no background. */
    void paint (juce::Graphics& g) override;
    void resized() override;
    /** Brings the layer and the frame up to date; false while there is nothing to draw. */
    bool renderFrame();

    /** Display pixels per unit of the component, as the last paint found them. */
    void setPixelScale (float scale);
    juce::Point<int> getPixelSize() const noexcept;

    const juce::Image& getLayerImage() const noexcept { return canvas.getLayerImage(); }
    const Settings& getSettings() const noexcept { return settings; }
    const std::array<Particle, poolSize>& getParticles() const noexcept { return particles; }
    const Smoothed& getSmoothed() const noexcept { return smoothed; }
    /** Spawns owed but not yet made, below 1 after every step. */
    float getSpawnAccumulator() const noexcept { return spawnAccumulator; }
    bool hasLiveParticles() const noexcept { return hadLiveParticles; }
    /** True when no particle lives and none can be born until the amount rises: steps then
        change nothing that shows. */
    bool isAtRest() const noexcept { return ! hadLiveParticles && juce::exactlyEqual (smoothed.amount, 0.0f); }
    /** The areas the last step repainted (component units, not overlapping at a scale of 1): the
        tiles, but hidden ones, where the particles started or stopped showing, or show and their
        layer changed by more than SparkleCanvas::unrepaintedLayerChange since the tile was composed. */
    const std::vector<juce::Rectangle<int>>& getRepaintedAreas() const noexcept { return repaintedAreas; }

    static constexpr int repaintTileSide = SparkleCanvas::frameTileSide;

    /** A live particle's position and opacity for the given settings and smoothed inputs. */
    static Placement place (const Particle& particle, const Settings& tuning, const Smoothed& inputs) noexcept;

private:
    void spawn (float amount) noexcept;
    void initialiseParticle (Particle& particle, float brightnessBase) noexcept;
    bool moveParticles (float dtSeconds) noexcept;
    void placeParticles() noexcept;
    bool renderLayer();
    void ensureScaledSprites (int width, int height);
    void renderParticles() noexcept;
    const SparkleCanvas::Sprite& spriteFor (const Particle& particle) const noexcept;
    void repaintMovedParticles();
    void fitToPixels();
    void setGridHiddenArea();

    Settings settings;
    std::array<Particle, poolSize> particles {};
    // Where each live particle is drawn, placed once per step for the tiles and the drawing.
    std::array<Placement, poolSize> placements {};
    std::array<juce::Image, 2> sourceSprites;
    std::array<SparkleCanvas::Sprite, 2 * spriteSizeCount> scaledSprites;
    float scaledSpritesScale = -1.0f;
    float scaledSpritesSize = -1.0f;
    juce::Random random { randomSeed };
    float spawnAccumulator = 0.0f;
    Smoothed smoothed;
    double spawnAngle = 0.0;
    bool hadLiveParticles = false;
    TileGrid movedTiles { repaintTileSide };      // where the last step changed the picture
    TileGrid staleTiles { repaintTileSide };      // where the frame is older than the picture
    TileGrid shownTiles { repaintTileSide };      // where the particles add more than the left-out difference
    juce::RectangleList<int> hiddenArea;          // component units
    ScaledPicture* background = nullptr;
    float pixelScale = 1.0f;
    std::vector<juce::Rectangle<int>> repaintedAreas;
    bool layerDirty = true;
    SparkleCanvas canvas;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SparkleComponent)
};
} // namespace vyre
