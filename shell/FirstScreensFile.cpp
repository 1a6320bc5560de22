/*
 * Reads the list and then parses it, both steps reporting through one error string, and replaces
 * eng.firstScreens only when both succeed, so a failure leaves its earlier value.
 */
#include "shell/FirstScreensFile.h"

#include <optional>

#include "engine/core/Log.h"
#include "engine/platform/Engine.h"
#include "engine/render/FirstScreens.h"
#include "engine/storage/Files.h"

namespace shell {

bool readFirstScreens(engine::Engine& eng, const std::string& file) {
    if (file.empty() || !engine::Files::existsAsAnything(file)) return false;
    std::string error;
    const auto text = engine::Files::readFile(file, std::size_t(1) << 20, &error);
    std::optional<engine::FirstScreens> list;
    if (text) list = engine::FirstScreens::parse(*text, error);
    // Covers both failures, since an unread file leaves list unset too.
    if (!list) {
        engine::log("the list of the levels' first pictures (%s) cannot be read: %s; nothing is read ahead",
                    file.c_str(), error.c_str());
        return false;
    }
    eng.firstScreens = std::move(*list);
    return true;
}

}  // namespace shell
