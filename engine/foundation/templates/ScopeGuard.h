// Runs a cleanup when the scope it lives in is left, unless dismissed first: the unwinding of
// a start-up that fails half-way, written once beside the step it undoes. Guards of one scope
// run in the reverse order of their declaration. Not copyable or movable; any thread.
#pragma once

#include <utility>

namespace Talvek {

template <class Cleanup>
class ScopeGuard {
public:
    explicit ScopeGuard(Cleanup cleanup) : cleanup_(std::move(cleanup)) {}
    ~ScopeGuard() {
        if (armed_) {
            cleanup_();
        }
    }
    ScopeGuard(const ScopeGuard&) = delete;
    ScopeGuard& operator=(const ScopeGuard&) = delete;

    // The step succeeded for good: the cleanup will not run.
    void Dismiss() { armed_ = false; }

private:
    Cleanup cleanup_;
    bool armed_ = true;
};

}  // namespace Talvek
