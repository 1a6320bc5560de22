#pragma once
// The game's application object: the launch, background and foreground hooks the platform calls.
#include "engine/platform/Application.h"

class PebbleApp : public engine::Application {
public:
    using engine::Application::Application;
    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
};
