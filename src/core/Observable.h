#pragma once

#include <functional>
#include <utility>
#include <vector>

// A value that tells its observers, synchronously and in the order they registered, when an
// assignment changes it. `Same` decides whether two values count as equal.
template <typename T, typename Same = std::equal_to<T>> class Observable final {
  public:
    using Observer = std::function<void(const T&)>;

    explicit Observable(T initial = T{}) : m_value(std::move(initial)) {}
    Observable(const Observable&) = delete;
    Observable& operator=(const Observable&) = delete;

    const T& value() const { return m_value; }

    void set(T value) {
        if (Same{}(m_value, value))
            return;
        m_value = std::move(value);
        // Observers may register or leave while being told; work on a copy of the list.
        const auto observers = m_observers;
        for (const auto& entry : observers)
            entry.second(m_value);
    }

    int subscribe(Observer observer) {
        m_observers.emplace_back(++m_lastId, std::move(observer));
        return m_lastId;
    }

    void unsubscribe(int id) {
        std::erase_if(m_observers, [id](const auto& entry) { return entry.first == id; });
    }

  private:
    T m_value;
    std::vector<std::pair<int, Observer>> m_observers;
    int m_lastId = 0;
};
