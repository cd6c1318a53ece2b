// The ordered post-processing passes of one camera. The chain input (the camera's first
// render target) feeds the first pass in effect, each pass in effect reads the output of
// the nearest pass in effect before it, and the output of the last pass in effect is what
// the frame shows for the camera. A pass is in effect when it is enabled and has an output
// (a placeholder slot has none). The chain owns its passes (RemoveCompositor hands one back).
// A disabled pass does not render and its output is not read: the passes after it read
// past it, and disabling the last pass in effect removes its effect from the frame (the
// camera then shows the output of the pass in effect before it, or the chain input). Keep
// it so: rendering a disabled pass, or still showing a disabled last pass's output, would
// make disabling a pass cost time or change nothing on the screen.
//
// The chains of one graphics system draw through one full-screen quad of that system, made
// by its first chain's Init and freed by its last chain's Deinit (each system is a GL context
// of its own, so a quad is never shared across systems). Passes are made by name from the process-wide factory table, which
// static initialisers fill before the game starts and which is only read afterwards.
// Threads: Init, Deinit and the editing operations run where the camera system's component
// hooks run (main thread); Render and DrawFullscreenQuad in Game::DrawFrame.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace Talvek {

class CompositorBase;
class GraphicsSystem;
template <class Objects>
class PerSystemShare;
class RenderTarget;
class VertexBuffer;
class VertexFormat;

class CompositorChain {
public:
    using Factory = CompositorBase* (*)(GraphicsSystem*);
    enum AddDirection : unsigned { Front = 0, Back = 1 };

    static constexpr unsigned QuadStride = 20;

    explicit CompositorChain(GraphicsSystem* graphics) : graphics_(graphics) {}
    // Not copyable: the chain owns its compositors.
    CompositorChain(const CompositorChain&) = delete;
    CompositorChain& operator=(const CompositorChain&) = delete;

    // Pass name -> factory. A pass class registers with RegisterPass; a later registration
    // under a name replaces the earlier one.
    static std::map<std::string, Factory>& CompositorTable();
    // Registers the pass class Pass under Pass::Name, made as new Pass(graphics). Returns true,
    // to initialise a static marker of the pass's file:
    //   const bool registered = CompositorChain::RegisterPass<Fog>();
    template <class Pass>
    static bool RegisterPass() {
        CompositorTable()[Pass::Name] = [](GraphicsSystem* graphics) -> CompositorBase* { return new Pass(graphics); };
        return true;
    }
    // A new pass from the name's factory (neither initialised nor added), or null for a name
    // that is not registered.
    CompositorBase* Create(const std::string& name) const;

    // Takes a share of its graphics system's full-screen quad (the system's first chain makes
    // it). Always true.
    [[nodiscard]] bool Init();
    // Gives the share back (the system's last chain frees the quad), then deinitialises and
    // deletes every pass. A chain that was not initialised only drops its passes.
    void Deinit();

    void Input(RenderTarget* target);
    RenderTarget* Input() const { return input_; }
    // The output of the last pass in effect, or the chain input when none is.
    RenderTarget* Output() const;
    const std::vector<CompositorBase*>& Compositors() const { return compositors_; }

    // Appends (Back) or inserts at the front (Front) an initialised pass. An empty name
    // becomes the number of passes before it ("0" for the first); a name already taken
    // keeps its pass, and the new pass then has no name.
    void AddCompositor(CompositorBase* compositor, const std::string& name, AddDirection direction);
    // Reserves a named place holding a placeholder, filled later by SetCompositor.
    void AddCompositorSlot(const std::string& name, AddDirection direction);
    // Deinitialises and deletes the pass under the name and puts the given one in its place;
    // false (nothing changes) for a name the chain does not have.
    bool SetCompositor(const std::string& name, CompositorBase* compositor);
    // Takes the pass out of the chain without deinitialising or deleting it.
    void RemoveCompositor(CompositorBase* compositor);
    // Puts a disabled pass back in effect / takes it out; it stays in the chain. Passes that
    // are not in the chain are ignored.
    void EnableCompositor(CompositorBase* compositor);
    void DisableCompositor(CompositorBase* compositor);
    bool CompositorEnabled(const CompositorBase* compositor) const;
    // The pass under the name, or null.
    CompositorBase* GetCompositor(const std::string& name) const;

    // Renders every enabled pass in order, each from its current input.
    void Render();
    // Benchmark timing: while a clock is set, Render waits for the device before and after each
    // pass it renders and hands the clock the pass and the seconds it took. Null (the default)
    // renders without waiting. Main thread only.
    using PassClock = void (*)(const CompositorBase* pass, double seconds);
    static void TimePasses(PassClock clock) { passClock_ = clock; }
    // Draws the system's quad as a 4-vertex triangle strip (the pass's material is bound).
    void DrawFullscreenQuad();

    // The system's chains initialised and not yet deinitialised.
    static unsigned Count(GraphicsSystem* graphics);
    // The system's quad while it has chains, else null.
    static VertexBuffer* FullscreenQuad(GraphicsSystem* graphics);

private:
    // The position of the pass, or the vector's size when it is not in the chain.
    size_t find_(const CompositorBase* compositor) const;
    std::string getCompositorName_(unsigned index) const;
    void shiftNames_(unsigned from, int by);
    // Rebuilds every pass's input from the chain input and the passes in effect.
    void relink_();
    bool inEffect_(size_t index) const;
    void renderTimed_(CompositorBase* compositor);

    struct Quad {
        VertexBuffer* vertices = nullptr;
        VertexFormat* format = nullptr;
    };
    static PerSystemShare<Quad>& quads_();

    std::vector<CompositorBase*> compositors_;
    std::vector<bool> enabled_;   // parallel to compositors_
    std::map<std::string, unsigned> names_;
    GraphicsSystem* graphics_;
    RenderTarget* input_ = nullptr;
    const Quad* quad_ = nullptr;   // the system's, from Init to Deinit

    static PassClock passClock_;
};

}  // namespace Talvek
