/*
 * Turns the command line into an Options value or one error message. parseOptions walks the
 * arguments once, splits off an inline "=value", handles the flags first and then the options that
 * need a value, and hands numbers, sizes and settings to small converters that report failure by
 * returning false. The first bad argument ends the parse with only the error set; the options are
 * filled in at the very end, after the checks that involve more than one option. Nothing is opened
 * or run here: paths and modes are only recorded for the caller.
 */
#include "harness/Options.h"

#include <cerrno>
#include <cstdlib>

#include "engine/platform/Host.h"
#include "engine/storage/Settings.h"
#include "harness/Script.h"

namespace harness {
namespace {

// Reads a decimal number that must fill the whole string. strtoull accepts "-1" and wraps it to a
// huge value, which is why a leading sign is refused before the call. `out` is written only on
// success, so a caller's default survives a failure.
bool toUnsigned(const std::string& s, uint64_t& out) {
    if (s.empty() || s[0] == '-' || s[0] == '+') return false;
    // strtoull sets errno on overflow but does not clear it on success, so an old error would
    // otherwise look like one from this call.
    errno = 0;
    char* end = nullptr;
    unsigned long long v = std::strtoull(s.c_str(), &end, 10);
    // Text without digits leaves end at the start, and "12x" leaves it at the x; both are refused
    // here.
    if (errno != 0 || *end != '\0') return false;
    out = v;
    return true;
}

// Splits at the first 'x': "960x1280" gives 960 and 1280. In "1x2x3" the second part is "2x3",
// which toUnsigned refuses, and a missing side is an empty string, refused as well.
bool toFrameSize(const std::string& s, std::pair<int, int>& out) {
    const auto x = s.find('x');
    uint64_t w, h;
    if (x == std::string::npos || !toUnsigned(s.substr(0, x), w) || !toUnsigned(s.substr(x + 1), h)) return false;
    constexpr uint64_t kMost = engine::Host::kMaxSurfaceSide;
    // The range is checked while the sides are still 64 bits wide, so the narrowing to int below
    // cannot lose anything.
    if (w < 1 || h < 1 || w > kMost || h > kMost) return false;
    out = {int(w), int(h)};
    return true;
}

// K=V where V is an integer or true/false.
bool toSetting(const std::string& s, std::pair<std::string, std::string>& out) {
    const auto eq = s.find('=');
    // The first '=' ends the key, so a key cannot contain one, and "=5" is refused for having no
    // key.
    if (eq == std::string::npos || eq == 0) return false;
    std::string key = s.substr(0, eq), value = s.substr(eq + 1);
    if (!engine::Settings::isValidKey(key)) return false;
    // The number is parsed only to validate it; the setting is passed on as the text that was
    // typed.
    if (value != "true" && value != "false") {
        errno = 0;
        char* end = nullptr;
        long v = std::strtol(value.c_str(), &end, 10);
        // An empty value needs its own test, because strtol leaves end at the terminator and
        // returns 0 for it. The limits are those of a 32-bit int, and the lower one is written as
        // a subtraction because 2147483648 does not fit a 32-bit long.
        if (value.empty() || errno != 0 || *end != '\0' || v < -2147483647L - 1 || v > 2147483647L) return false;
    }
    out = {std::move(key), std::move(value)};
    return true;
}

}  // namespace

// Plain text that is not generated from the parser: a new option or a changed default has to be
// edited here as well as in parseOptions and Options.
const char* usageText() {
    return "usage: pebbletown [options]\n"
           "  --assets DIR          asset root (default: the first folder found of <bin>/../share/pebbletown/\n"
           "                        assets and <bin>/assets beside the program, the pack of the build it\n"
           "                        came from, ./assets)\n"
           "  --data-dir DIR        writable directory: settings file and level photos (default:\n"
           "                        $XDG_DATA_HOME/pebbletown if that is an absolute path, otherwise\n"
           "                        ~/.local/share/pebbletown)\n"
           "  --headless            no window; fixed 1/60 s frames as fast as possible\n"
           "  --script FILE|-       replay script (headless or window)\n"
           "  --trace FILE|-        write the trace (JSON lines) to FILE or stdout\n"
           "  --frame-size WxH      surface size in pixels (default 960x1280; window 480x640)\n"
           "  --seed N              seed of the engine's random source (default 1)\n"
           "  --set-setting K=V     store setting K (an integer, or true/false) before start; repeatable\n"
           "  --start-scene CLASS   replace the first scene at once with CLASS (a game scene or DemoScene)\n"
           "  --monkey N            after the script (or alone): N random touch/drag/multi-touch/back/pause/\n"
           "                        lost-context events\n"
           "  --monkey-seed S       seed of the monkey (default 1)\n"
           "  --draw-every-frame    headless: render every frame\n"
           "  --demo                the game plays itself, in real time in the window (at full speed with\n"
           "                        --headless), through every level from the levels' play scripts, on a\n"
           "                        fresh temporary data dir unless --data-dir names one; takes the place of\n"
           "                        --script\n"
           "  --demo-script FILE    the replay script --demo plays (implies --demo); the part before its\n"
           "                        first '# --- restart ---' line, without screenshots\n"
           "  --fullscreen          window: start fullscreen (F11 or Alt+Enter switches)\n"
           "  --stretch             window: stretch the picture over the whole window (default: the whole\n"
           "                        picture at 3:4 with bars around it)\n"
           "  --renderer WHICH      window: auto (default), software or gpu; auto draws in software where\n"
           "                        OpenGL would be a software rasteriser (no GPU device), with the GPU otherwise\n"
           "  --frame-times FILE    window: write each drawn frame's time (events, update, draw and present;\n"
           "                        ms, one a line, followed by the scene's class on the first frame of\n"
           "                        a scene, then start= tick= draw= words: its start on the steady\n"
           "                        clock in s, its tick and its drawing in ms) to FILE at the end\n"
           "  --log-level LEVEL     error, warn, info or debug: what the console shows (default info; the\n"
           "                        trace always has every line)\n"
           "  --check-assets DIR    compare the pack in DIR with every path the game asks for, report\n"
           "                        missing, unreadable, wrongly sized and extra files, and exit (1 when a\n"
           "                        needed file is missing or unreadable)\n"
           "  --list-first-screens FILE  headless: open each level's first scene and the selection, write\n"
           "                        the pictures each asks for as it opens to FILE (the build's list, read\n"
           "                        ahead before a level opens) and exit\n"
           "  --allow-missing-assets  play even when the pack lacks many of the game's files\n"
           "  --help, --version\n"
           "Window: the mouse is a finger; Esc or Backspace is the back key; F11 or Alt+Enter toggles\n"
           "fullscreen; M mutes and unmutes the sound until the game closes.\n"
           "Exit status: 0 script ended or game quit, 2 bad command line or script error, 1 anything else.\n";
}

// A repeated option overwrites its earlier value, except --set-setting, which collects. Exactly
// one half of the result is filled: `options` on success, `error` on failure. --help and --version
// are only recorded, so a mistake elsewhere on the line still makes the parse fail.
OptionsResult parseOptions(const std::vector<std::string>& args) {
    OptionsResult result;
    Options o;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i], value;
        bool inlineValue = false;
        // Only names that begin with "--" are split, and only at the first '=':
        // "--set-setting=K=V" gives the name "--set-setting" and the value "K=V".
        if (name.rfind("--", 0) == 0) {
            const auto eq = name.find('=');
            if (eq != std::string::npos) {
                value = name.substr(eq + 1);
                name = name.substr(0, eq);
                inlineValue = true;
            }
        }
        // Captures by reference, so the message carries the name after the split, without its
        // inline value. It returns the shared result, whose options are still unset at this point.
        auto fail = [&](const std::string& why) {
            result.error = name + ": " + why;
            return result;
        };
        // Flags take no value.
        if (name == "--headless" || name == "--draw-every-frame" || name == "--help" || name == "-h" ||
            name == "--version" || name == "--demo" || name == "--stretch" || name == "--fullscreen" || name == "--allow-missing-assets") {
            if (inlineValue) return fail("takes no value");
            // The final else stands for both --help and -h. A flag added to the condition above
            // needs its own branch here, or it would turn on help.
            if (name == "--headless") o.headless = true;
            else if (name == "--demo") o.demo = true;
            else if (name == "--draw-every-frame") o.drawEveryFrame = true;
            else if (name == "--stretch") o.stretch = true;
            else if (name == "--fullscreen") o.fullscreen = true;
            else if (name == "--allow-missing-assets") o.allowMissingAssets = true;
            else if (name == "--version") o.version = true;
            else o.help = true;
            continue;
        }
        // Each name here needs a branch in the chain below. One without a branch would be
        // accepted, use up its value and have no effect.
        static const char* const kWithValue[] = {"--assets", "--data-dir", "--script", "--trace", "--frame-size",
                                                 "--seed", "--set-setting", "--start-scene", "--monkey",
                                                 "--monkey-seed", "--demo-script", "--check-assets",
                                                 "--log-level", "--renderer", "--frame-times",
                                                 "--list-first-screens"};
        bool known = false;
        for (const char* k : kWithValue) known = known || name == k;
        if (!known) {
            // Quotes the argument as typed, with any inline value, since the name alone may not
            // show the mistake.
            result.error = "unknown option '" + args[i] + "' (see --help)";
            return result;
        }
        if (!inlineValue) {
            // The next argument is taken as the value whatever it looks like, which is what lets
            // "--script -" name stdin. The ++i keeps the loop from reading that value as an
            // option.
            if (i + 1 >= args.size()) return fail("needs a value");
            value = args[++i];
        }
        if (name == "--assets") o.assets = value;
        else if (name == "--data-dir") o.dataDir = value;
        else if (name == "--script") o.scriptPath = value;
        else if (name == "--trace") o.tracePath = value;
        else if (name == "--start-scene") o.startScene = value;
        else if (name == "--check-assets") o.checkAssets = value;
        else if (name == "--log-level") {
            // Checked here so that a misspelt level stops the start instead of reaching the code
            // that uses it.
            if (value != "error" && value != "warn" && value != "info" && value != "debug")
                return fail("expected error, warn, info or debug, got '" + quotedForMessage(value) + "'");
            o.logLevel = value;
        }
        else if (name == "--renderer") {
            if (value != "auto" && value != "software" && value != "gpu")
                return fail("expected auto, software or gpu, got '" + quotedForMessage(value) + "'");
            o.renderer = value;
        }
        else if (name == "--frame-times") o.frameTimesPath = value;
        else if (name == "--list-first-screens") o.listFirstScreens = value;
        else if (name == "--demo-script") {
            o.demoScript = value;
            // Naming a demo script is enough to start the demo, so the clash with --script checked
            // after the loop applies to this option too.
            o.demo = true;
        } else if (name == "--frame-size") {
            std::pair<int, int> size;
            if (!toFrameSize(value, size)) return fail("expected WxH in pixels (1.." + std::to_string(engine::Host::kMaxSurfaceSide) + "), got '" + quotedForMessage(value) + "'");
            o.frameSize = size;
        } else if (name == "--seed") {
            // Converts straight into the field, whose type is uint64_t, so the full 64-bit range
            // is open to seeds.
            if (!toUnsigned(value, o.seed)) return fail("expected a whole number >= 0, got '" + quotedForMessage(value) + "'");
        } else if (name == "--monkey-seed") {
            if (!toUnsigned(value, o.monkeySeed)) return fail("expected a whole number >= 0, got '" + quotedForMessage(value) + "'");
        } else if (name == "--monkey") {
            uint64_t n;
            // The cap of 1000000000 also makes the cast to long lossless where long has 32 bits.
            if (!toUnsigned(value, n) || n > 1000000000ull) return fail("expected a number of events, got '" + quotedForMessage(value) + "'");
            o.monkeyEvents = long(n);
        } else if (name == "--set-setting") {
            std::pair<std::string, std::string> kv;
            if (!toSetting(value, kv))
                return fail("expected KEY=VALUE (a KEY without spaces or '=') with an integer or true/false, got '" + quotedForMessage(value) + "'");
            // Kept in command-line order with repeated keys included; no merging happens here.
            o.settings.push_back(std::move(kv));
        }
        // For these fields an empty string means "not given". Without this check "--assets=" would
        // quietly fall back to the default.
        if ((name == "--assets" || name == "--data-dir" || name == "--script" || name == "--trace" ||
             name == "--start-scene" || name == "--demo-script" || name == "--check-assets" ||
             name == "--frame-times" || name == "--list-first-screens") && value.empty())
            return fail("needs a non-empty value");
    }
    // The list is made from headless frames.
    if (!o.listFirstScreens.empty()) o.headless = true;
    // The demo plays a script of its own: a second one would silently lose.
    if (o.demo && !o.scriptPath.empty()) {
        // Tested after the loop, so the two options clash in either order.
        result.error = "--demo and --script cannot go together (--demo-script FILE names the demo's script)";
        return result;
    }
    // The only place that fills in the options, so their presence tells the caller that the whole
    // line was accepted.
    result.options = std::move(o);
    return result;
}

}  // namespace harness
