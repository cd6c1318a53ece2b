// The cache of shader programs (".sdr.bin"), with "Shaders/Default.sdr.bin" as its default.
// Threads as ResourceCache says; the constructor and destructor run on the main thread.
#pragma once

#include <cstdint>
#include <string>

#include "engine/foundation/templates/DelegateEx.h"
#include "engine/graphics/resources/ResourceCache.h"
#include "engine/graphics/resources/ResourceTask.h"
#include "engine/graphics/resources/ShaderProgram.h"

namespace Talvek {

class GraphicsSystem;
class ShaderCache;

// One shader program load in flight: the program is read on a worker, its shaders and
// buffers are made in the finish stage.
class ShaderTask : public ResourceTask<ShaderProgram, ShaderCache, ShaderTask, &ShaderProgram::InitGPU> {};

class ShaderCache : public ResourceCache<ShaderProgram, ShaderTask> {
public:
    static constexpr const char* DefaultPath = "Shaders/Default.sdr.bin";

    // Loads the default program at once (a missing default file leaves it without shaders).
    ShaderCache(ThreadPool* pool, GraphicsSystem* graphics);
    ~ShaderCache() override;

    // A new, empty resource on this cache's dependencies (any thread).
    ShaderProgram* NewResource() const;
    GraphicsSystem* Graphics() const { return graphics_; }

protected:
    void destroyResource_(ShaderProgram* program) override;

private:
    GraphicsSystem* graphics_;
};

}  // namespace Talvek
