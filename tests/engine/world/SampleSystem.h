// A test system with one column of every attribute kind, registered in declaration order,
// shared by the attribute and data-tree tests.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/foundation/math/Color.h"
#include "engine/foundation/math/Vector2.h"
#include "engine/foundation/math/Vector3.h"
#include "engine/foundation/math/Vector4.h"
#include "engine/world/EntitySystem.h"

namespace Talvek {

class SampleSystem : public EntitySystem {
public:
    static constexpr unsigned Id = 240;

    unsigned SystemId() const override { return Id; }
    bool Init() override {
        RegisterColumn<&defaultCount_>(count_);
        RegisterColumn<&defaultLayer_>(layer_);
        RegisterColumn<&defaultSpeed_>(speed_);
        RegisterColumn<&defaultVisible_>(visible_);
        RegisterColumn<&defaultLabel_>(label_);
        RegisterColumn<&defaultTint_>(tint_);
        RegisterColumn<&defaultUv_>(uv_);
        RegisterColumn<&defaultOffset_>(offset_);
        RegisterColumn<&defaultPlane_>(plane_);
        RegisterColumn<nullptr>(ids_);
        RegisterColumn<nullptr>(points_);
        RegisterColumn<nullptr>(names_);
        RegisterColumn<nullptr>(flags_);
        return PostInit();
    }

    // Registers the attributes once, however many test files ask.
    static bool Register() {
        static const bool registered = [] {
            RegisterAttribute<SampleSystem, unsigned, &SampleSystem::count_, &defaultCount_>("Count");
            RegisterAttribute<SampleSystem, uint8_t, &SampleSystem::layer_, &defaultLayer_>("Layer");
            RegisterAttribute<SampleSystem, float, &SampleSystem::speed_, &defaultSpeed_>("Speed");
            RegisterAttribute<SampleSystem, bool, &SampleSystem::visible_, &defaultVisible_>("Visible");
            RegisterAttribute<SampleSystem, FixedString, &SampleSystem::label_, &defaultLabel_>("Label");
            RegisterAttribute<SampleSystem, Color, &SampleSystem::tint_, &defaultTint_>("Tint");
            RegisterAttribute<SampleSystem, Vector2, &SampleSystem::uv_, &defaultUv_>("UV");
            RegisterAttribute<SampleSystem, Vector3, &SampleSystem::offset_, &defaultOffset_>("Offset");
            RegisterAttribute<SampleSystem, Vector4, &SampleSystem::plane_, &defaultPlane_>("Plane");
            RegisterAttribute<SampleSystem, std::vector<unsigned>, &SampleSystem::ids_>("Ids");
            RegisterAttribute<SampleSystem, std::vector<Vector3>, &SampleSystem::points_>("Points");
            RegisterAttribute<SampleSystem, std::vector<FixedString>, &SampleSystem::names_>("Names");
            RegisterAttribute<SampleSystem, std::vector<bool>, &SampleSystem::flags_>("Flags");
            return true;
        }();
        return registered;
    }

    static inline const unsigned defaultCount_ = 7;
    static inline const uint8_t defaultLayer_ = 3;
    static inline const float defaultSpeed_ = 1.5f;
    static inline const bool defaultVisible_ = true;
    static inline const FixedString defaultLabel_{"none"};
    static inline const Color defaultTint_{1, 0, 0, 1};
    static inline const Vector2 defaultUv_{0.5f, 0.5f};
    static inline const Vector3 defaultOffset_{0, 1, 0};
    static inline const Vector4 defaultPlane_{0, 0, 1, 0};

    std::vector<unsigned> count_;
    std::vector<uint8_t> layer_;
    std::vector<float> speed_;
    std::vector<uint32_t> visible_;
    std::vector<FixedString> label_;
    std::vector<Color> tint_;
    std::vector<Vector2> uv_;
    std::vector<Vector3> offset_;
    std::vector<Vector4> plane_;
    std::vector<std::vector<unsigned>> ids_;
    std::vector<std::vector<Vector3>> points_;
    std::vector<std::vector<FixedString>> names_;
    std::vector<std::vector<uint32_t>> flags_;

private:
    static inline const bool registered_ = Register();
};

}  // namespace Talvek
