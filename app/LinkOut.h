#pragma once
// A link out of the game, always behind the parental gate: once a grown-up answered, the phone app's
// Java side gets the address (through the screen's own open-link call) and the platform shows the
// game's own page where it can (the desktop's browser, a new tab on the web).
#include "engine/scene/Layer.h"

using OpenAddress = void (*)(const char* address);

// Opens the gate over `screen`; a null address (a privacy button of an unknown account) does nothing.
void openBehindGate(engine::Layer* screen, const char* address, const char* page, OpenAddress javaOpen);
