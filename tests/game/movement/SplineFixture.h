// Entity trees for the spline tests: a "Path" entity with a Spline component whose children
// stand at the given points (a child given as nullopt has no transform).
#pragma once

#include <optional>
#include <vector>

#include "game/movement/SplineSystem.h"
#include "tests/game/physics/EntityFixture.h"

namespace Quillmoor::Testing {

class SplineFixture : public EntityFixture {
protected:
    Talvek::EntityHandle path(const std::vector<std::optional<Talvek::Vector3>>& points) {
        Talvek::Test::ConceptDesc desc{"Path", "Path", {}, {}};
        for (const Record& record : {transformAt({0, 0, 0}), Record(SplineSystem::Id)}) {
            desc.components.push_back({record.Type(), record.Bytes()});
        }
        for (const auto& point : points) {
            Talvek::Test::ConceptDesc child{"Point", "Point", {}, {}};
            if (point) {
                const Record transform = transformAt(*point);
                child.components.push_back({transform.Type(), transform.Bytes()});
            }
            desc.children.push_back(child);
        }
        blocks_.push_back(std::make_unique<Talvek::Test::ConceptBlock>(desc));
        Talvek::EntityHandle out;
        world_->CreateEntityImmediate(out, blocks_.back()->Root(), Talvek::EntityHandle::None);
        return out;
    }
};

}  // namespace Quillmoor::Testing
