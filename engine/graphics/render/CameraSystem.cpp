#include "engine/graphics/render/CameraSystem.h"

#include <cmath>
#include <string_view>

#include "engine/foundation/core/Log.h"
#include "engine/foundation/math/Angle.h"
#include "engine/foundation/threads/SyncPoint.h"
#include "engine/graphics/device/GraphicsSystem.h"
#include "engine/graphics/device/RenderTarget.h"
#include "engine/graphics/render/Camera.h"
#include "engine/graphics/render/ComponentLookup.h"
#include "engine/graphics/render/CompositorBase.h"
#include "engine/graphics/render/CompositorChain.h"
#include "engine/graphics/render/RenderQueue.h"
#include "engine/world/GameFactory.h"

namespace Talvek {

const Color CameraSystem::defaultClearColor_(0, 0, 0, 1);
const float CameraSystem::defaultNear_ = 0.01f;
const float CameraSystem::defaultFar_ = 10000.0f;
const float CameraSystem::defaultFovY_ = 45.0f;
const bool CameraSystem::defaultComposite_ = true;
const bool CameraSystem::defaultIsMainCamera_ = false;
const bool CameraSystem::defaultUICamera_ = false;
const bool CameraSystem::defaultClearColors_ = true;
const bool CameraSystem::defaultClearDepth_ = true;
const bool CameraSystem::defaultBindDepth_ = false;
const unsigned CameraSystem::defaultPriority_ = 0;
const unsigned CameraSystem::defaultMRTGroupSize_ = 4;
const unsigned CameraSystem::defaultCameraId_ = NoCamera;
const Matrix CameraSystem::defaultView_;
const Matrix CameraSystem::defaultProjection_;
const Vector2 CameraSystem::defaultViewportSize_(1, 1);
const bool CameraSystem::defaultUpdateFlag_ = true;

CameraSystem* CameraSystem::mainSystem_ = nullptr;
unsigned* CameraSystem::mainComponent_ = nullptr;

namespace {
const SystemRegistrar cameraRegistrar(CameraSystem::Id, &CameraSystem::Create);

constexpr unsigned MaxGroupSize = 4;   // the most targets one group binds
}  // namespace

// The attribute order fixes the packed record of concept and world files.
const bool CameraSystem::attributesRegistered_ = [] {
    using S = CameraSystem;
    RegisterAttribute<S, Color, &S::clearColor_, &defaultClearColor_>("ClearColor");
    RegisterAttribute<S, float, &S::near_, &defaultNear_>("Near");
    RegisterAttribute<S, float, &S::far_, &defaultFar_>("Far");
    RegisterAttribute<S, float, &S::fovY_, &defaultFovY_>("FovY");
    RegisterAttribute<S, bool, &S::composite_, &defaultComposite_>("Composite");
    RegisterAttribute<S, bool, &S::isMainCamera_, &defaultIsMainCamera_>("IsMainCamera");
    RegisterAttribute<S, bool, &S::uiCamera_, &defaultUICamera_>("UICamera");
    RegisterAttribute<S, bool, &S::clearColors_, &defaultClearColors_>("ClearColors");
    RegisterAttribute<S, bool, &S::clearDepth_, &defaultClearDepth_>("ClearDepth");
    RegisterAttribute<S, bool, &S::bindDepth_, &defaultBindDepth_>("BindDepth");
    RegisterAttribute<S, unsigned, &S::priority_, &defaultPriority_>("Priority");
    RegisterAttribute<S, unsigned, &S::mrtGroupSize_, &defaultMRTGroupSize_>("MRTGroupSize");
    RegisterAttribute<S, std::vector<FixedString>, &S::targetName_>("Target_Name");
    RegisterAttribute<S, std::vector<FixedString>, &S::targetFormat_>("Target_Format");
    RegisterAttribute<S, std::vector<unsigned>, &S::targetIndex_>("Target_Index");
    RegisterAttribute<S, std::vector<FixedString>, &S::compositorName_>("Compositor_Name");
    return true;
}();

EntitySystem* CameraSystem::Create() { return new CameraSystem; }

CameraHandle CameraSystem::MainCamera() { return CameraHandle(mainSystem_, mainComponent_); }

bool CameraSystem::Init() {
    RegisterColumn<&defaultClearColor_>(clearColor_);
    RegisterColumn<&defaultNear_>(near_);
    RegisterColumn<&defaultFar_>(far_);
    RegisterColumn<&defaultFovY_>(fovY_);
    RegisterColumn<&defaultComposite_>(composite_);
    RegisterColumn<nullptr>(graphicsCamera_);
    RegisterColumn<nullptr>(transform_);
    RegisterColumn<&defaultView_>(view_);
    RegisterColumn<&defaultProjection_>(projection_);
    RegisterColumn<&defaultCameraId_>(cameraId_);
    RegisterColumn<&defaultIsMainCamera_>(isMainCamera_);
    RegisterColumn<&defaultUICamera_>(uiCamera_);
    RegisterColumn<&defaultClearColors_>(clearColors_);
    RegisterColumn<&defaultClearDepth_>(clearDepth_);
    RegisterColumn<&defaultBindDepth_>(bindDepth_);
    RegisterColumn<&defaultPriority_>(priority_);
    RegisterColumn<nullptr>(renderTargets_);
    RegisterColumn<&defaultMRTGroupSize_>(mrtGroupSize_);
    RegisterColumn<nullptr>(targetName_);
    RegisterColumn<nullptr>(targetFormat_);
    RegisterColumn<nullptr>(targetIndex_);
    RegisterColumn<nullptr>(compositorName_);
    RegisterColumn<nullptr>(compositors_);
    RegisterColumn<&defaultViewportSize_>(viewportSize_);
    RegisterColumn<&defaultUpdateFlag_>(updateAttributes_);
    RegisterColumn<&defaultUpdateFlag_>(updateProjection_);
    return PostInit();
}

bool CameraSystem::PostInit() {
    RegisterUpdate(3, DelegateEx<float, void>::FromMethod<CameraSystem, &CameraSystem::UpdateCamera>(this));
    return true;
}

Vector2 CameraSystem::screenSize_() const {
    const GameFactory* factory = World() != nullptr ? World()->FactoryPtr() : nullptr;
    if (factory == nullptr || factory->GraphicsSystem() == nullptr) {
        return Vector2(1, 1);
    }
    return factory->GraphicsSystem()->Size();
}

float CameraSystem::uiFovY_(unsigned index) const {
    const float z = transform_[index].Exists() ? std::fabs(transform_[index].Position().z) : 1.0f;
    return Radian(2.0f * std::atan(0.5f * screenSize_().y / z)).Degrees();
}

void CameraSystem::createTargets_(unsigned index, Camera& camera) {
    const auto& names = targetName_[index];
    const unsigned n = static_cast<unsigned>(names.size());
    unsigned g = mrtGroupSize_[index];
    if (g == 0 || g > MaxGroupSize) {
        // A group binds one to four targets; anything else would divide by zero or overrun
        // the bind table.
        Log::Error("camera of entity %u: MRTGroupSize %u is not 1 to 4; 4 is used", ComponentEntity(index).Handle(), g);
        g = MaxGroupSize;
    }
    const unsigned groups = n / g + (n % g != 0 ? 1 : 0);
    GraphicsSystem* graphics = World()->Factory().GraphicsSystem();
    const Vector2 size = screenSize_();
    auto& targets = renderTargets_[index];
    targets.assign(groups, {});
    camera.MRTGroupCount(groups);
    for (unsigned k = 0; k < groups; ++k) {
        for (unsigned j = k * g; j < k * g + g && j < n; ++j) {
            const bool rgba = j < targetFormat_[index].size() && targetFormat_[index][j].View() == "RGBA";
            RenderTarget* target = nullptr;
            graphics->CreateRenderTarget(target);
            // Refused: reported by the GPU layer; the camera then draws into an empty target.
            (void)target->Init(size, rgba ? RGBA8 : R32Float, true, true);
            targets[k].push_back(target);
        }
        camera.RenderTargets(targets[k], k);
    }
}

void CameraSystem::createChain_(unsigned index, Camera& camera) {
    auto* chain = new CompositorChain(World()->Factory().GraphicsSystem());
    compositors_[index] = chain;
    (void)chain->Init();   // a refused output was reported by the GPU layer; the chain passes nothing on
    for (const FixedString& name : compositorName_[index]) {
        const std::string text(name.View());
        CompositorBase* compositor = chain->Create(text);
        if (compositor == nullptr) {
            Log::Error("camera of entity %u: no compositor is registered as \"%s\"; the pass is left out",
                       ComponentEntity(index).Handle(), text.c_str());
            continue;
        }
        compositor->Init();
        chain->AddCompositor(compositor, text, CompositorChain::Back);
    }
    camera.CompositorChain(chain);
}

void CameraSystem::AwakeComponent(unsigned* component) {
    const unsigned i = *component;
    GraphicsSystem* graphics = World()->FactoryPtr() != nullptr ? World()->Factory().GraphicsSystem() : nullptr;
    auto* camera = new Camera(graphics);
    graphicsCamera_[i] = camera;
    camera->ClearColor(clearColor_[i]);
    camera->ClearRenderTarget(clearColors_[i] != 0);
    camera->BindDepth(bindDepth_[i] != 0);
    camera->ClearDepth(clearDepth_[i] != 0);
    camera->Composite(composite_[i] != 0);
    // The stored priority orders the cameras (equal ones in registration order).
    camera->Priority(priority_[i]);
    // A world without a graphics system (a tool's, a test's) gets cameras without targets.
    if (!targetName_[i].empty() && graphics != nullptr) {
        createTargets_(i, *camera);
    }
    if (!compositorName_[i].empty() && graphics != nullptr) {
        createChain_(i, *camera);
    }
    UpdateProjection(component);
    viewportSize_[i] = screenSize_();
    transform_[i] = ComponentEntity(i).Get<TransformHandle>();

    RenderQueue* queue = World()->FactoryPtr() != nullptr ? World()->Factory().RenderQueue() : nullptr;
    cameraId_[i] = queue != nullptr ? queue->RegisterCamera(camera) : NoCamera;
    if (isMainCamera_[i] != 0) {
        if (mainSystem_ != nullptr && mainComponent_ != nullptr) {
            mainSystem_->isMainCamera_[*mainComponent_] = 0;
        }
        mainSystem_ = this;
        mainComponent_ = component;
        if (queue != nullptr) {
            queue->MainCamera(cameraId_[i]);
        }
    }
    if (uiCamera_[i] != 0) {
        fovY_[i] = uiFovY_(i);
        UpdateProjection(component);
        if (queue != nullptr) {
            queue->UICamera(cameraId_[i]);
        }
    }
}

void CameraSystem::DeinitComponent(unsigned* component) {
    const unsigned i = *component;
    if (mainSystem_ == this && mainComponent_ == component) {
        mainSystem_ = nullptr;
        mainComponent_ = nullptr;
    }
    RenderQueue* queue = World()->FactoryPtr() != nullptr ? World()->Factory().RenderQueue() : nullptr;
    if (queue != nullptr && cameraId_[i] != NoCamera) {
        queue->UnregisterCamera(cameraId_[i]);
    }
    cameraId_[i] = NoCamera;
    if (compositors_[i] != nullptr) {
        compositors_[i]->Deinit();
        delete compositors_[i];
        compositors_[i] = nullptr;
    }
    GraphicsSystem* graphics = World()->FactoryPtr() != nullptr ? World()->Factory().GraphicsSystem() : nullptr;
    for (auto& group : renderTargets_[i]) {
        for (RenderTarget*& target : group) {
            target->Deinit();
            graphics->DestroyRenderTarget(target);
        }
    }
    renderTargets_[i].clear();
    delete graphicsCamera_[i];
    graphicsCamera_[i] = nullptr;
}

void CameraSystem::Deinit() {
    if (mainSystem_ == this) {
        mainSystem_ = nullptr;
        mainComponent_ = nullptr;
    }
    EntitySystem::Deinit();
}

void CameraSystem::UpdateProjection(unsigned* component) {
    const unsigned i = *component;
    const Vector2 size = screenSize_();
    projection_[i] = Matrix::PerspectiveFOV(Degree(fovY_[i]), size.x / size.y, near_[i], far_[i]);
    updateProjection_[i] = true;
}

template <void (CameraSystem::*Copy)(void*)>
void CameraSystem::queueCopy_(unsigned* component) {
    const auto call = DelegateEx<void*, void>::FromMethod<CameraSystem, Copy>(this);
    SyncPoint* sync = World()->FactoryPtr() != nullptr ? World()->Factory().SyncPoint() : nullptr;
    if (sync != nullptr) {
        sync->AddDeferredCall(call, component, 0);
    } else {
        // Without a handshake (a world driven by hand) the copy is made at once.
        call(component);
    }
}

void CameraSystem::UpdateCamera(float) {
    const Vector2 screen = screenSize_();
    ForEachActiveRun([&](unsigned begin, unsigned end) {
        for (unsigned i = begin; i < end; ++i) {
            unsigned* component = ComponentHandle(i);
            if (transform_[i].Exists()) {
                // The inverse of rotation times scale and translation: each axis divided by
                // its squared length.
                const Matrix& w = transform_[i].World();
                const Vector3 t(w[0][3], w[1][3], w[2][3]);
                Matrix& v = view_[i];
                for (int k = 0; k < 3; ++k) {
                    const Vector3 c(w[0][k], w[1][k], w[2][k]);
                    const double length = std::sqrt(double(c.x) * c.x + double(c.y) * c.y + double(c.z) * c.z);
                    const float s = static_cast<float>(1.0 / length);
                    v[k][0] = c.x * s * s;
                    v[k][1] = c.y * s * s;
                    v[k][2] = c.z * s * s;
                    v[k][3] = -c.Dot(t) * s * s;
                }
                for (int c = 0; c < 4; ++c) {
                    v[3][c] = w[3][c];
                }
            }
            queueCopy_<&CameraSystem::UpdateCameraView>(component);
            const Vector2 delta = viewportSize_[i] - screen;
            if (delta.y * delta.y + delta.x * delta.x > 0.0001f) {
                viewportSize_[i] = screen;
                if (uiCamera_[i] != 0) {
                    fovY_[i] = uiFovY_(i);
                }
                UpdateProjection(component);
            }
            if (updateProjection_[i]) {
                updateProjection_[i] = false;
                queueCopy_<&CameraSystem::UpdateCameraProjection>(component);
            }
            if (updateAttributes_[i]) {
                updateAttributes_[i] = false;
                queueCopy_<&CameraSystem::UpdateCameraAttribs>(component);
            }
        }
    });
}

void CameraSystem::UpdateCameraView(void* component) {
    const unsigned i = *static_cast<unsigned*>(component);
    if (graphicsCamera_[i] != nullptr) {
        graphicsCamera_[i]->View(view_[i]);
    }
}

void CameraSystem::UpdateCameraProjection(void* component) {
    const unsigned i = *static_cast<unsigned*>(component);
    if (graphicsCamera_[i] != nullptr) {
        graphicsCamera_[i]->Projection(projection_[i]);
    }
}

void CameraSystem::UpdateCameraAttribs(void* component) {
    const unsigned i = *static_cast<unsigned*>(component);
    if (graphicsCamera_[i] != nullptr) {
        graphicsCamera_[i]->ClearColor(clearColor_[i]);
        graphicsCamera_[i]->Composite(composite_[i] != 0);
        graphicsCamera_[i]->Priority(priority_[i]);
    }
}

void CameraHandle::RecomputeView() {
    const TransformHandle& transform = system_->transform_[*component_];
    if (transform.Exists()) {
        system_->view_[*component_] = transform.World().AffineInversed();
    }
}

}  // namespace Talvek
