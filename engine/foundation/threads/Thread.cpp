#include "engine/foundation/threads/Thread.h"

#include <system_error>

#include "engine/foundation/core/Log.h"

namespace Talvek {

Thread::~Thread() { Join(); }

void Thread::Run() {
    Join();
    returnValue_.store(NO_RETURN_VALUE, std::memory_order_release);
    running_.store(true, std::memory_order_release);
    try {
        native_ = std::thread(&Thread::start_, this);
    } catch (const std::system_error& error) {
        running_.store(false, std::memory_order_release);
        Log::Error("Thread: the thread could not be created (%s)", error.what());
    }
}

int Thread::Join() {
    if (native_.joinable()) {
        native_.join();
    }
    return ReturnVal();
}

void Thread::Terminate() { Join(); }

void Thread::start_(Thread* thread) {
    const int result = thread->entryPoint_.Empty() ? 0 : thread->entryPoint_(thread->param_);
    thread->returnValue_.store(result, std::memory_order_release);
    thread->running_.store(false, std::memory_order_release);
}

}  // namespace Talvek
