#pragma once

// The replacement installed for an interface (by tests, by the benchmark), not owned; without
// one, the caller's default serves. Used by the clock, the folders, the pickers and questions.
template <typename Interface> class Replaceable final {
  public:
    static Interface& current(Interface& fallback) { return installed() ? *installed() : fallback; }
    static void install(Interface* replacement) { installed() = replacement; }

  private:
    static Interface*& installed() {
        static Interface* replacement = nullptr;
        return replacement;
    }
};
