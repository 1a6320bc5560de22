#pragma once
// A running engine with one scene on the stage, frames of exactly 1/60 s and the log captured.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/platform/Engine.h"

namespace coretest {

// A node that counts its own destruction, to see when ownership lets go.
class Probe : public engine::Node {
public:
    explicit Probe(int* deaths) : deaths_(deaths) {}
    ~Probe() override { ++*deaths_; }

private:
    int* deaths_;
};

class CoreTest : public ::testing::Test {
protected:
    CoreTest() {
        engine::setLogToStderr(false);
        engine::setLogSink([this](const std::string& line) { logs.push_back(line); });
    }
    ~CoreTest() override {
        engine::setLogSink({});
        engine::setLogToStderr(true);
    }

    engine::Scene* runScene() {
        auto* s = engine::Scene::create(eng);
        eng.stage.runWithScene(s);
        return s;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) eng.stage.tick(1.0 / 60.0);
    }
    bool logged(const std::string& part) const {
        for (const auto& l : logs)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }

    // Declared before eng: nodes still on the stage report into these while the engine shuts down.
    std::vector<std::string> logs;
    std::vector<std::string> journal;
    int deaths = 0;
    engine::Engine eng{{960, 1280}};
};

}  // namespace coretest
