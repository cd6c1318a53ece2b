// The cache of shader programs (".sdr.bin"), with "Shaders/Default.sdr.bin" as its default.
// Threads as ResourceCache says; the constructor and destructor run on the main thread.
#pragma once

#include <cstdint>
#include <string>

#include "engine/foundation/DelegateEx.h"
#include "engine/graphics/ResourceCache.h"

namespace Talvek {

class GraphicsSystem;
class ShaderCache;
class ShaderProgram;

// One shader program load in flight: the program is read on a worker, its shaders and
// buffers are made in the finish stage.
class ShaderTask {
public:
    void Bind(ResourceCache<ShaderProgram, ShaderTask>* cache, const std::string& path, uint32_t slot);
    DelegateEx<void*, void> WorkStage() { return DelegateEx<void*, void>::FromMethod<ShaderTask, &ShaderTask::load_>(this); }
    DelegateEx<void*, void> FinishStage() {
        return DelegateEx<void*, void>::FromMethod<ShaderTask, &ShaderTask::finalize_>(this);
    }

    ShaderCache* cache_ = nullptr;
    std::string path_;
    uint32_t slot_ = 0;
    ShaderProgram* result_ = nullptr;
    ShaderTask* next_ = nullptr;
    ShaderTask* prev_ = nullptr;

private:
    void load_(void*);
    void finalize_(void*);
};

class ShaderCache : public ResourceCache<ShaderProgram, ShaderTask> {
public:
    static constexpr const char* DefaultPath = "Shaders/Default.sdr.bin";

    // Loads the default program at once (a missing default file leaves it without shaders).
    ShaderCache(ThreadPool* pool, GraphicsSystem* graphics);
    ~ShaderCache() override;

    GraphicsSystem* Graphics() const { return graphics_; }

protected:
    void destroyResource_(ShaderProgram* program) override;

private:
    GraphicsSystem* graphics_;
};

}  // namespace Talvek
