// A callback bound to an object: two words (object, stub), no allocation, one indirect call.
// Delegates are plain values; they never own their object. Callers test Empty() and skip
// an empty delegate.
#pragma once

#include <utility>

namespace Talvek {

// Base of the parameter records passed by reference to DelegateEx<DelegateParameter&, void>.
struct DelegateParameter {};

template <typename Arg, typename Ret>
class DelegateEx {
public:
    using Stub = Ret (*)(void* object, Arg argument);

    DelegateEx() = default;
    DelegateEx(void* object, Stub stub) : object_(object), stub_(stub) {}

    // Binds a member function of C, fixed at compile time, to an object.
    template <class C, Ret (C::*Method)(Arg)>
    static DelegateEx FromMethod(C* object) {
        return DelegateEx(object, &methodStub_<C, Method>);
    }

    // Binds a const member function of C to an object.
    template <class C, Ret (C::*Method)(Arg) const>
    static DelegateEx FromConstMethod(const C* object) {
        return DelegateEx(const_cast<C*>(object), &constMethodStub_<C, Method>);
    }

    // Binds a plain function; the object word is passed through unused.
    template <Ret (*Function)(Arg)>
    static DelegateEx FromFunction() {
        return DelegateEx(nullptr, &functionStub_<Function>);
    }

    // A delegate that does nothing (and returns a default value), but is not empty.
    static DelegateEx NoOp() { return DelegateEx(nullptr, &noOpStub_); }
    // The do-nothing delegate bound to an object: for an update or a state callback that must
    // be registered but has nothing to do. Two of them compare equal only for one object.
    static DelegateEx BindNoOp(void* object) { return DelegateEx(object, &noOpStub_); }

    // True when no stub is bound.
    bool Empty() const { return stub_ == nullptr; }
    explicit operator bool() const { return stub_ != nullptr; }

    // Calls the bound function; the delegate must not be empty.
    Ret operator()(Arg argument) const { return stub_(object_, std::forward<Arg>(argument)); }

    void* Object() const { return object_; }
    Stub StubFunction() const { return stub_; }

    bool operator==(const DelegateEx& other) const {
        return object_ == other.object_ && stub_ == other.stub_;
    }
    bool operator!=(const DelegateEx& other) const { return !(*this == other); }

private:
    template <class C, Ret (C::*Method)(Arg)>
    static Ret methodStub_(void* object, Arg argument) {
        return (static_cast<C*>(object)->*Method)(std::forward<Arg>(argument));
    }

    template <class C, Ret (C::*Method)(Arg) const>
    static Ret constMethodStub_(void* object, Arg argument) {
        return (static_cast<const C*>(object)->*Method)(std::forward<Arg>(argument));
    }

    template <Ret (*Function)(Arg)>
    static Ret functionStub_(void*, Arg argument) {
        return Function(std::forward<Arg>(argument));
    }

    static Ret noOpStub_(void*, Arg) {
        if constexpr (!std::is_void_v<Ret>) {
            return Ret{};
        }
    }

    void* object_ = nullptr;
    Stub stub_ = nullptr;
};

}  // namespace Talvek
