#include "platform/gpu/Device.h"

#include <algorithm>
#include <cstring>

#include <dlfcn.h>

#include <SDL.h>

#include "platform/gpu/Report.h"
#include "platform/gpu/StateTables.h"

namespace Talvek::Gpu {

namespace {

// Shared contexts for threads other than the main one; a thread holds one only for the
// length of one object operation, so a few serve any number of threads.
constexpr unsigned SharedContextCount = 3;

thread_local void* leasedContext = nullptr;

GLbitfield stageBit(Stage stage) {
    return stage == Stage::Vertex ? GL_VERTEX_SHADER_BIT : GL_FRAGMENT_SHADER_BIT;
}

unsigned unitBase(Stage stage) {
    return stage == Stage::Vertex ? SlotCount : 0;
}

unsigned bitLength(unsigned value) {
    unsigned bits = 0;
    while (value != 0) {
        ++bits;
        value >>= 1;
    }
    return bits;
}

unsigned mipSize(unsigned size, unsigned mip) {
    return std::max(1u, size >> mip);
}

bool hasStencil(const Texture& texture) {
    return texture.format->internalFormat == GL_DEPTH24_STENCIL8;
}

}  // namespace

unsigned AttributeLocation(unsigned semantic, unsigned semanticIndex) {
    struct Range {
        unsigned first;
        unsigned count;
    };
    static const Range ranges[] = {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 2}, {6, 8}, {14, 1}, {15, 1}};
    if (semantic >= 8 || semanticIndex >= ranges[semantic].count) {
        return NoLocation;
    }
    return ranges[semantic].first + semanticIndex;
}

// --- contexts -------------------------------------------------------------------------

Device::Scope::Scope(Device& device, bool quiet) : device_(device) {
    if (device.context_ == nullptr) {
        if (!quiet) {
            Report("GPU object work before the device started");
        }
        return;
    }
    if (device.OnMainThread()) {
        device.makeCurrent_();
        ready_ = true;
        return;
    }
    if (leasedContext != nullptr) {
        ready_ = true;
        return;
    }
    std::unique_lock lock(device.sharedMutex_);
    if (device.shared_.empty()) {
        Report("no shared GL context for GPU object work off the main thread");
        return;
    }
    device.sharedFree_.wait(lock, [&] {
        return std::any_of(device.shared_.begin(), device.shared_.end(),
                           [](const SharedContext& c) { return !c.busy; });
    });
    for (SharedContext& candidate : device.shared_) {
        if (!candidate.busy) {
            candidate.busy = true;
            lease_ = &candidate;
            break;
        }
    }
    lock.unlock();
    if (SDL_GL_MakeCurrent(lease_->window, lease_->context) != 0) {
        Report("shared GL context refused on this thread: %s", SDL_GetError());
        std::lock_guard relock(device.sharedMutex_);
        lease_->busy = false;
        lease_ = nullptr;
        device.sharedFree_.notify_one();
        return;
    }
    leasedContext = lease_->context;
    ready_ = true;
}

Device::Scope::~Scope() {
    if (lease_ == nullptr) {
        return;
    }
    // The objects must be complete before another context (the main one) uses them.
    glFinish();
    SDL_GL_MakeCurrent(nullptr, nullptr);
    // SDL keeps the current window and context in thread-local records that threads it
    // did not start would otherwise leak at exit.
    SDL_TLSCleanup();
    leasedContext = nullptr;
    std::lock_guard lock(device_.sharedMutex_);
    lease_->busy = false;
    device_.sharedFree_.notify_one();
}

Device::~Device() {
    Shutdown();
}

namespace {

// Under the address sanitizer the software driver is kept loaded to the end of the process: the
// context's teardown unloads it otherwise, and what it still holds then shows as a leak of a
// module the report cannot name, which fails the sanitized game's exit.
void keepDriverLoaded() {
#if defined(__SANITIZE_ADDRESS__)
    for (const char* driver : {"/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", "swrast_dri.so"}) {
        if (dlopen(driver, RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE) != nullptr) {
            return;
        }
    }
#endif
}

}  // namespace

bool Device::Startup(SDL_Window* window, unsigned width, unsigned height) {
    if (context_ != nullptr) {
        return true;
    }
    keepDriverLoaded();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 5);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
    context_ = SDL_GL_CreateContext(window);
    if (context_ == nullptr) {
        Report("OpenGL 4.5 core context refused: %s", SDL_GetError());
        return false;
    }
    GLint major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    if (major * 10 + minor < 45) {
        Report("OpenGL %d.%d context; 4.5 is needed", major, minor);
        SDL_GL_DeleteContext(context_);
        context_ = nullptr;
        return false;
    }
    window_ = window;
    mainThread_ = std::this_thread::get_id();

    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
    for (unsigned i = 0; i < SharedContextCount; ++i) {
        SharedContext shared;
        shared.window = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        shared.context = shared.window != nullptr ? SDL_GL_CreateContext(shared.window) : nullptr;
        if (shared.context == nullptr) {
            Report("shared GL context refused: %s", SDL_GetError());
            if (shared.window != nullptr) {
                SDL_DestroyWindow(shared.window);
            }
            break;
        }
        shared_.push_back(shared);
    }
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
    SDL_GL_MakeCurrent(window_, context_);

    // Direct3D's conventions: clip depth 0..1 and NDC +y at row 0 of every target.
    glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
    glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
    glEnable(GL_FRAMEBUFFER_SRGB);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glCreateProgramPipelines(1, &pipeline_);
    glBindProgramPipeline(pipeline_);
    glCreateVertexArrays(1, &emptyArray_);
    glBindVertexArray(emptyArray_);
    SetRasterState(nullptr);
    SetDepthState(nullptr);
    SetBlendState(nullptr, nullptr);

    TextureDesc desc;
    desc.width = width;
    desc.height = height;
    desc.bind = BindRenderTarget | BindShaderResource;
    backBuffer_ = CreateTexture(desc, nullptr);
    if (backBuffer_ == nullptr) {
        Shutdown();
        return false;
    }
    SetRenderTargets(1, &backBuffer_, nullptr);
    SetViewport(0, 0, float(width), float(height), 0, 1);
    return CheckErrors("device start-up");
}

void Device::Shutdown() {
    if (context_ == nullptr) {
        return;
    }
    SDL_GL_MakeCurrent(window_, context_);
    DestroyTexture(backBuffer_);
    runPendingDeletes_();
    for (auto& [key, framebuffer] : framebuffers_) {
        glDeleteFramebuffers(1, &framebuffer);
    }
    framebuffers_.clear();
    glDeleteProgramPipelines(1, &pipeline_);
    glDeleteVertexArrays(1, &emptyArray_);
    pipeline_ = emptyArray_ = 0;
    for (SharedContext& shared : shared_) {
        SDL_GL_DeleteContext(shared.context);
        SDL_DestroyWindow(shared.window);
    }
    shared_.clear();
    SDL_GL_MakeCurrent(window_, nullptr);
    SDL_GL_DeleteContext(context_);
    context_ = nullptr;
    window_ = nullptr;
    boundKey_ = {};
    boundFramebuffer_ = 0;
    layout_ = boundLayout_ = nullptr;
    swapInterval_ = -1;
}

bool Device::requireMain_(const char* what) {
    if (context_ != nullptr && OnMainThread()) {
        makeCurrent_();
        return true;
    }
    Report("%s outside the main thread or before start-up", what);
    return false;
}

void Device::makeCurrent_() {
    // Every device of the process draws on the main thread, each in its own context, and the
    // last one started (or made current) stays current there: GL work issued in another's
    // context would use its names for other objects. Asking SDL is a thread-local read, so
    // the switch costs only when the context really changes.
    if (context_ != nullptr && OnMainThread() && SDL_GL_GetCurrentContext() != context_) {
        SDL_GL_MakeCurrent(window_, context_);
    }
}

void Device::Finish() {
    makeCurrent_();
    glFinish();
}

bool Device::CheckErrors(const char* what) {
    bool clean = true;
    for (int i = 0; i < 16; ++i) {
        GLenum error = glGetError();
        if (error == GL_NO_ERROR) {
            break;
        }
        Report("GL error 0x%04X in %s", error, what);
        clean = false;
    }
    return clean;
}

// --- frame ----------------------------------------------------------------------------

bool Device::ResizeBackBuffer(unsigned width, unsigned height) {
    if (!requireMain_("back-buffer resize")) {
        return false;
    }
    TextureDesc desc = backBuffer_->desc;
    desc.width = width;
    desc.height = height;
    Texture* resized = CreateTexture(desc, nullptr);
    if (resized == nullptr) {
        return false;
    }
    DestroyTexture(backBuffer_);
    backBuffer_ = resized;
    return true;
}

void Device::Present(unsigned syncInterval) {
    if (!requireMain_("present")) {
        return;
    }
    runPendingDeletes_();
    if (int(syncInterval) != swapInterval_) {
        SDL_GL_SetSwapInterval(syncInterval > 0 ? 1 : 0);
        swapInterval_ = int(syncInterval);
    }
    OutputKey key;
    key.colour[0] = backBuffer_->serial;
    GLuint source = framebuffer_(key, 1, &backBuffer_, nullptr);
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(window_, &width, &height);
    const GLint sourceWidth = GLint(backBuffer_->desc.width);
    const GLint sourceHeight = GLint(backBuffer_->desc.height);
    // Row 0 of the back buffer is the top; the window's row 0 is the bottom.
    glDisable(GL_FRAMEBUFFER_SRGB);
    glDisable(GL_SCISSOR_TEST);
    glBlitNamedFramebuffer(source, 0, 0, 0, sourceWidth, sourceHeight, 0, height, width, 0,
                           GL_COLOR_BUFFER_BIT,
                           (width == sourceWidth && height == sourceHeight) ? GL_NEAREST : GL_LINEAR);
    glEnable(GL_FRAMEBUFFER_SRGB);
    if (scissor_) {
        glEnable(GL_SCISSOR_TEST);
    }
    SDL_GL_SwapWindow(window_);
    CheckErrors("frame");
}

std::vector<DisplayMode> Device::DisplayModes() const {
    std::vector<DisplayMode> modes;
    int display = window_ != nullptr ? SDL_GetWindowDisplayIndex(window_) : 0;
    display = std::max(display, 0);
    const int count = SDL_GetNumDisplayModes(display);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode mode;
        if (SDL_GetDisplayMode(display, i, &mode) == 0 && mode.w > 0 && mode.h > 0) {
            modes.push_back({mode.w, mode.h, mode.refresh_rate});
        }
    }
    return modes;
}

bool Device::SetDisplayMode(unsigned width, unsigned height) {
    if (window_ == nullptr) {
        return false;
    }
    SDL_DisplayMode wanted = {};
    wanted.w = int(width);
    wanted.h = int(height);
    SDL_DisplayMode closest;
    const int display = std::max(SDL_GetWindowDisplayIndex(window_), 0);
    if (SDL_GetClosestDisplayMode(display, &wanted, &closest) == nullptr) {
        return false;
    }
    return SDL_SetWindowDisplayMode(window_, &closest) == 0;
}

void Device::RestoreDisplayMode() {
    if (window_ != nullptr) {
        SDL_SetWindowDisplayMode(window_, nullptr);
    }
}

// --- buffers --------------------------------------------------------------------------

Buffer* Device::CreateBuffer(unsigned bind, unsigned bytes, const void* data, bool dynamic) {
    if (bytes == 0) {
        Report("buffer of 0 bytes refused");
        return nullptr;
    }
    Scope scope(*this);
    if (!scope.Ready()) {
        return nullptr;
    }
    auto* buffer = new Buffer;
    buffer->bytes = bytes;
    buffer->bind = bind;
    buffer->dynamic = dynamic;
    glCreateBuffers(1, &buffer->name);
    glNamedBufferData(buffer->name, bytes, data, dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
    if (!CheckErrors("buffer creation")) {
        glDeleteBuffers(1, &buffer->name);
        delete buffer;
        return nullptr;
    }
    return buffer;
}

void Device::DestroyBuffer(Buffer*& buffer) {
    if (buffer == nullptr) {
        return;
    }
    Scope scope(*this, true);
    if (scope.Ready()) {
        glDeleteBuffers(1, &buffer->name);
    }
    if (OnMainThread()) {
        if (vertexBuffer_ == buffer->name) {
            vertexBuffer_ = 0;
        }
        if (indexBuffer_ == buffer->name) {
            indexBuffer_ = 0;
        }
    }
    delete buffer;
    buffer = nullptr;
}

void* Device::Map(Buffer* buffer) {
    if (buffer == nullptr || !buffer->dynamic || !requireMain_("buffer map")) {
        return nullptr;
    }
    // Orphaning: draws already issued keep the old storage, this map gets fresh memory.
    glNamedBufferData(buffer->name, buffer->bytes, nullptr, GL_DYNAMIC_DRAW);
    return glMapNamedBufferRange(buffer->name, 0, buffer->bytes,
                                 GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT);
}

void Device::Unmap(Buffer* buffer) {
    if (buffer != nullptr && buffer->dynamic && requireMain_("buffer unmap")) {
        glUnmapNamedBuffer(buffer->name);
    }
}

// --- shaders and layouts --------------------------------------------------------------

namespace {

// Compiles and links one stage as a separable program; 0 with the log on failure.
GLuint compileStage(Stage stage, const std::string& text, std::string& log) {
    const char* sources[] = {text.c_str()};
    const GLenum type = stage == Stage::Vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER;
    GLuint program = glCreateShaderProgramv(type, 1, sources);
    GLint linked = GL_FALSE;
    if (program != 0) {
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
    }
    if (linked == GL_TRUE) {
        return program;
    }
    if (program != 0) {
        GLint size = 0;
        glGetProgramiv(program, GL_INFO_LOG_LENGTH, &size);
        log.resize(size_t(std::max(size, 1)));
        glGetProgramInfoLog(program, size, nullptr, log.data());
        glDeleteProgram(program);
    }
    return 0;
}

}  // namespace

Shader* Device::CreateShader(Stage stage, const char* source, size_t length, const std::string& name) {
    Scope scope(*this);
    if (!scope.Ready()) {
        return nullptr;
    }
    std::string text(source, length);
    std::string log;
    GLuint program = compileStage(stage, text, log);
    if (program == 0) {
        Report("%s: shader does not compile: %s", name.c_str(), log.c_str());
        CheckErrors("shader creation");
        return nullptr;
    }
    auto* shader = new Shader;
    shader->stage = stage;
    shader->name = name;
    if (OnMainThread()) {
        shader->program = program;
    } else {
        // Checked here so that Init can fail, but drawn with a program of the main
        // context: the driver leaks what a program linked in one context and drawn in
        // another leaves behind.
        glDeleteProgram(program);
        shader->source = std::move(text);
    }
    return shader;
}

void Device::DestroyShader(Shader*& shader) {
    if (shader == nullptr) {
        return;
    }
    if (shader->program != 0 && context_ != nullptr) {
        if (OnMainThread()) {
            makeCurrent_();
            glDeleteProgram(shader->program);
            GLuint& current = shader->stage == Stage::Vertex ? vertexProgram_ : fragmentProgram_;
            if (current == shader->program) {
                current = 0;
            }
        } else {
            std::lock_guard lock(pendingMutex_);
            pendingPrograms_.push_back(shader->program);
            pendingWork_ = true;
        }
    }
    delete shader;
    shader = nullptr;
}

InputLayout* Device::CreateInputLayout(const InputElement* elements, unsigned count) {
    auto* layout = new InputLayout;
    unsigned offset = 0;
    for (unsigned i = 0; i < count; ++i) {
        const InputElement& element = elements[i];
        const unsigned location = AttributeLocation(element.semantic, element.semanticIndex);
        const AttributeFormat* format = FindAttributeFormat(element.format);
        if (location == NoLocation || format == nullptr) {
            Report("vertex element %u refused: semantic %u index %u format %u", i, element.semantic,
                   element.semanticIndex, element.format);
            delete layout;
            return nullptr;
        }
        if (element.offset != AppendAligned) {
            offset = element.offset;
        }
        layout->attributes.push_back({location, offset, format});
        offset += format->bytes;
    }
    return layout;
}

void Device::DestroyInputLayout(InputLayout*& layout) {
    if (layout == nullptr) {
        return;
    }
    if (layout->vao != 0 && context_ != nullptr) {
        if (OnMainThread()) {
            makeCurrent_();
            glDeleteVertexArrays(1, &layout->vao);
        } else {
            std::lock_guard lock(pendingMutex_);
            pendingArrays_.push_back(layout->vao);
            pendingWork_ = true;
        }
    }
    if (OnMainThread()) {
        if (layout_ == layout) {
            layout_ = nullptr;
        }
        if (boundLayout_ == layout) {
            boundLayout_ = nullptr;
        }
    }
    delete layout;
    layout = nullptr;
}

// --- textures -------------------------------------------------------------------------

Texture* Device::CreateTexture(const TextureDesc& requested, const SubresourceData* initial) {
    const TextureFormat* format = FindTextureFormat(requested.format);
    if (format == nullptr) {
        Report("texture format %u has no OpenGL counterpart", requested.format);
        return nullptr;
    }
    TextureDesc desc = requested;
    if (desc.dimension == Dimension1D) {
        desc.height = desc.depth = 1;
    } else if (desc.dimension == Dimension2D) {
        desc.depth = 1;
    } else if (desc.dimension != Dimension3D) {
        Report("texture dimension %u refused", desc.dimension);
        return nullptr;
    }
    const unsigned fullChain = bitLength(std::max({desc.width, desc.height, desc.depth}));
    if (desc.width == 0 || desc.height == 0 || desc.depth == 0 || desc.arraySize == 0 ||
        (desc.dimension == Dimension3D && desc.arraySize != 1) ||
        (desc.cube && (desc.dimension != Dimension2D || desc.arraySize % 6 != 0)) ||
        desc.mipLevels > fullChain) {
        Report("texture of %ux%ux%u, %u layers, %u levels refused", desc.width, desc.height,
               desc.depth, desc.arraySize, desc.mipLevels);
        return nullptr;
    }
    if (format->compressed && desc.dimension != Dimension2D) {
        Report("compressed format %u is for two-dimensional textures only", desc.format);
        return nullptr;
    }
    if (desc.mipLevels == 0) {
        desc.mipLevels = fullChain;
    }

    GLenum target = GL_TEXTURE_2D;
    if (desc.dimension == Dimension1D) {
        target = desc.arraySize > 1 ? GL_TEXTURE_1D_ARRAY : GL_TEXTURE_1D;
    } else if (desc.dimension == Dimension3D) {
        target = GL_TEXTURE_3D;
    } else if (desc.cube) {
        target = desc.arraySize > 6 ? GL_TEXTURE_CUBE_MAP_ARRAY : GL_TEXTURE_CUBE_MAP;
    } else if (desc.arraySize > 1) {
        target = GL_TEXTURE_2D_ARRAY;
    }

    Scope scope(*this);
    if (!scope.Ready()) {
        return nullptr;
    }
    auto* texture = new Texture;
    texture->target = target;
    texture->desc = desc;
    texture->format = format;
    texture->serial = nextSerial_++;
    glCreateTextures(target, 1, &texture->name);
    const GLsizei levels = GLsizei(desc.mipLevels);
    switch (target) {
        case GL_TEXTURE_1D:
            glTextureStorage1D(texture->name, levels, format->internalFormat, desc.width);
            break;
        case GL_TEXTURE_1D_ARRAY:
            glTextureStorage2D(texture->name, levels, format->internalFormat, desc.width, desc.arraySize);
            break;
        case GL_TEXTURE_2D:
        case GL_TEXTURE_CUBE_MAP:
            glTextureStorage2D(texture->name, levels, format->internalFormat, desc.width, desc.height);
            break;
        case GL_TEXTURE_2D_ARRAY:
        case GL_TEXTURE_CUBE_MAP_ARRAY:
            glTextureStorage3D(texture->name, levels, format->internalFormat, desc.width, desc.height,
                               desc.arraySize);
            break;
        default:
            glTextureStorage3D(texture->name, levels, format->internalFormat, desc.width, desc.height,
                               desc.depth);
            break;
    }
    // Unbound sampler slots read with Direct3D's default sampler: linear, clamped.
    // Integer textures only filter by nearest texel in GL.
    const GLint filter = format->integer || format->depth ? GL_NEAREST : GL_LINEAR;
    glTextureParameteri(texture->name, GL_TEXTURE_MIN_FILTER,
                        format->integer || format->depth ? GL_NEAREST : GL_LINEAR_MIPMAP_LINEAR);
    glTextureParameteri(texture->name, GL_TEXTURE_MAG_FILTER, filter);
    glTextureParameteri(texture->name, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTextureParameteri(texture->name, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTextureParameteri(texture->name, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
    if (!format->depth) {
        glTextureParameteriv(texture->name, GL_TEXTURE_SWIZZLE_RGBA, format->swizzle);
    }
    bool ok = CheckErrors("texture creation");
    if (ok && initial != nullptr) {
        ok = uploadTexture_(*texture, initial);
    }
    if (!ok) {
        glDeleteTextures(1, &texture->name);
        delete texture;
        return nullptr;
    }
    return texture;
}

bool Device::uploadTexture_(Texture& texture, const SubresourceData* initial) {
    const TextureDesc& desc = texture.desc;
    const TextureFormat& format = *texture.format;
    const unsigned layers = desc.dimension == Dimension3D ? 1 : desc.arraySize;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_IMAGE_HEIGHT, 0);
    std::vector<uint8_t> packed;
    for (unsigned layer = 0; layer < layers; ++layer) {
        for (unsigned mip = 0; mip < desc.mipLevels; ++mip) {
            const SubresourceData& source = initial[mip + layer * desc.mipLevels];
            const unsigned width = mipSize(desc.width, mip);
            const unsigned height = mipSize(desc.height, mip);
            const unsigned depth = mipSize(desc.depth, mip);
            const unsigned rows = format.compressed ? (height + 3) / 4 : height;
            const unsigned rowBytes = format.compressed ? (width + 3) / 4 * format.bytes : width * format.bytes;
            const unsigned rowPitch = source.rowPitch != 0 ? source.rowPitch : rowBytes;
            const unsigned slicePitch = source.slicePitch != 0 ? source.slicePitch : rowPitch * rows;
            if (source.data == nullptr || rowPitch < rowBytes || slicePitch < rowPitch * rows) {
                Report("texture data of level %u, layer %u missing or with pitches %u/%u too small",
                       mip, layer, rowPitch, slicePitch);
                return false;
            }
            // GL reads rows tightly packed here; other pitches are repacked.
            const auto* bytes = static_cast<const uint8_t*>(source.data);
            const size_t tight = size_t(rowBytes) * rows * depth;
            if (rowPitch != rowBytes || (depth > 1 && slicePitch != rowPitch * rows)) {
                packed.resize(tight);
                for (unsigned z = 0; z < depth; ++z) {
                    for (unsigned y = 0; y < rows; ++y) {
                        std::memcpy(&packed[(size_t(z) * rows + y) * rowBytes],
                                    bytes + size_t(z) * slicePitch + size_t(y) * rowPitch, rowBytes);
                    }
                }
                bytes = packed.data();
            }
            const GLuint name = texture.name;
            if (format.compressed) {
                if (texture.target == GL_TEXTURE_2D) {
                    glCompressedTextureSubImage2D(name, mip, 0, 0, width, height, format.internalFormat,
                                                  GLsizei(tight), bytes);
                } else {
                    glCompressedTextureSubImage3D(name, mip, 0, 0, layer, width, height, 1,
                                                  format.internalFormat, GLsizei(tight), bytes);
                }
                continue;
            }
            switch (texture.target) {
                case GL_TEXTURE_1D:
                    glTextureSubImage1D(name, mip, 0, width, format.format, format.type, bytes);
                    break;
                case GL_TEXTURE_1D_ARRAY:
                    glTextureSubImage2D(name, mip, 0, layer, width, 1, format.format, format.type, bytes);
                    break;
                case GL_TEXTURE_2D:
                    glTextureSubImage2D(name, mip, 0, 0, width, height, format.format, format.type, bytes);
                    break;
                case GL_TEXTURE_3D:
                    glTextureSubImage3D(name, mip, 0, 0, 0, width, height, depth, format.format,
                                        format.type, bytes);
                    break;
                default:
                    glTextureSubImage3D(name, mip, 0, 0, layer, width, height, 1, format.format,
                                        format.type, bytes);
                    break;
            }
        }
    }
    return CheckErrors("texture upload");
}

void Device::DestroyTexture(Texture*& texture) {
    if (texture == nullptr) {
        return;
    }
    Scope scope(*this, true);
    if (scope.Ready()) {
        glDeleteTextures(1, &texture->name);
    }
    if (OnMainThread()) {
        forgetTexture_(texture->serial);
    } else {
        std::lock_guard lock(pendingMutex_);
        pendingTextures_.push_back(texture->serial);
        pendingWork_ = true;
    }
    delete texture;
    texture = nullptr;
}

uint8_t* Device::MapTexture(Texture* texture, unsigned& rowPitch) {
    rowPitch = 0;
    if (texture == nullptr || !texture->desc.dynamic || texture->format->compressed) {
        return nullptr;
    }
    rowPitch = texture->desc.width * texture->format->bytes;
    texture->staging.assign(size_t(rowPitch) * texture->desc.height, 0);
    return texture->staging.data();
}

void Device::UnmapTexture(Texture* texture) {
    if (texture == nullptr || texture->staging.empty()) {
        return;
    }
    Scope scope(*this);
    if (scope.Ready()) {
        Texture level0 = *texture;
        level0.desc.mipLevels = 1;
        level0.desc.arraySize = 1;
        const SubresourceData data{texture->staging.data(), 0, 0};
        uploadTexture_(level0, &data);
    }
    texture->staging.clear();
    texture->staging.shrink_to_fit();
}

bool Device::read_(Texture* texture, unsigned mip, GLenum type, void* out, size_t bytes) {
    Scope scope(*this);
    if (!scope.Ready()) {
        return false;
    }
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTextureImage(texture->name, GLint(mip), GL_RGBA, type, GLsizei(bytes), out);
    return CheckErrors("texture read-back");
}

bool Device::ReadLevel(Texture* texture, unsigned mip, std::vector<uint8_t>& rgba8) {
    if (texture == nullptr || mip >= texture->desc.mipLevels || texture->format->depth) {
        return false;
    }
    const TextureDesc& d = texture->desc;
    const size_t pixels = size_t(mipSize(d.width, mip)) * mipSize(d.height, mip) *
                          (d.dimension == Dimension3D ? mipSize(d.depth, mip) : d.arraySize);
    rgba8.resize(pixels * 4);
    return read_(texture, mip, GL_UNSIGNED_BYTE, rgba8.data(), rgba8.size());
}

bool Device::ReadLevelFloat(Texture* texture, unsigned mip, std::vector<float>& rgba) {
    if (texture == nullptr || mip >= texture->desc.mipLevels || texture->format->depth) {
        return false;
    }
    const TextureDesc& d = texture->desc;
    const size_t pixels = size_t(mipSize(d.width, mip)) * mipSize(d.height, mip) *
                          (d.dimension == Dimension3D ? mipSize(d.depth, mip) : d.arraySize);
    rgba.resize(pixels * 4);
    return read_(texture, mip, GL_FLOAT, rgba.data(), rgba.size() * sizeof(float));
}

// --- states ---------------------------------------------------------------------------

RasterState* Device::CreateRasterState(const RasterDesc& desc) {
    const GLenum fill = FillMode(desc.fillMode);
    const GLenum cull = CullFace(desc.cullMode);
    if (fill == 0 || cull == GL_INVALID_ENUM) {
        Report("raster state refused: fill mode %u, cull mode %u", desc.fillMode, desc.cullMode);
        return nullptr;
    }
    auto* state = new RasterState;
    state->fill = fill;
    state->cull = cull;
    state->frontCounterClockwise = desc.frontCounterClockwise;
    state->depthBias = float(desc.depthBias);
    state->slopeScaledDepthBias = desc.slopeScaledDepthBias;
    state->depthBiasClamp = desc.depthBiasClamp;
    state->depthClip = desc.depthClipEnable;
    state->scissor = desc.scissorEnable;
    return state;
}

BlendState* Device::CreateBlendState(const BlendDesc& desc) {
    auto* state = new BlendState;
    state->alphaToCoverage = desc.alphaToCoverage;
    state->independent = desc.independent;
    for (unsigned i = 0; i < MaxOutputs; ++i) {
        const BlendTargetDesc& t = desc.targets[i];
        BlendState::Target& out = state->targets[i];
        out = {t.enable,           BlendFactor(t.src),      BlendFactor(t.dst),
               BlendOperation(t.op), BlendFactor(t.srcAlpha), BlendFactor(t.dstAlpha),
               BlendOperation(t.opAlpha), t.writeMask & 15u};
        const bool used = i == 0 || desc.independent;
        if (used && t.enable &&
            (out.src == GL_INVALID_ENUM || out.dst == GL_INVALID_ENUM || out.op == 0 ||
             out.srcAlpha == GL_INVALID_ENUM || out.dstAlpha == GL_INVALID_ENUM || out.opAlpha == 0)) {
            Report("blend state refused: target %u has blend %u/%u op %u, alpha %u/%u op %u", i, t.src,
                   t.dst, t.op, t.srcAlpha, t.dstAlpha, t.opAlpha);
            delete state;
            return nullptr;
        }
    }
    return state;
}

DepthState* Device::CreateDepthState(const DepthDesc& desc) {
    const GLenum func = Comparison(desc.depthFunc);
    if (func == 0) {
        Report("depth state refused: comparison %u", desc.depthFunc);
        return nullptr;
    }
    return new DepthState{desc.depthEnable, desc.depthWrite, func};
}

Sampler* Device::CreateSampler(const SamplerDesc& desc) {
    const SamplerFilter filter = Filter(desc.filter);
    const GLenum u = AddressMode(desc.addressU);
    const GLenum v = AddressMode(desc.addressV);
    const GLenum w = AddressMode(desc.addressW);
    const GLenum compare = Comparison(desc.comparison);
    if (!filter.valid || u == 0 || v == 0 || w == 0 || (filter.comparison && compare == 0)) {
        Report("sampler state refused: filter %u, address %u/%u/%u, comparison %u", desc.filter,
               desc.addressU, desc.addressV, desc.addressW, desc.comparison);
        return nullptr;
    }
    Scope scope(*this);
    if (!scope.Ready()) {
        return nullptr;
    }
    auto* sampler = new Sampler;
    const GLuint name = [] {
        GLuint n = 0;
        glCreateSamplers(1, &n);
        return n;
    }();
    sampler->name = name;
    glSamplerParameteri(name, GL_TEXTURE_MIN_FILTER, GLint(filter.minFilter));
    glSamplerParameteri(name, GL_TEXTURE_MAG_FILTER, GLint(filter.magFilter));
    glSamplerParameteri(name, GL_TEXTURE_WRAP_S, GLint(u));
    glSamplerParameteri(name, GL_TEXTURE_WRAP_T, GLint(v));
    glSamplerParameteri(name, GL_TEXTURE_WRAP_R, GLint(w));
    glSamplerParameterf(name, GL_TEXTURE_LOD_BIAS, desc.mipLodBias);
    glSamplerParameterf(name, GL_TEXTURE_MIN_LOD, desc.minLod);
    glSamplerParameterf(name, GL_TEXTURE_MAX_LOD, desc.maxLod);
    glSamplerParameterfv(name, GL_TEXTURE_BORDER_COLOR, desc.borderColor);
    if (filter.anisotropic) {
        glSamplerParameterf(name, GL_TEXTURE_MAX_ANISOTROPY, float(std::clamp(desc.maxAnisotropy, 1u, 16u)));
    }
    if (filter.comparison) {
        glSamplerParameteri(name, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glSamplerParameteri(name, GL_TEXTURE_COMPARE_FUNC, GLint(compare));
    }
    if (filter.reduction != 0) {
        glSamplerParameteri(name, GL_TEXTURE_REDUCTION_MODE_ARB, GLint(filter.reduction));
    }
    if (!CheckErrors("sampler creation")) {
        glDeleteSamplers(1, &sampler->name);
        delete sampler;
        return nullptr;
    }
    return sampler;
}

void Device::DestroyRasterState(RasterState*& state) {
    delete state;
    state = nullptr;
}

void Device::DestroyBlendState(BlendState*& state) {
    delete state;
    state = nullptr;
}

void Device::DestroyDepthState(DepthState*& state) {
    delete state;
    state = nullptr;
}

void Device::DestroySampler(Sampler*& sampler) {
    if (sampler == nullptr) {
        return;
    }
    Scope scope(*this, true);
    if (scope.Ready()) {
        glDeleteSamplers(1, &sampler->name);
    }
    delete sampler;
    sampler = nullptr;
}

// --- output ---------------------------------------------------------------------------

GLuint Device::framebuffer_(const OutputKey& key, unsigned count, Texture* const* colour, Texture* depth) {
    auto found = framebuffers_.find(key);
    if (found != framebuffers_.end()) {
        return found->second;
    }
    GLuint framebuffer = 0;
    glCreateFramebuffers(1, &framebuffer);
    GLenum buffers[MaxOutputs];
    for (unsigned i = 0; i < count; ++i) {
        buffers[i] = GL_NONE;
        if (colour[i] != nullptr) {
            glNamedFramebufferTexture(framebuffer, GL_COLOR_ATTACHMENT0 + i, colour[i]->name, 0);
            buffers[i] = GL_COLOR_ATTACHMENT0 + i;
        }
    }
    if (count > 0) {
        glNamedFramebufferDrawBuffers(framebuffer, GLsizei(count), buffers);
    } else {
        glNamedFramebufferDrawBuffer(framebuffer, GL_NONE);
    }
    if (depth != nullptr) {
        glNamedFramebufferTexture(framebuffer,
                                  hasStencil(*depth) ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                                  depth->name, 0);
    }
    const GLenum status = glCheckNamedFramebufferStatus(framebuffer, GL_DRAW_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        Report("render-target combination refused by GL (status 0x%04X)", status);
    }
    framebuffers_[key] = framebuffer;
    return framebuffer;
}

void Device::SetRenderTargets(unsigned count, Texture* const* colour, Texture* depth) {
    if (!requireMain_("render-target binding")) {
        return;
    }
    runPendingDeletes_();
    count = std::min(count, MaxOutputs);
    OutputKey key;
    for (unsigned i = 0; i < count; ++i) {
        key.colour[i] = colour[i] != nullptr ? colour[i]->serial : 0;
    }
    key.depth = depth != nullptr ? depth->serial : 0;
    if (boundFramebuffer_ != 0 && key == boundKey_) {
        return;
    }
    boundFramebuffer_ = framebuffer_(key, count, colour, depth);
    boundKey_ = key;
    glBindFramebuffer(GL_FRAMEBUFFER, boundFramebuffer_);
}

void Device::forgetTexture_(uint64_t serial) {
    for (auto it = framebuffers_.begin(); it != framebuffers_.end();) {
        const OutputKey& key = it->first;
        const bool uses = key.depth == serial ||
                          std::find(std::begin(key.colour), std::end(key.colour), serial) != std::end(key.colour);
        if (!uses) {
            ++it;
            continue;
        }
        if (it->second == boundFramebuffer_) {
            boundFramebuffer_ = 0;
            boundKey_ = {};
        }
        glDeleteFramebuffers(1, &it->second);
        it = framebuffers_.erase(it);
    }
}

void Device::runPendingDeletes_() {
    if (!pendingWork_) {
        return;
    }
    std::vector<GLuint> arrays;
    std::vector<GLuint> programs;
    std::vector<uint64_t> textures;
    {
        std::lock_guard lock(pendingMutex_);
        arrays.swap(pendingArrays_);
        programs.swap(pendingPrograms_);
        textures.swap(pendingTextures_);
        pendingWork_ = false;
    }
    if (!arrays.empty()) {
        glDeleteVertexArrays(GLsizei(arrays.size()), arrays.data());
        boundLayout_ = nullptr;
    }
    for (GLuint program : programs) {
        glDeleteProgram(program);
    }
    for (uint64_t serial : textures) {
        forgetTexture_(serial);
    }
}

void Device::SetViewport(float x, float y, float width, float height, float minDepth, float maxDepth) {
    if (!requireMain_("viewport")) {
        return;
    }
    glViewportIndexedf(0, x, y, width, height);
    glDepthRangeIndexed(0, minDepth, maxDepth);
}

namespace {

// The texture-image clear, for textures that cannot be a framebuffer's target.
void clearTexture(Texture* target, const float rgba[4]) {
    if (target->format->integer) {
        const GLuint values[4] = {GLuint(rgba[0]), GLuint(rgba[1]), GLuint(rgba[2]), GLuint(rgba[3])};
        glClearTexImage(target->name, 0, GL_RGBA_INTEGER, GL_UNSIGNED_INT, values);
    } else {
        glClearTexImage(target->name, 0, GL_RGBA, GL_FLOAT, rgba);
    }
}

}  // namespace

void Device::ClearRenderTarget(Texture* target, const float rgba[4]) {
    if (target == nullptr || !requireMain_("render-target clear")) {
        return;
    }
    if ((target->desc.bind & BindRenderTarget) == 0) {
        clearTexture(target, rgba);
        return;
    }
    // Through a framebuffer of the target alone, as the depth clear is: the software
    // rasteriser queues such a clear with the drawing and spreads it over its threads, where a
    // texture clear stops everything queued so far and fills the texture on this thread.
    // GL's framebuffer clear obeys the colour mask and the scissor, so both are lifted for it.
    OutputKey key;
    key.colour[0] = target->serial;
    const GLuint framebuffer = framebuffer_(key, 1, &target, nullptr);
    GLboolean mask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
    glGetBooleani_v(GL_COLOR_WRITEMASK, 0, mask);
    glColorMaski(0, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDisable(GL_SCISSOR_TEST);
    if (target->format->integer) {
        const GLuint values[4] = {GLuint(rgba[0]), GLuint(rgba[1]), GLuint(rgba[2]), GLuint(rgba[3])};
        glClearNamedFramebufferuiv(framebuffer, GL_COLOR, 0, values);
    } else {
        glClearNamedFramebufferfv(framebuffer, GL_COLOR, 0, rgba);
    }
    glColorMaski(0, mask[0], mask[1], mask[2], mask[3]);
    if (scissor_) {
        glEnable(GL_SCISSOR_TEST);
    }
}

void Device::ClearDepthStencil(Texture* target, float depth, uint8_t stencil) {
    if (target == nullptr || !requireMain_("depth clear")) {
        return;
    }
    // Through a framebuffer of the depth alone; unlike Direct3D's clear, GL's obeys the
    // depth mask and the scissor, so both are lifted for it.
    OutputKey key;
    key.depth = target->serial;
    const GLuint framebuffer = framebuffer_(key, 0, nullptr, target);
    glDepthMask(GL_TRUE);
    glDisable(GL_SCISSOR_TEST);
    if (hasStencil(*target)) {
        glClearNamedFramebufferfi(framebuffer, GL_DEPTH_STENCIL, 0, depth, stencil);
    } else {
        glClearNamedFramebufferfv(framebuffer, GL_DEPTH, 0, &depth);
    }
    glDepthMask(depthWrite_ ? GL_TRUE : GL_FALSE);
    if (scissor_) {
        glEnable(GL_SCISSOR_TEST);
    }
}

// --- bindings and draws ---------------------------------------------------------------

void Device::SetVertexBuffer(Buffer* buffer, unsigned stride, unsigned offset) {
    vertexBuffer_ = buffer != nullptr ? buffer->name : 0;
    vertexStride_ = stride;
    vertexOffset_ = offset;
}

void Device::SetIndexBuffer(Buffer* buffer, unsigned format, unsigned offset) {
    indexBuffer_ = buffer != nullptr ? buffer->name : 0;
    indexType_ = format == FormatR32Uint ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
    indexSize_ = format == FormatR32Uint ? 4 : 2;
    indexOffset_ = offset;
    if (buffer != nullptr && format != FormatR32Uint && format != FormatR16Uint) {
        Report("index format %u refused; 16-bit indices assumed", format);
    }
}

void Device::SetTopology(unsigned d3dTopology) {
    const GLenum mode = Topology(d3dTopology);
    if (mode == 0) {
        Report("primitive topology %u refused", d3dTopology);
        return;
    }
    topology_ = mode;
}

void Device::SetConstantBuffer(Stage stage, unsigned slot, Buffer* buffer) {
    if (requireMain_("constant-buffer binding")) {
        glBindBufferBase(GL_UNIFORM_BUFFER, slot * 2 + unsigned(stage), buffer != nullptr ? buffer->name : 0);
    }
}

void Device::SetShader(Stage stage, Shader* shader) {
    if (!requireMain_("shader binding")) {
        return;
    }
    GLuint& current = stage == Stage::Vertex ? vertexProgram_ : fragmentProgram_;
    if (shader != nullptr && shader->program == 0 && !shader->source.empty()) {
        std::string log;
        shader->program = compileStage(stage, shader->source, log);
        shader->source.clear();
    }
    const GLuint program = shader != nullptr ? shader->program : 0;
    if (program != current) {
        glUseProgramStages(pipeline_, stageBit(stage), program);
        current = program;
    }
}

void Device::SetTextures(Stage stage, unsigned first, unsigned count, Texture* const* textures) {
    if (!requireMain_("texture binding") || first >= SlotCount) {
        return;
    }
    count = std::min(count, SlotCount - first);
    GLuint names[SlotCount];
    for (unsigned i = 0; i < count; ++i) {
        names[i] = textures[i] != nullptr ? textures[i]->name : 0;
    }
    glBindTextures(unitBase(stage) + first, GLsizei(count), names);
}

void Device::SetSamplers(Stage stage, unsigned first, unsigned count, Sampler* const* samplers) {
    if (!requireMain_("sampler binding") || first >= SlotCount) {
        return;
    }
    count = std::min(count, SlotCount - first);
    GLuint names[SlotCount];
    for (unsigned i = 0; i < count; ++i) {
        names[i] = samplers[i] != nullptr ? samplers[i]->name : 0;
    }
    glBindSamplers(unitBase(stage) + first, GLsizei(count), names);
}

void Device::SetRasterState(const RasterState* state) {
    makeCurrent_();
    static const RasterState defaults;
    const RasterState& s = state != nullptr ? *state : defaults;
    glPolygonMode(GL_FRONT_AND_BACK, s.fill);
    if (s.cull == GL_NONE) {
        glDisable(GL_CULL_FACE);
    } else {
        glEnable(GL_CULL_FACE);
        glCullFace(s.cull);
    }
    // The upper-left clip origin also turns GL's sense of winding, so counter-clockwise
    // on screen is GL's counter-clockwise as in Direct3D.
    glFrontFace(s.frontCounterClockwise ? GL_CCW : GL_CW);
    if (s.depthBias != 0.0f || s.slopeScaledDepthBias != 0.0f) {
        glEnable(GL_POLYGON_OFFSET_FILL);
        // GL 4.5 has no bias clamp; the clamp value is not applied.
        glPolygonOffset(s.slopeScaledDepthBias, s.depthBias);
    } else {
        glDisable(GL_POLYGON_OFFSET_FILL);
    }
    if (s.depthClip) {
        glDisable(GL_DEPTH_CLAMP);
    } else {
        glEnable(GL_DEPTH_CLAMP);
    }
    scissor_ = s.scissor;
    if (s.scissor) {
        glEnable(GL_SCISSOR_TEST);
    } else {
        glDisable(GL_SCISSOR_TEST);
    }
}

void Device::SetBlendState(const BlendState* state, const float factor[4]) {
    makeCurrent_();
    static const BlendState defaults = [] {
        BlendState b;
        for (BlendState::Target& t : b.targets) {
            t = {false, GL_ONE, GL_ZERO, GL_FUNC_ADD, GL_ONE, GL_ZERO, GL_FUNC_ADD, 15};
        }
        return b;
    }();
    const BlendState& s = state != nullptr ? *state : defaults;
    if (s.alphaToCoverage) {
        glEnable(GL_SAMPLE_ALPHA_TO_COVERAGE);
    } else {
        glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE);
    }
    const unsigned entries = s.independent ? MaxOutputs : 1;
    for (unsigned i = 0; i < entries; ++i) {
        const BlendState::Target& t = s.targets[i];
        const bool r = t.writeMask & 1, g = t.writeMask & 2, b = t.writeMask & 4, a = t.writeMask & 8;
        if (!s.independent) {
            // Entry 0 serves every target.
            t.enable ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
            if (t.enable) {
                glBlendFuncSeparate(t.src, t.dst, t.srcAlpha, t.dstAlpha);
                glBlendEquationSeparate(t.op, t.opAlpha);
            }
            glColorMask(r, g, b, a);
            break;
        }
        t.enable ? glEnablei(GL_BLEND, i) : glDisablei(GL_BLEND, i);
        if (t.enable) {
            glBlendFuncSeparatei(i, t.src, t.dst, t.srcAlpha, t.dstAlpha);
            glBlendEquationSeparatei(i, t.op, t.opAlpha);
        }
        glColorMaski(i, r, g, b, a);
    }
    const float zero[4] = {0, 0, 0, 0};
    const float* f = factor != nullptr ? factor : zero;
    glBlendColor(f[0], f[1], f[2], f[3]);
}

void Device::SetDepthState(const DepthState* state) {
    makeCurrent_();
    static const DepthState defaults;
    const DepthState& s = state != nullptr ? *state : defaults;
    if (s.test) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(s.func);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    glDepthMask(s.write ? GL_TRUE : GL_FALSE);
    depthWrite_ = s.write;
}

bool Device::prepareDraw_() {
    if (!requireMain_("draw")) {
        return false;
    }
    runPendingDeletes_();
    InputLayout* layout = layout_;
    if (layout == nullptr) {
        // Draws without an input layout read no attributes (vertex-id quads).
        if (boundLayout_ != nullptr || !emptyBound_) {
            glBindVertexArray(emptyArray_);
            boundLayout_ = nullptr;
            emptyBound_ = true;
        }
        glVertexArrayElementBuffer(emptyArray_, indexBuffer_);
        return true;
    }
    if (layout->vao == 0) {
        glCreateVertexArrays(1, &layout->vao);
        for (const InputLayout::Attribute& a : layout->attributes) {
            glEnableVertexArrayAttrib(layout->vao, a.location);
            if (a.format->integer) {
                glVertexArrayAttribIFormat(layout->vao, a.location, a.format->components, a.format->type,
                                           a.offset);
            } else {
                glVertexArrayAttribFormat(layout->vao, a.location, a.format->components, a.format->type,
                                          a.format->normalized, a.offset);
            }
            glVertexArrayAttribBinding(layout->vao, a.location, 0);
        }
    }
    if (layout->boundBuffer != vertexBuffer_ || layout->boundStride != vertexStride_ ||
        layout->boundOffset != vertexOffset_) {
        glVertexArrayVertexBuffer(layout->vao, 0, vertexBuffer_, vertexOffset_, GLsizei(vertexStride_));
        layout->boundBuffer = vertexBuffer_;
        layout->boundStride = vertexStride_;
        layout->boundOffset = vertexOffset_;
    }
    if (layout->boundIndices != indexBuffer_) {
        glVertexArrayElementBuffer(layout->vao, indexBuffer_);
        layout->boundIndices = indexBuffer_;
    }
    if (boundLayout_ != layout) {
        glBindVertexArray(layout->vao);
        boundLayout_ = layout;
        emptyBound_ = false;
    }
    return true;
}

void Device::Draw(unsigned vertexCount, unsigned startVertex) {
    if (prepareDraw_()) {
        glDrawArrays(topology_, GLint(startVertex), GLsizei(vertexCount));
    }
}

void Device::DrawIndexed(unsigned indexCount, unsigned startIndex, int baseVertex) {
    if (indexBuffer_ == 0) {
        Report("indexed draw without an index buffer");
        return;
    }
    if (prepareDraw_()) {
        const uintptr_t offset = indexOffset_ + uintptr_t(startIndex) * indexSize_;
        glDrawElementsBaseVertex(topology_, GLsizei(indexCount), indexType_,
                                 reinterpret_cast<const void*>(offset), baseVertex);
    }
}

}  // namespace Talvek::Gpu
