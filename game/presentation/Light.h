// The base of the deferred lights (point, directional, box, projector). A light belongs to
// the entity system that made it; while it lives it is linked into the LightManager's list,
// through which the "Lighting" pass draws it into its output.
// Threads: the owning system writes a light's values on the update thread; Publish copies
// them, at the frame seam, into the values Render reads on the main thread, so a frame is
// drawn with one consistent set while the next update runs.
#pragma once

namespace Quillmoor {

class Light {
public:
    Light() = default;
    Light(const Light&) = delete;
    Light& operator=(const Light&) = delete;
    virtual ~Light() = default;

    // Starts loading the light's volume model and material.
    virtual void Load() {}
    // Gives back what Load took.
    virtual void Unload() {}
    // Draws the light into the bound target from the published values; nothing while its
    // resources load (main thread).
    virtual void Render() {}
    // Copies the values the update thread wrote into those Render reads (at the seam).
    virtual void Publish() { drawnEnabled_ = enabled_; }

    // Only enabled lights are drawn; game code may switch a light directly.
    bool Enabled() const { return enabled_; }
    void Enabled(bool enabled) { enabled_ = enabled; }
    // The flag as last published (main thread).
    bool DrawnEnabled() const { return drawnEnabled_; }

    // The list links (the LightManager's list only).
    Light* next_ = nullptr;
    Light* prev_ = nullptr;

protected:
    bool enabled_ = true;
    bool drawnEnabled_ = true;
};

}  // namespace Quillmoor
