#pragma once

#include "core/WaitForTask.h"

#include <string>

template <typename T> T await(QCoro::Task<T> task) {
    return waitForTask(std::move(task));
}

// The message of the error a task ends with, or "" when it succeeds.
template <typename T> std::string awaitError(QCoro::Task<T> task) {
    try {
        waitForTask(std::move(task));
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}
