/*
 * Turns a property-list particle description into a running, drawn effect. The text is parsed into
 * an EmitterConfig, cached per path, and copied into each emitter, so changing one emitter's
 * settings leaves the cache and its siblings alone. Once the node has entered, a scheduled tick
 * first emits new particles and then ages and moves the live ones, the newborn included.
 * Randomness is spent at birth: a particle gets its start values and per-second rates then, and
 * tick only applies them. Drawing reads the particles without changing them and corrects for how
 * far the emitter has moved since each birth.
 */
#include "engine/particles/Emitter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/Log.h"
#include "engine/particles/EmbeddedPicture.h"
#include "engine/platform/Engine.h"
#include "engine/particles/EmitterDescriptions.h"
#include "engine/render/PlistReader.h"
#include "engine/render/Renderer.h"

namespace engine {
namespace {

constexpr int kMaxParticlesLimit = 10000;  // more than any effect needs; guards against absurd files
// Matched exactly against endSize, so -1 is a marker, while another negative size is clamped to 0
// like an ordinary number.
constexpr float kEndSizeSameAsStart = -1;  // the description's way of saying "keep the start size"
constexpr float kRadians = float(std::numbers::pi) / 180.0f;

// Where each key of a description lands in the config.
struct FloatKey {
    const char* key;
    float EmitterConfig::*field;
};
// Reaches one float inside a Vec2 member in two steps, first the member and then its axis, so
// "gravityx" and "gravityy" fill the two halves of one field.
struct VecKey {
    const char* key;
    Vec2 EmitterConfig::*field;
    float Vec2::*axis;
};
struct ColorKey {
    const char* key;
    Color4F EmitterConfig::*field;
    float Color4F::*channel;
};

// parseEmitterConfig walks these tables, so a plain number key needs only a new row here. Keys
// with a checked value, such as maxParticles and emitterType, are read by hand there instead.
constexpr FloatKey kFloatKeys[] = {
    {"duration", &EmitterConfig::duration},
    {"emissionRate", &EmitterConfig::emissionRate},
    {"particleLifespan", &EmitterConfig::life},
    {"particleLifespanVariance", &EmitterConfig::lifeVar},
    {"angle", &EmitterConfig::angle},
    {"angleVariance", &EmitterConfig::angleVar},
    {"speed", &EmitterConfig::speed},
    {"speedVariance", &EmitterConfig::speedVar},
    {"radialAcceleration", &EmitterConfig::radialAccel},
    {"radialAccelVariance", &EmitterConfig::radialAccelVar},
    {"tangentialAcceleration", &EmitterConfig::tangentialAccel},
    {"tangentialAccelVariance", &EmitterConfig::tangentialAccelVar},
    {"startParticleSize", &EmitterConfig::startSize},
    {"startParticleSizeVariance", &EmitterConfig::startSizeVar},
    {"finishParticleSize", &EmitterConfig::endSize},
    {"finishParticleSizeVariance", &EmitterConfig::endSizeVar},
    {"rotationStart", &EmitterConfig::startSpin},
    {"rotationStartVariance", &EmitterConfig::startSpinVar},
    {"rotationEnd", &EmitterConfig::endSpin},
    {"rotationEndVariance", &EmitterConfig::endSpinVar},
    {"maxRadius", &EmitterConfig::maxRadius},
    {"maxRadiusVariance", &EmitterConfig::maxRadiusVar},
    {"minRadius", &EmitterConfig::minRadius},
    {"minRadiusVariance", &EmitterConfig::minRadiusVar},
    {"rotatePerSecond", &EmitterConfig::rotatePerSecond},
    {"rotatePerSecondVariance", &EmitterConfig::rotatePerSecondVar},
};
constexpr VecKey kVecKeys[] = {
    {"gravityx", &EmitterConfig::gravity, &Vec2::x},
    {"gravityy", &EmitterConfig::gravity, &Vec2::y},
    {"sourcePositionVariancex", &EmitterConfig::posVar, &Vec2::x},
    {"sourcePositionVariancey", &EmitterConfig::posVar, &Vec2::y},
};
constexpr ColorKey kColorKeys[] = {
    {"startColorRed", &EmitterConfig::startColor, &Color4F::r},
    {"startColorGreen", &EmitterConfig::startColor, &Color4F::g},
    {"startColorBlue", &EmitterConfig::startColor, &Color4F::b},
    {"startColorAlpha", &EmitterConfig::startColor, &Color4F::a},
    {"startColorVarianceRed", &EmitterConfig::startColorVar, &Color4F::r},
    {"startColorVarianceGreen", &EmitterConfig::startColorVar, &Color4F::g},
    {"startColorVarianceBlue", &EmitterConfig::startColorVar, &Color4F::b},
    {"startColorVarianceAlpha", &EmitterConfig::startColorVar, &Color4F::a},
    {"finishColorRed", &EmitterConfig::endColor, &Color4F::r},
    {"finishColorGreen", &EmitterConfig::endColor, &Color4F::g},
    {"finishColorBlue", &EmitterConfig::endColor, &Color4F::b},
    {"finishColorAlpha", &EmitterConfig::endColor, &Color4F::a},
    {"finishColorVarianceRed", &EmitterConfig::endColorVar, &Color4F::r},
    {"finishColorVarianceGreen", &EmitterConfig::endColorVar, &Color4F::g},
    {"finishColorVarianceBlue", &EmitterConfig::endColorVar, &Color4F::b},
    {"finishColorVarianceAlpha", &EmitterConfig::endColorVar, &Color4F::a},
};

// Reads one number into `out` when the key is there. False when it is there but not a number.
bool readNumber(pugi::xml_node dict, const char* key, float& out) {
    const pugi::xml_node v = plist::valueOf(dict, key);
    if (!v) return true;
    const auto n = plist::number(v);
    if (!n || std::fabs(*n) > 1e9) return false;
    out = float(*n);
    return true;
}

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// Each channel gets its own random factor, so the hue can shift as well as the brightness.
// Clamping keeps the result in 0..1: base 0.9 with variance 0.4 and a factor of 0.5 gives 1.1,
// stored as 1.
Color4F varied(Color4F base, Color4F var, Random& rnd) {
    return {clamp01(base.r + var.r * rnd.signedUnit()), clamp01(base.g + var.g * rnd.signedUnit()),
            clamp01(base.b + var.b * rnd.signedUnit()), clamp01(base.a + var.a * rnd.signedUnit())};
}

// A particle is drawn at most this many times the window's longer side: larger ones cover the window
// all the same, and what drawing one costs grows with its size.
constexpr float kMaxParticleWindows = 4;

// Keeps the trailing slash so a file name can be appended directly: "fx/fire.plist" gives "fx/",
// and a path without a slash gives an empty string.
std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

// All or nothing: one malformed value rejects the whole description, so a caller never gets a
// half-filled config. Unknown keys are ignored.
std::optional<EmitterConfig> parseEmitterConfig(const std::string& xml) {
    pugi::xml_document doc;
    if (!doc.load_buffer(xml.data(), xml.size())) return std::nullopt;
    const pugi::xml_node dict = plist::rootDict(doc);
    if (!dict) return std::nullopt;

    EmitterConfig cfg;
    // Read as a float because readNumber yields floats, and range-checked before the cast to int,
    // which drops a fraction: 12.7 becomes 12.
    float maxParticles = float(cfg.maxParticles);
    if (!readNumber(dict, "maxParticles", maxParticles) || maxParticles < 0 || maxParticles > kMaxParticlesLimit) {
        return std::nullopt;
    }
    cfg.maxParticles = int(maxParticles);
    float type = 0;
    if (!readNumber(dict, "emitterType", type) || (type != 0 && type != 1)) return std::nullopt;
    cfg.radiusMode = type == 1;
    float blendDestination = 0;
    if (!readNumber(dict, "blendFuncDestination", blendDestination)) return std::nullopt;
    cfg.additive = blendDestination == 1;  // GL_ONE
    for (const auto& k : kFloatKeys) {
        if (!readNumber(dict, k.key, cfg.*k.field)) return std::nullopt;
    }
    for (const auto& k : kVecKeys) {
        if (!readNumber(dict, k.key, cfg.*k.field.*k.axis)) return std::nullopt;
    }
    for (const auto& k : kColorKeys) {
        if (!readNumber(dict, k.key, cfg.*k.field.*k.channel)) return std::nullopt;
    }
    for (auto [key, field] : {std::pair{"textureFileName", &EmitterConfig::textureFile},
                              std::pair{"textureImageData", &EmitterConfig::textureImageData}}) {
        // Both texture entries are optional; an absent one leaves its string empty, and
        // loadTexture takes that as "not given".
        if (const pugi::xml_node t = plist::valueOf(dict, key)) {
            const auto text = plist::string(t);
            if (!text) return std::nullopt;
            cfg.*field = *text;
        }
    }
    return cfg;
}

const EmitterConfig* EmitterDescriptions::get(const std::string& plistPath) {
    // A failed description is cached as an empty optional, so a hit may still mean null; that
    // keeps a broken file from being read and logged for each new emitter.
    if (auto it = cache_.find(plistPath); it != cache_.end()) return it->second ? &*it->second : nullptr;
    std::optional<EmitterConfig> cfg;
    if (auto text = files_.readText(plistPath, plist::kMaxFileBytes)) {
        cfg = parseEmitterConfig(*text);
        if (!cfg) log("corrupt particle description '%s', the effect stays empty", plistPath.c_str());
    } else {
        log("cannot load particle description '%s', the effect stays empty", plistPath.c_str());
    }
    // References to unordered_map elements survive rehashing, so the returned pointer stays good
    // while other descriptions are added. It dangles after clear(), so callers should copy the
    // config rather than keep the pointer.
    const auto& slot = cache_[plistPath] = std::move(cfg);
    return slot ? &*slot : nullptr;
}

Emitter* Emitter::create(Engine& eng, const std::string& plistPath) {
    const EmitterConfig* cfg = eng.emitterDescriptions.get(plistPath);
    if (!cfg) {
        // The zeros matter even though the emitter is stopped at once: if the game later calls
        // resetSystem, a limit of 0 yields no particles and a duration of 0 stops it again on the
        // next tick.
        EmitterConfig quiet;
        quiet.maxParticles = 0;
        quiet.duration = 0;
        Emitter* e = make<Emitter>(eng, quiet, plistPath);
        e->stopSystem();
        return e;
    }
    Emitter* e = make<Emitter>(eng, *cfg, plistPath);
    e->loadTexture(eng);
    return e;
}

// Reserves the full limit up front, and tick never grows the list past it, so emitting causes no
// reallocation. The max guards the cast to size_t, where a negative limit would turn into a huge
// number.
Emitter::Emitter(EmitterConfig cfg, std::string path) : cfg_(std::move(cfg)), path_(std::move(path)) {
    particles_.reserve(std::size_t(std::max(cfg_.maxParticles, 0)));
}

// Follows the current window size, in the stage's units: a 480 by 320 window allows sizes up to
// 1920.
float Emitter::largestParticle() const {
    const Size win = engine().stage.winSize();
    return kMaxParticleWindows * std::max(win.w, win.h);
}

// The picture file beside the description; failing that the picture carried inside it (decoded once
// per description and cached with the other textures); failing both the placeholder, with a log line.
void Emitter::loadTexture(Engine& eng) {
    TextureStore& store = eng.textures;
    const bool embedded = !cfg_.textureImageData.empty();
    if (!cfg_.textureFile.empty()) {
        const std::string file = folderOf(path_) + cfg_.textureFile;
        const auto abs = eng.files.resolve(file);
        // With a picture inside the description a missing file is expected, not worth a log line.
        if (!embedded || (abs && Files::exists(*abs))) {
            texture_ = store.get(file);
            // A placeholder is accepted only when there is nothing to fall back on; otherwise
            // control goes on to the embedded picture and replaces it.
            if (!embedded || !texture_->isPlaceholder()) return;
        }
    }
    // With neither a file name nor embedded data texture_ stays null, and draw falls back to plain
    // rectangles.
    if (!embedded) return;
    // The suffix keeps the picture's key apart from the description's own path, and emitters of
    // the same description share the one decoded texture through it.
    const std::string key = path_ + "#textureImageData";
    if (store.contains(key)) {
        texture_ = store.get(key);
    } else if (auto img = decodeEmbeddedPicture(cfg_.textureImageData)) {
        texture_ = std::make_shared<Texture>(std::move(*img), key);
        store.adopt(key, texture_);
    } else {
        log("particle description '%s': its embedded picture does not decode", path_.c_str());
        texture_ = store.placeholder();
    }
}

void Emitter::onEnter() {
    Node::onEnter();
    // This timer is the only caller of tick, so nothing is emitted or aged before the node enters.
    schedule([this](float dt) { tick(dt); }, 0, "emitter");
}

// Also called by tick when the duration runs out. Only the emission half of tick looks at active_,
// so live particles keep moving and ageing.
void Emitter::stopSystem() {
    active_ = false;
    emitCarry_ = 0;
}

void Emitter::resetSystem() {
    active_ = true;
    // Without this a finite duration that had already run out would stop the emitter again on the
    // next tick.
    elapsed_ = 0;
    emitCarry_ = 0;
    particles_.clear();
}

// Adds one particle, or none when its varied life comes out at zero or less. The values per second
// below divide by p.life, so that early return must stay ahead of them. The order of the random
// draws decides which number goes to which property; reordering them changes the effect a given
// random sequence produces.
void Emitter::emitOne() {
    Random& rnd = engine().random;
    Particle p{};
    p.life = std::max(0.0f, cfg_.life + cfg_.lifeVar * rnd.signedUnit());
    if (p.life <= 0) return;
    p.pos = {cfg_.posVar.x * rnd.signedUnit(), cfg_.posVar.y * rnd.signedUnit()};
    // The emitter's position at birth, in its parent's space. It stays fixed for the particle's
    // life, and draw uses it to leave the particle behind when the emitter moves.
    p.origin = pos_;
    const float angle = (cfg_.angle + cfg_.angleVar * rnd.signedUnit()) * kRadians;
    const float speed = cfg_.speed + cfg_.speedVar * rnd.signedUnit();
    p.dir = Vec2{std::cos(angle), std::sin(angle)} * speed;
    p.radialAccel = cfg_.radialAccel + cfg_.radialAccelVar * rnd.signedUnit();
    p.tangentialAccel = cfg_.tangentialAccel + cfg_.tangentialAccelVar * rnd.signedUnit();
    if (cfg_.radiusMode) {
        p.angle = angle;
        p.turnPerSecond = (cfg_.rotatePerSecond + cfg_.rotatePerSecondVar * rnd.signedUnit()) * kRadians;
        p.radius = cfg_.maxRadius + cfg_.maxRadiusVar * rnd.signedUnit();
        // Spreads the way from start to end radius over the whole life: from 100 to 20 in 2
        // seconds is -40 per second.
        p.radiusDelta = (cfg_.minRadius + cfg_.minRadiusVar * rnd.signedUnit() - p.radius) / p.life;
    }

    const float largest = largestParticle();
    p.size = std::clamp(cfg_.startSize + cfg_.startSizeVar * rnd.signedUnit(), 0.0f, largest);
    // "Same as start" copies the size already varied and clamped, so the particle keeps a constant
    // size and no random number is drawn for its end.
    const float endSize = cfg_.endSize == kEndSizeSameAsStart
                              ? p.size
                              : std::clamp(cfg_.endSize + cfg_.endSizeVar * rnd.signedUnit(), 0.0f, largest);
    p.sizeDelta = (endSize - p.size) / p.life;
    p.spin = cfg_.startSpin + cfg_.startSpinVar * rnd.signedUnit();
    p.spinDelta = (cfg_.endSpin + cfg_.endSpinVar * rnd.signedUnit() - p.spin) / p.life;

    p.color = varied(cfg_.startColor, cfg_.startColorVar, rnd);
    const Color4F end = varied(cfg_.endColor, cfg_.endColorVar, rnd);
    p.colorDelta = {(end.r - p.color.r) / p.life, (end.g - p.color.g) / p.life, (end.b - p.color.b) / p.life,
                    (end.a - p.color.a) / p.life};
    particles_.push_back(p);
}

// Emission comes before the movement loop, so a newborn is already advanced by the full dt in the
// tick that creates it.
void Emitter::tick(float dt) {
    if (active_) {
        // Without a set rate, emission is paced to keep the system about full: 100 particles with
        // a life of 2 seconds give 50 per second. It is worked out afresh each tick, so setLife
        // and setEmissionRate act at once.
        const float rate = cfg_.emissionRate > 0 ? cfg_.emissionRate
                           : cfg_.life > 0       ? float(cfg_.maxParticles) / cfg_.life
                                                 : 0;
        if (rate > 0) {
            const float interval = 1.0f / rate;
            emitCarry_ += dt;
            // Time left over is carried to the next tick, so the rate holds at uneven frame times:
            // with an interval of 0.02, a dt of 0.05 emits two and carries 0.01. The interval is
            // subtracted even when emitOne adds nothing, which lets the loop end.
            while (particles_.size() < std::size_t(std::max(cfg_.maxParticles, 0)) && emitCarry_ > interval) {
                emitOne();
                emitCarry_ -= interval;
            }
            // A full system does not save up particles for a burst later.
            emitCarry_ = std::min(emitCarry_, interval);
        }
        elapsed_ += dt;
        // A negative duration never stops. The check follows emission, so even a very short
        // duration gets one tick of particles.
        if (cfg_.duration >= 0 && elapsed_ >= cfg_.duration) stopSystem();
    }

    for (std::size_t i = 0; i < particles_.size();) {
        Particle& p = particles_[i];
        p.life -= dt;
        if (p.life <= 0) {
            // Fills the gap with the last particle instead of shifting the rest. The index stays
            // put so the moved particle is handled next; the price is that drawing order may
            // change.
            p = particles_.back();
            particles_.pop_back();
            continue;
        }
        if (cfg_.radiusMode) {
            p.angle += p.turnPerSecond * dt;
            p.radius += p.radiusDelta * dt;
            // The position is rebuilt from angle and radius, which overwrites the random offset
            // set at birth. The minus signs put the particle opposite its angle: angle 0 with
            // radius 50 lies at (-50, 0).
            p.pos = Vec2{-std::cos(p.angle), -std::sin(p.angle)} * p.radius;
        } else {
            const float len = p.pos.length();
            // A particle exactly at its origin has no outward direction; the zero vector avoids a
            // division by zero and leaves only gravity acting on it.
            const Vec2 radial = len > 0 ? p.pos * (1.0f / len) : Vec2{};
            const Vec2 tangential{-radial.y, radial.x};
            // Gravity is read from the config here, so setGravity bends live particles too,
            // whereas the radial and tangential values were fixed at birth.
            const Vec2 accel = radial * p.radialAccel + tangential * p.tangentialAccel + cfg_.gravity;
            p.dir = p.dir + accel * dt;
            p.pos = p.pos + p.dir * dt;
        }
        // No upper clamp is needed, since both the start and end sizes were limited at birth.
        p.size = std::max(0.0f, p.size + p.sizeDelta * dt);
        p.spin += p.spinDelta * dt;
        p.color = {clamp01(p.color.r + p.colorDelta.r * dt), clamp01(p.color.g + p.colorDelta.g * dt),
                   clamp01(p.color.b + p.colorDelta.b * dt), clamp01(p.color.a + p.colorDelta.a * dt)};
        ++i;
    }
}

void Emitter::draw(Renderer& r, const Affine& world, int opacity) {
    // Origins are in the parent's space but `world` already includes the emitter's scale, so
    // shifts are divided by it. Born at x 10 with the emitter now at 30 and scale 2, the shift is
    // -10 locally, or 20 points left in the parent. A scale of zero gives 0 rather than a division
    // by zero.
    const float invSx = scaleX_ != 0 ? 1 / scaleX_ : 0, invSy = scaleY_ != 0 ? 1 / scaleY_ : 0;
    for (const Particle& p : particles_) {
        if (p.size <= 0) continue;
        // Where the particle is now seen from the emitter's current position.
        const Vec2 at{p.pos.x + (p.origin.x - pos_.x) * invSx, p.pos.y + (p.origin.y - pos_.y) * invSy};
        const double rad = double(p.spin) * std::numbers::pi / 180.0;
        const float cs = float(std::cos(rad)), sn = float(std::sin(rad));
        // Centred on the particle, turned clockwise by its spin.
        const Affine local = Affine{cs, -sn, sn, cs, at.x, at.y} * Affine::translate(-p.size / 2, -p.size / 2);
        // Adding 0.5 rounds to the nearest step instead of cutting down: 0.5 becomes 128. Channels
        // were clamped to 0..1, so the result fits a byte.
        const Color3 tint{uint8_t(p.color.r * 255 + 0.5f), uint8_t(p.color.g * 255 + 0.5f),
                          uint8_t(p.color.b * 255 + 0.5f)};
        const int alpha = int(p.color.a * float(opacity) + 0.5f);
        if (texture_) {
            r.drawTexture(*texture_, Rect{0, 0, float(texture_->width()), float(texture_->height())}, false,
                          Size{p.size, p.size}, world * local, tint, alpha, false, false, cfg_.additive);
        } else {
            r.drawRect(Size{p.size, p.size}, world * local, tint, alpha);
        }
    }
}

}  // namespace engine
