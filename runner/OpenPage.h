#pragma once
// The game's own pages shown in the system's browser (xdg-open), for the links of a game played in a
// window. The program is started with the page as its one argument, never through a shell.
#include <string>

namespace runner {

// "about.html#credits" in `dir` as a file: URL, the path percent-encoded, the fragment kept.
std::string pageUrl(const std::string& dir, const std::string& page);
// Starts `program` (looked up in PATH) with the single argument `target` and does not wait for it
// (a thread reaps it). False with the reason when it cannot be started.
bool startProgram(const std::string& program, const std::string& target, std::string& why);
// Shows the page with xdg-open; a log line says why when it cannot.
void openPageInBrowser(const std::string& page);

}  // namespace runner
