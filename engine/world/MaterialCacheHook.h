// What the world's factory asks of a material cache without knowing graphics: the texture and
// shader caches it loads with. The world stands below graphics; the material cache installs
// the reader while the library loads (engine/graphics/resources/MaterialCache.cpp), and until
// then the factory answers null for both. Nobody owns it: a plain function pointer set once.
// Threads: installed during static initialisation; read from any thread.
#pragma once

namespace Talvek {

class MaterialCache;
class ShaderCache;
class TextureCache;

class MaterialCacheHook {
public:
    struct Parts {
        Talvek::TextureCache* textures = nullptr;
        Talvek::ShaderCache* shaders = nullptr;
    };
    using Reader = Parts (*)(const Talvek::MaterialCache& materials);

    // Replaces the reader (the material cache does, once).
    static void Install(Reader reader) { reader_ = reader; }
    // The caches materials loads with; both null for no material cache or before the install.
    static Parts Read(const Talvek::MaterialCache* materials) {
        return materials != nullptr && reader_ != nullptr ? reader_(*materials) : Parts{};
    }

private:
    static inline constinit Reader reader_ = nullptr;
};

}  // namespace Talvek
