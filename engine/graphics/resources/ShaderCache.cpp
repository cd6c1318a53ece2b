#include "engine/graphics/resources/ShaderCache.h"

#include "engine/foundation/data/DataLocation.h"

namespace Talvek {

ShaderCache::ShaderCache(ThreadPool* pool, GraphicsSystem* graphics) : ResourceCache(pool), graphics_(graphics) {
    auto* program = NewResource();
    if (program->InitFile(DataLocation(DefaultPath))) {
        (void)program->InitGPU();   // a default that fails logs itself and binds nothing
    }
    default_ = program;
}

ShaderCache::~ShaderCache() { delete default_; }

ShaderProgram* ShaderCache::NewResource() const { return new ShaderProgram(graphics_); }

void ShaderCache::destroyResource_(ShaderProgram* program) {
    program->Deinit();
    delete program;
}

}  // namespace Talvek
