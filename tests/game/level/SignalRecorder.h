// A stand-in receiver of the level signal for the level-object tests: while a SignalRecorder
// lives, worlds made after it give "Test" components a system that notes every level signal
// it receives (the receiving entity's name, in order). Test thread only.
#pragma once

#include <string>
#include <vector>

#include "game/framework/TestSystem.h"

namespace Quillmoor::Testing {

class SignalRecorder {
public:
    SignalRecorder() {
        log().clear();
        Talvek::EntitySystem::RegisterCreateFunction(TestSystem::Id, &create_);
    }
    ~SignalRecorder() { Talvek::EntitySystem::RegisterCreateFunction(TestSystem::Id, &TestSystem::Create); }
    SignalRecorder(const SignalRecorder&) = delete;
    SignalRecorder& operator=(const SignalRecorder&) = delete;

    // The names of the entities signalled so far, oldest first.
    static std::vector<std::string>& log() {
        static std::vector<std::string> signals;
        return signals;
    }
    // How many signals reached the named entity.
    static int count(const std::string& name) {
        int n = 0;
        for (const std::string& s : log()) {
            n += s == name ? 1 : 0;
        }
        return n;
    }

private:
    class Receiver : public TestSystem {
    public:
        void TriggerComponent(unsigned* component) override { log().push_back(ComponentEntity(*component).Name()); }
    };
    static Talvek::EntitySystem* create_() { return new Receiver; }
};

}  // namespace Quillmoor::Testing
