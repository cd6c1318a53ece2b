// The creator of one concrete class U for a factory of base T. Plants hold no data; the
// engine's plants are static objects that no factory owns.
#pragma once

namespace Talvek {

template <class T>
class FactoryPlantBase {
public:
    virtual ~FactoryPlantBase() = default;
    // A new default-constructed object.
    virtual T* Create() const = 0;
    // Copies the state of source into the existing object destination (both of the plant's class).
    virtual void Copy(T*& destination, T* source) const = 0;
};

template <class T, class U>
class FactoryPlant : public FactoryPlantBase<T> {
public:
    T* Create() const override { return new U(); }
    void Copy(T*& destination, T* source) const override {
        *static_cast<U*>(destination) = *static_cast<U*>(source);
    }
};

}  // namespace Talvek
