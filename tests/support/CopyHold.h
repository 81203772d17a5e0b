#pragma once

#include "store/ShopSync.h"

#include <QCoroTask>
#include <QTimer>

#include <coroutine>
#include <cstddef>
#include <vector>

// Holds every whole copy of a server shop read while it lives once `after` lines of it are read,
// until letGo(): the rest of the till (its saves, their sending, the announcements) goes on
// meanwhile, on the server worker too, as it does while a long copy is read.
class CopyHold final {
  public:
    explicit CopyHold(std::size_t after) {
        ShopSync::afterCopyPiece = [this, after](std::size_t read) { return wait(read >= after); };
    }
    ~CopyHold() {
        ShopSync::afterCopyPiece = nullptr;
        letGo();
    }
    CopyHold(const CopyHold&) = delete;
    CopyHold& operator=(const CopyHold&) = delete;

    // Whether a copy waits here now.
    bool holding() const { return !m_waiting.empty(); }
    // The copies go on, from the event loop; none is held any more.
    void letGo() {
        m_letGo = true;
        for (const std::coroutine_handle<> waiting : std::exchange(m_waiting, {}))
            QTimer::singleShot(0, [waiting] { waiting.resume(); });
    }

  private:
    struct Opened {
        CopyHold* hold;
        bool await_ready() const noexcept { return hold->m_letGo; }
        void await_suspend(std::coroutine_handle<> waiting) const { hold->m_waiting.push_back(waiting); }
        void await_resume() const noexcept {}
    };
    QCoro::Task<> wait(bool hold) {
        if (hold)
            co_await Opened{this};
    }

    bool m_letGo = false;
    std::vector<std::coroutine_handle<>> m_waiting;
};
