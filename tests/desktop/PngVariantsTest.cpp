// Every kind of PNG a painter's tools or an optimiser write draws as an image viewer shows it: the
// picture loader against the known pixels, and against SDL_image, over a table of PNG variants written
// here with libpng.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/render/Texture.h"

namespace {

constexpr int kW = 13, kH = 7;  // odd sizes, so every pass of an interlaced picture has its own shape

struct Rgba {
    uint8_t r, g, b, a;
};

// The source picture: a palette of eight colours, one of them the transparent key, two half-transparent.
constexpr Rgba kColours[8] = {{250, 30, 30, 255}, {30, 200, 60, 255}, {40, 60, 220, 255}, {255, 0, 255, 0},
                              {240, 240, 20, 128}, {10, 10, 10, 255}, {200, 200, 200, 60}, {90, 140, 30, 255}};
int colourAt(int x, int y) { return (x * 3 + y * 5 + x * y) % 8; }

// What a viewer shows for a source pixel under each colour model.
enum class Model { Grey, GreyAlpha, GreyKey, Palette, PaletteAlpha, Rgb, RgbKey, Rgba };

uint8_t greyOf(const Rgba& c) { return uint8_t((c.r * 3 + c.g * 5 + c.b * 2) / 10); }

struct Variant {
    const char* name;
    Model model;
    int depth;       // bits per sample
    bool interlaced;
    // SDL_image 2.6 gives grey pictures with a colour key a wrong palette: there it is no reference.
    bool sdlImageAgrees = true;
};

constexpr Variant kVariants[] = {
    {"grey 8", Model::Grey, 8, false},
    {"grey 16", Model::Grey, 16, false},
    {"grey 4", Model::Grey, 4, false},
    {"grey 8 with a tRNS key", Model::GreyKey, 8, false, false},
    {"grey 16 with a tRNS key", Model::GreyKey, 16, false, false},
    {"grey + alpha 8", Model::GreyAlpha, 8, false},
    {"grey + alpha 16", Model::GreyAlpha, 16, false},
    {"palette 8", Model::Palette, 8, false},
    {"palette 4", Model::Palette, 4, false},
    {"palette 8 with tRNS alphas", Model::PaletteAlpha, 8, false},
    {"palette 4 with tRNS alphas, interlaced", Model::PaletteAlpha, 4, true},
    {"RGB 8", Model::Rgb, 8, false},
    {"RGB 8 with a tRNS key", Model::RgbKey, 8, false},
    {"RGB 8 with a tRNS key, interlaced", Model::RgbKey, 8, true},
    {"RGB 16", Model::Rgb, 16, false},
    {"RGB 16 with a tRNS key", Model::RgbKey, 16, false},
    {"RGBA 8", Model::Rgba, 8, false},
    {"RGBA 8 interlaced", Model::Rgba, 8, true},
    {"RGBA 16", Model::Rgba, 16, false},
};

// The key colour of the keyed models: the source's transparent colour.
constexpr int kKey = 3;

Rgba expected(Model m, const Rgba& c, bool isKey) {
    const uint8_t g = greyOf(c);
    switch (m) {
    case Model::Grey: return {g, g, g, 255};
    case Model::GreyAlpha: return {g, g, g, c.a};
    case Model::GreyKey: return {g, g, g, uint8_t(isKey ? 0 : 255)};
    case Model::Palette: return {c.r, c.g, c.b, 255};
    case Model::PaletteAlpha: return c;
    case Model::Rgb: return {c.r, c.g, c.b, 255};
    case Model::RgbKey: return {c.r, c.g, c.b, uint8_t(isKey ? 0 : 255)};
    case Model::Rgba: return c;
    }
    return c;
}

// A sample of `depth` bits for an 8-bit value that reads back as the same 8-bit value.
unsigned sample(uint8_t v, int depth) { return depth == 16 ? v * 257u : depth == 4 ? v >> 4 : v; }

// Grey values at 4 bits keep only their top nibble: the viewer sees n * 17.
uint8_t seenGrey(uint8_t g, int depth) { return depth == 4 ? uint8_t((g >> 4) * 17) : g; }

bool writeVariant(const std::string& path, const Variant& v) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    int type = PNG_COLOR_TYPE_GRAY, channels = 1;
    switch (v.model) {
    case Model::Grey: case Model::GreyKey: break;
    case Model::GreyAlpha: type = PNG_COLOR_TYPE_GRAY_ALPHA; channels = 2; break;
    case Model::Palette: case Model::PaletteAlpha: type = PNG_COLOR_TYPE_PALETTE; break;
    case Model::Rgb: case Model::RgbKey: type = PNG_COLOR_TYPE_RGB; channels = 3; break;
    case Model::Rgba: type = PNG_COLOR_TYPE_RGB_ALPHA; channels = 4; break;
    }
    png_set_IHDR(png, info, kW, kH, v.depth, type, v.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (type == PNG_COLOR_TYPE_PALETTE) {
        png_color plte[8];
        png_byte alpha[8];
        for (int i = 0; i < 8; ++i) {
            plte[i] = {kColours[i].r, kColours[i].g, kColours[i].b};
            alpha[i] = kColours[i].a;
        }
        png_set_PLTE(png, info, plte, 8);
        if (v.model == Model::PaletteAlpha) png_set_tRNS(png, info, alpha, 8, nullptr);
    }
    const Rgba& key = kColours[kKey];
    png_color_16 keyColour{};
    if (v.model == Model::GreyKey) {
        keyColour.gray = png_uint_16(sample(greyOf(key), v.depth));
        png_set_tRNS(png, info, nullptr, 0, &keyColour);
    } else if (v.model == Model::RgbKey) {
        keyColour.red = png_uint_16(sample(key.r, v.depth));
        keyColour.green = png_uint_16(sample(key.g, v.depth));
        keyColour.blue = png_uint_16(sample(key.b, v.depth));
        png_set_tRNS(png, info, nullptr, 0, &keyColour);
    }
    png_write_info(png, info);
    if (v.depth < 8) png_set_packing(png);  // rows below hold one sample a byte
    if (v.depth == 16) png_set_swap(png);   // and 16-bit samples in the machine's order
    const int bytesPerSample = v.depth == 16 ? 2 : 1;
    std::vector<std::vector<uint8_t>> rows(kH, std::vector<uint8_t>(std::size_t(kW * channels * bytesPerSample)));
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            const int i = colourAt(x, y);
            const Rgba& c = kColours[i];
            unsigned s[4] = {0, 0, 0, 0};
            switch (v.model) {
            case Model::Grey: case Model::GreyKey: s[0] = sample(greyOf(c), v.depth); break;
            case Model::GreyAlpha: s[0] = sample(greyOf(c), v.depth); s[1] = sample(c.a, v.depth); break;
            case Model::Palette: case Model::PaletteAlpha: s[0] = unsigned(i); break;
            case Model::Rgb: case Model::RgbKey:
                s[0] = sample(c.r, v.depth); s[1] = sample(c.g, v.depth); s[2] = sample(c.b, v.depth); break;
            case Model::Rgba:
                s[0] = sample(c.r, v.depth); s[1] = sample(c.g, v.depth); s[2] = sample(c.b, v.depth);
                s[3] = sample(c.a, v.depth); break;
            }
            for (int ch = 0; ch < channels; ++ch) {
                uint8_t* at = rows[y].data() + (x * channels + ch) * bytesPerSample;
                if (bytesPerSample == 2) {
                    at[0] = uint8_t(s[ch] & 0xFF);
                    at[1] = uint8_t(s[ch] >> 8);
                } else {
                    at[0] = uint8_t(s[ch]);
                }
            }
        }
    }
    std::vector<png_bytep> pointers;
    for (auto& r : rows) pointers.push_back(r.data());
    png_set_interlace_handling(png);
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(f) == 0;
}

// Differences from the expected picture; a fully transparent pixel's colour does not show, so only its
// alpha counts.
std::string differences(const engine::Image& img, const Variant& v) {
    if (img.width != kW || img.height != kH) return "size " + std::to_string(img.width) + "x" + std::to_string(img.height);
    std::string out;
    int shown = 0;
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            const int i = colourAt(x, y);
            Rgba want = expected(v.model, kColours[i], i == kKey);
            if (v.model == Model::Grey || v.model == Model::GreyKey || v.model == Model::GreyAlpha)
                want.r = want.g = want.b = seenGrey(want.r, v.depth);
            if (v.model == Model::GreyAlpha && v.depth == 4) want.a = uint8_t((want.a >> 4) * 17);
            const uint8_t* got = &img.rgba[std::size_t((y * kW + x) * 4)];
            const bool same = want.a == 0 ? got[3] == 0
                                          : got[0] == want.r && got[1] == want.g && got[2] == want.b && got[3] == want.a;
            if (!same && shown++ < 3) {
                out += " (" + std::to_string(x) + "," + std::to_string(y) + ") got " + std::to_string(got[0]) + "," +
                       std::to_string(got[1]) + "," + std::to_string(got[2]) + "," + std::to_string(got[3]) +
                       " want " + std::to_string(want.r) + "," + std::to_string(want.g) + "," +
                       std::to_string(want.b) + "," + std::to_string(want.a) + ";";
            }
        }
    }
    return out;
}

TEST(PngVariants, EveryVariantDrawsAsAViewerShowsIt) {
    const auto dir = std::filesystem::temp_directory_path() / ("pebble-png-variants-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    int n = 0;
    for (const auto& v : kVariants) {
        const std::string path = (dir / ("v" + std::to_string(n++) + ".png")).string();
        ASSERT_TRUE(writeVariant(path, v)) << v.name;
        const auto ours = engine::loadImageFile(path);
        const auto sdl = engine::loadImageFileWithSdlImage(path);
        ASSERT_TRUE(ours) << v.name;
        ASSERT_TRUE(sdl) << v.name;
        EXPECT_EQ(differences(*ours, v), "") << v.name << ": the picture loader";
        if (v.sdlImageAgrees) {
            EXPECT_EQ(differences(*sdl, v), "") << v.name << ": SDL_image";
        }
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
