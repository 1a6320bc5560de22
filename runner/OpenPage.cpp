/*
 * Turns a page name into a file URL and hands it to another program in a child process.
 * openPageInBrowser ties the steps together and reports failure only in the log, so callers get no
 * result.
 */
#include "runner/OpenPage.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

#include "engine/core/Log.h"
#include "harness/Paths.h"

extern char** environ;

namespace runner {

std::string pageUrl(const std::string& dir, const std::string& page) {
    // For "about.html#credits" the '#' is at 10, so the path part is "about.html". Only a '#' in
    // the page name starts a fragment; one in dir is encoded as %23.
    const auto hash = page.find('#');
    const std::string path = dir + "/" + page.substr(0, hash);
    std::string url = "file://";
    static constexpr char kHex[] = "0123456789ABCDEF";
    // Bytes are taken as unsigned so that the shift below stays within kHex: 0xC3 gives 12 and 3,
    // written %C3.
    for (const unsigned char c : path) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           std::strchr("/-._~", c) != nullptr;
        if (plain) {
            url += char(c);
        } else {
            url += '%';
            url += kHex[c >> 4];
            url += kHex[c & 15];
        }
    }
    if (hash != std::string::npos) url += page.substr(hash);
    return url;
}

bool startProgram(const std::string& program, const std::string& target, std::string& why) {
    std::string name = program, arg = target;
    std::vector<char*> argv{name.data(), arg.data(), nullptr};
    pid_t pid = 0;
    // posix_spawnp returns the error number itself, so strerror gets that and not errno.
    if (const int err = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ); err != 0) {
        why = program + ": " + std::strerror(err);
        return false;
    }
    // Waiting keeps the ended child from staying a zombie, and the detached thread lets the game
    // go on meanwhile. The exit status is dropped: true means only that the program started.
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

void openPageInBrowser(const std::string& page) {
    const std::string dir = harness::pagesDir();
    if (dir.empty()) {
        engine::log("links: the game's pages are not installed beside the program; %s is not shown", page.c_str());
        return;
    }
    std::string why;
    if (!startProgram("xdg-open", pageUrl(dir, page), why))
        engine::log("links: cannot open %s in the browser (%s)", page.c_str(), why.c_str());
}

}  // namespace runner
