#pragma once

namespace engine {

// Without a sound card, the ALSA library SDL opens prints its own "ALSA lib ..." lines on stderr before
// the game's one line saying the sound stays silent. This hands them to the log at debug level instead
// (shown with --log-level debug, always in a trace). Does nothing where ALSA is not installed.
void routeAlsaMessagesToLog();

}  // namespace engine
