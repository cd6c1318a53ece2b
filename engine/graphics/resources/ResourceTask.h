// The load task of the caches whose resources read a file on a worker (InitFile) and make
// their GPU objects in the finish stage: shader programs, materials and models. The cache
// makes the object (NewResource) with its dependencies; GpuStep is the resource's GPU step.
// A task belongs to one load at a time, from Bind until its finish stage returns it.
#pragma once

#include <cstdint>
#include <string>

#include "engine/foundation/data/DataLocation.h"
#include "engine/foundation/templates/DelegateEx.h"
#include "engine/graphics/resources/ResourceCache.h"

namespace Talvek {

template <class T, class Cache, class Derived, bool (T::*GpuStep)()>
class ResourceTask {
public:
    void Bind(ResourceCache<T, Derived>* cache, const std::string& path, uint32_t slot) {
        cache_ = static_cast<Cache*>(cache);
        path_ = path;
        slot_ = slot;
    }
    DelegateEx<void*, void> WorkStage() { return DelegateEx<void*, void>::FromMethod<ResourceTask, &ResourceTask::load_>(this); }
    DelegateEx<void*, void> FinishStage() {
        return DelegateEx<void*, void>::FromMethod<ResourceTask, &ResourceTask::finalize_>(this);
    }

    Cache* cache_ = nullptr;
    std::string path_;
    uint32_t slot_ = 0;
    T* result_ = nullptr;
    Derived* next_ = nullptr;
    Derived* prev_ = nullptr;

private:
    // Worker: the whole file read and fixed up; a file it refuses leaves no result.
    void load_(void*) {
        result_ = cache_->NewResource();
        if (!result_->InitFile(DataLocation(path_))) {
            delete result_;
            result_ = nullptr;
        }
    }
    // Main thread at the seam: the GPU step, then the object is published; a failed step
    // deletes it and the slot keeps what it showed.
    void finalize_(void*) {
        if (result_ != nullptr) {
            if ((result_->*GpuStep)()) {
                cache_->Publish(slot_, result_);
            } else {
                delete result_;
            }
            result_ = nullptr;
        }
        cache_->ReturnTask(static_cast<Derived*>(this));
    }
};

}  // namespace Talvek
