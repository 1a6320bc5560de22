#pragma once
// What the browser front end asks of the page around it (index.html): the browser storage mounted at
// the data folder, the canvas, the clock, and marks a test or a measurement reads.
#include <string>

namespace web {

// The folder the page mounted on the browser's storage before the program started.
constexpr const char* kDataDir = "/data/";

// Empty when the page could mount and read the browser's storage; otherwise why it could not.
std::string storageError();
// Writes the files of the data folder that changed to the browser's storage (at once, or after a
// write still under way).
void saveStorage();
// Opens one of the game's own pages (privacy.html, about.html#credits, beside index.html) in a new tab.
void openPage(const std::string& page);
// Milliseconds since the page started loading.
double pageMilliseconds();
// The canvas's size on the page in CSS pixels.
void canvasCssSize(double& width, double& height);
// Tells the page the first frame is on the canvas.
void markFirstFrame();
// Tells the page the game ended (a page cannot close itself; it offers to start again).
void markEnded();
// Tells the page a grown-up has agreed to the consent (it asks the browser to keep the storage).
void markConsent();
// Whether the levels' pictures are in the asset folder (the page fetches them after the first frame).
bool levelsReady();
// Tells the page a touch was held back because the levels' pictures are still on their way.
void waitForLevels();
// Tells the page a replay script run ended with this exit status after `ms` milliseconds.
void markScriptEnded(int status, double ms);

}  // namespace web
