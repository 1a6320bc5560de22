// Writes the game's own layout tables as one JSON file for the picture generator and the tests:
// the design size, the ten levels (icon, photo place) and the places that pictures are drawn to.
// The format is described in tools/assetgen/README.md ("The layout export").
//
//   pebble_layout OUT.json
//
// Every place is in world points (origin bottom-left, y up) unless its name says otherwise.
#include <array>
#include <cstddef>
#include <cstdio>
#include <initializer_list>
#include <string>

#include "app/Design.h"
#include "app/Levels.h"
#include "levels/care/BabySpaLayout.h"
#include "levels/dressup/BirthdayLayout.h"
#include "levels/dressup/OfficeLayout.h"
#include "levels/dressup/SchoolLayout.h"
#include "levels/dressup/SnowmanLayout.h"
#include "levels/dressup/WeddingLayout.h"
#include "levels/household/CheckupLayout.h"
#include "levels/household/GirlEatingLayout.h"

namespace {

std::string num(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9g", v);
    return buf;
}

std::string pair(double a, double b) { return "[" + num(a) + ", " + num(b) + "]"; }

// A box as [x, y, w, h] (its bottom-left corner and size).
std::string box(const engine::Rect& r) {
    return "[" + num(r.x) + ", " + num(r.y) + ", " + num(r.w) + ", " + num(r.h) + "]";
}

std::string point(Frac f) { return pair(f.x * kDesignSize.w, f.y * kDesignSize.h); }

std::string quoted(const char* s) {
    std::string out = "\"";
    for (; *s; ++s) {
        if (*s == '"' || *s == '\\') out += '\\';
        out += *s;
    }
    return out + "\"";
}

// A centred box: {"at": [x, y], "size": [w, h]}.
std::string area(const baby_spa::HitArea& a) {
    return "{\"at\": " + point(a.pos) + ", \"size\": " + pair(a.size.w, a.size.h) + "}";
}

std::string levels() {
    std::string out = "[\n";
    for (const LevelRow& row : kLevelRows) {
        const PhotoPlace& p = row.photo;
        out += "    {\"number\": " + std::to_string(row.number) + ", \"firstScene\": " + quoted(row.firstScene) +
               ", \"icon\": " + point(row.icon) + ",\n     \"photo\": {\"at\": " + point(p.at) +
               ", \"z\": " + std::to_string(p.z) + ", \"scale\": " + pair(p.scaleX, p.scaleY) +
               ", \"rotation\": " + num(p.rotation) + "}}";
        out += row.number == kLevelCount ? "\n" : ",\n";
    }
    return out + "  ]";
}

std::string babySpa() {
    using namespace baby_spa;
    return "{\n"
           "    \"baby\": " + point(kBabyPos) + ",\n"
           "    \"face\": " + point(kFacePos) + ",\n"
           "    \"faceArea\": " + box(kFaceArea) + ",\n"
           "    \"eyesClosedInBaby\": " + pair(kEyesClosedPos.x, kEyesClosedPos.y) + ",\n"
           "    \"headArea\": " + area(kHeadArea) + ",\n"
           "    \"bodyArea\": " + area(kBodyArea) + ",\n"
           "    \"shower\": {\"anchor\": " + pair(kShowerAnchor.x, kShowerAnchor.y) +
           ", \"sprayArea\": " + point(kSprayAreaPos) + ", \"sprayAreaScale\": " + num(kSprayAreaScale) +
           ", \"spray\": " + point(kSprayPos) + ", \"sprayRotation\": " + num(kSprayRotation) + "}\n"
           "  }";
}

// A dress-up level's pictures by path (a numbered item's pattern with "%d"): the body, the faces and
// eyes it holds (`in` the body, points from its bottom-left corner) and every worn item's place.
struct Part {
    dressup::Placed placed;
    const char* in = nullptr;  // the parent picture, or null for a picture placed in the scene
};

template <std::size_t N>
std::string dressUp(std::initializer_list<Part> parts, const std::array<dressup::Category, N>& items,
                    const engine::Rect& face, const std::string& more = "") {
    std::string out = "{\"faceArea\": " + box(face) + ",\n  \"pictures\": {";
    const char* sep = "\n";
    auto add = [&](const char* picture, engine::Vec2 pos, const char* in) {
        out += sep + std::string("    ") + quoted(picture) + ": {\"at\": " + pair(pos.x, pos.y);
        if (in) out += ", \"in\": " + quoted(in);
        out += "}";
        sep = ",\n";
    };
    for (const Part& p : parts) add(p.placed.picture, p.placed.pos, p.in);
    for (const dressup::Category& c : items)
        if (c.pattern) add(c.pattern, c.pos, nullptr);
    return out + "\n  }" + more + "}";
}

std::string birthdayPlaces() {
    using namespace birthday;
    return dressUp({{kBody}, {kDress}, {kNormalFace, kBody.picture}, {kHappyFace, kBody.picture},
                    {kSadFace, kBody.picture}, {kEyes, kBody.picture}},
                   kCategories, kFaceArea);
}

std::string snowmanPlaces() {
    using namespace snowman;
    return dressUp({{kBody}, {kHappyFace}, {kSadFace}}, kCategories, kFaceArea);
}

std::string schoolPlaces() {
    using namespace school;
    return dressUp({{kBody}, {kNormalFace, kBody.picture}, {kHappyFace, kBody.picture}, {kEyes, kBody.picture}},
                   kCategories, kFaceArea);
}

std::string officePlaces() {
    using namespace office;
    return dressUp({{kBody}, {kFace, kBody.picture}, {kEyes, kBody.picture}}, kCategories, kFaceArea);
}

std::string weddingPlaces() {
    using namespace wedding;
    // With the gown's places: where it is worn and where the bouquet is held.
    return dressUp({{kBody}, {kEyes, kBody.picture}}, kCategories, kFaceArea,
                   ",\n  \"dress\": " + pair(kDressPos.x, kDressPos.y) +
                       ",\n  \"bouquet\": " + pair(kBouquetPos.x, kBouquetPos.y));
}

std::string checkupPlaces() {
    using namespace checkup;
    return "{\n"
           "    \"mother\": " + point(kMotherPos) + ",\n"
           "    \"faceArea\": " + box(kFaceArea) + ",\n"
           "    \"heart\": " + point(kHeartChest) + ",\n"
           "    \"wireShown\": " + point(kWireShown) + "\n"
           "  }";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT.json\n", argv[0]);
        return 2;
    }
    const std::string text = "{\n"
                             "  \"design\": " + pair(kDesignSize.w, kDesignSize.h) + ",\n"
                             "  \"levelCount\": " + std::to_string(kLevelCount) + ",\n"
                             "  \"levels\": " + levels() + ",\n"
                             "  \"BabySpaScene\": " + babySpa() + ",\n"
                             // Level 2 holds level 3's baby at the same place.
                             "  \"BabyCareScene\": {\"faceArea\": " + box(birthday::kFaceArea) + "},\n"
                             "  \"GirlEatingScene\": {\"faceArea\": " + box(girl_eating::kFaceArea) + "},\n"
                             "  \"BabyBirthdayScene\": " + birthdayPlaces() + ",\n"
                             "  \"SnowmanScene\": " + snowmanPlaces() + ",\n"
                             "  \"ReadyForSchool\": " + schoolPlaces() + ",\n"
                             "  \"ReadyForOfficeScene\": " + officePlaces() + ",\n"
                             "  \"WeddingScene\": " + weddingPlaces() + ",\n"
                             "  \"MommyCheckupScene\": " + checkupPlaces() + "\n"
                             "}\n";
    // Written beside the target and renamed over it, so a build never reads half a file.
    const std::string tmp = std::string(argv[1]) + ".tmp";
    std::FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "pebble_layout: cannot write %s\n", tmp.c_str());
        return 1;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    if (std::fclose(f) != 0 || !written || std::rename(tmp.c_str(), argv[1]) != 0) {
        std::fprintf(stderr, "pebble_layout: cannot write %s\n", argv[1]);
        std::remove(tmp.c_str());
        return 1;
    }
    return 0;
}
