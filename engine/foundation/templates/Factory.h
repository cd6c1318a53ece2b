// Creates objects of base T by type id through registered plants. Derived factories hear of
// every created and destroyed object through the two hooks. Not locked: plants are registered
// while the libraries load, objects are made on one thread.
#pragma once

#include <vector>

#include "engine/foundation/templates/FactoryPlant.h"
#include "engine/foundation/core/Log.h"

namespace Talvek {

template <class T>
class Factory {
public:
    // count empty plant slots; a growable factory extends its table when a plant is
    // registered beyond it.
    Factory(unsigned count, bool growable) : growable_(growable), plants_(count, nullptr) {}
    Factory(const Factory&) = default;
    Factory& operator=(const Factory&) = default;
    virtual ~Factory() = default;

    // Puts the plant in slot id, replacing an earlier one. A fixed factory refuses an id
    // beyond its table (with a log line).
    void RegisterFactoryPlant(unsigned id, FactoryPlantBase<T>* plant) {
        if (id >= plants_.size()) {
            if (!growable_) {
                Log::Error("factory plant %u refused: the factory has %zu fixed slots", id, plants_.size());
                return;
            }
            plants_.resize(id + 1, nullptr);
        }
        plants_[id] = plant;
    }

    // A new object from the plant of id, announced to OnCreateInstance; null when no plant
    // is registered for id.
    T* CreateInstance(unsigned id) {
        FactoryPlantBase<T>* plant = Plant(id);
        if (plant == nullptr) {
            return nullptr;
        }
        T* object = plant->Create();
        OnCreateInstance(object);
        return object;
    }

    // Announces the object to OnDestroyInstance, deletes it and clears the pointer (null ignored).
    void DestroyInstance(T*& object) {
        if (object == nullptr) {
            return;
        }
        OnDestroyInstance(object);
        delete object;
        object = nullptr;
    }

    // Copies source into destination with the plant of id (nothing when there is none).
    void CopyInstance(unsigned id, T*& destination, T* source) {
        if (FactoryPlantBase<T>* plant = Plant(id)) {
            plant->Copy(destination, source);
        }
    }

    // The plant of id, null when none.
    FactoryPlantBase<T>* Plant(unsigned id) const { return id < plants_.size() ? plants_[id] : nullptr; }
    bool Growable() const { return growable_; }

    virtual void OnCreateInstance(T* object) {}
    virtual void OnDestroyInstance(T* object) {}

protected:
    bool growable_;
    std::vector<FactoryPlantBase<T>*> plants_;
};

}  // namespace Talvek
