#pragma once

#include <memory>

// The one object of type T in the process, made on first use. Tests drop it to start afresh.
// A class with a private constructor names ProcessInstance<itself> a friend.
template <typename T> class ProcessInstance final {
  public:
    static T& get() {
        std::unique_ptr<T>& held = holder();
        if (!held)
            held.reset(new T);
        return *held;
    }
    static void reset() { holder().reset(); }
    static bool exists() { return holder() != nullptr; }

  private:
    static std::unique_ptr<T>& holder() {
        static std::unique_ptr<T> held;
        return held;
    }
};
