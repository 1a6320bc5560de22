// pebbletown: the desktop runner (command line and script checking; the game loop follows).
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "runner/Options.h"
#include "runner/Script.h"

int main(int argc, char** argv) {
    auto parsed = runner::parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.options) {
        std::fprintf(stderr, "pebbletown: %s\n", parsed.error.c_str());
        return 2;
    }
    if (parsed.options->help) {
        std::fputs(runner::usageText(), stdout);
        return 0;
    }
    if (parsed.options->version) {
        std::puts("pebbletown 1.0");
        return 0;
    }
    if (!parsed.options->scriptPath.empty()) {
        std::stringstream text;
        if (parsed.options->scriptPath == "-") text << std::cin.rdbuf();
        else text << std::ifstream(parsed.options->scriptPath).rdbuf();
        auto script = runner::parseScript(text.str());
        if (!script.script) {
            std::fprintf(stderr, "pebbletown: %s: %s\n", parsed.options->scriptPath.c_str(), script.error.c_str());
            return 2;
        }
    }
    return 0;
}
