#pragma once
// Particle emitters configured by XML property-list description files.
#include <optional>
#include <string>
#include <vector>

#include "engine/render/Texture.h"
#include "engine/scene/Node.h"

namespace engine {

// What a description file says (fields named after the file's keys).
struct EmitterConfig {
    int maxParticles = 100;
    float duration = -1;  // seconds; -1 = forever
    float emissionRate = 0;  // particles/s; 0 = maxParticles / life
    float life = 1, lifeVar = 0;
    float angle = 90, angleVar = 0;  // degrees, counter-clockwise from +x
    float speed = 100, speedVar = 0;
    Vec2 gravity{0, 0};
    float radialAccel = 0, radialAccelVar = 0, tangentialAccel = 0, tangentialAccelVar = 0;
    Vec2 posVar{0, 0};
    float startSize = 20, startSizeVar = 0, endSize = 20, endSizeVar = 0;
    float startSpin = 0, startSpinVar = 0, endSpin = 0, endSpinVar = 0;
    Color4F startColor{1, 1, 1, 1}, startColorVar{0, 0, 0, 0}, endColor{1, 1, 1, 0}, endColorVar{0, 0, 0, 0};
    bool additive = false;  // blendFuncDestination 1: the particles' light adds up
    // Radius mode (emitterType 1): particles circle the emitter, from maxRadius in to minRadius.
    bool radiusMode = false;
    float maxRadius = 0, maxRadiusVar = 0, minRadius = 0, minRadiusVar = 0;
    float rotatePerSecond = 0, rotatePerSecondVar = 0;  // degrees
    std::string textureFile;  // relative to the description's folder
    // A picture carried inside the description (base64 text of a gzip'd or plain PNG), as particle
    // editors write it; used when textureFile does not load.
    std::string textureImageData;
};
// Parses description plist text; empty on malformed input.
std::optional<EmitterConfig> parseEmitterConfig(const std::string& xml);

class Emitter : public Node {
public:
    // Loads a description file; a missing or corrupt file logs its path and gives a quiet emitter
    // (no particles) so the scene carries on. Descriptions, pictures and the particles' randomness
    // come from eng.
    static Emitter* create(Engine& eng, const std::string& plistPath);
    // An emitter without an engine (tools, tests): no texture, and it never emits.
    explicit Emitter(EmitterConfig cfg = {}, std::string path = {});

    // Game-settable properties.
    void setLife(float s) { cfg_.life = s; }
    void setDuration(float s) { cfg_.duration = s; }
    void setStartSize(float s) { cfg_.startSize = s; }
    void setEndSize(float s) { cfg_.endSize = s; }
    void setEmissionRate(float r) { cfg_.emissionRate = r; }
    void setGravity(Vec2 g) { cfg_.gravity = g; }
    void setRadialAccel(float a) { cfg_.radialAccel = a; }
    const EmitterConfig& config() const { return cfg_; }

    // Stops emitting (live particles fade out on their own).
    void stopSystem();
    // Clears particles and starts emitting again from the beginning.
    void resetSystem();
    bool isActive() const { return active_; }
    std::size_t particleCount() const { return particles_.size(); }

    void onEnter() override;
    void draw(Renderer& r, const Affine& world, int opacity) override;
    const char* className() const override { return "Emitter"; }
    std::string picturePath() const override { return path_; }

private:
    // A particle moves relative to where the emitter stood when it was born (`origin`, in the
    // emitter's parent space), so moving the emitter leaves a trail instead of dragging the cloud.
    struct Particle {
        Vec2 pos, dir, origin;
        float radialAccel, tangentialAccel;
        float angle, turnPerSecond, radius, radiusDelta;  // radius mode: radians, radians/s, points
        float size, sizeDelta, spin, spinDelta;
        Color4F color, colorDelta;
        float life;
    };
    void loadTexture(Engine& eng);
    float largestParticle() const;
    void tick(float dt);
    void emitOne();
    EmitterConfig cfg_;
    std::string path_;
    std::shared_ptr<Texture> texture_;
    std::vector<Particle> particles_;
    bool active_ = true;
    float elapsed_ = 0, emitCarry_ = 0;
};

}  // namespace engine
