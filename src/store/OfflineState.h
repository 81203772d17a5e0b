#pragma once

#include <QString>

#include <QSet>
#include <cstdint>
#include <memory>

#include <unordered_set>

// What a server shop's lines waiting for the server are, for the lists' marks.
struct WaitingLines {
    std::unordered_set<std::int64_t> ids; // the lines written (as the lists show them)
    QSet<QString> labels;                 // the labels those writes touch
};

// Whether a till works from its copy of a server shop, and what waits for the server.
struct OfflineState {
    // The lists read the till's copy and saves go into its journal: the server is away, or writes
    // made while it was are still being sent.
    bool offline = false;
    QString reason; // why the server could not be reached, when it could not
    std::int64_t waiting = 0;
    std::int64_t toReview = 0; // writes the server refused, for the user to keep or drop
    // The till's copy was never read whole from the server (the server went away first): the lists
    // show only what it holds (this till's waiting writes, what was heard of).
    bool copyIncomplete = false;
    std::shared_ptr<const WaitingLines> lines = std::make_shared<WaitingLines>();

    bool operator==(const OfflineState&) const = default;
};
