#pragma once

#include "db/ServerQueries.h"

#include <QString>

#include <functional>

// The writes announced on servers (LISTEN/NOTIFY), heard on the server worker thread and told on
// the user-interface thread, so that every till showing a server shop follows what the others
// write.
class ServerNotifications final {
  public:
    using Handler = std::function<void(const StoreChange&)>;
    // Why writes may have been missed: listening could not start or stopped (the server went away).
    using LostHandler = std::function<void(const QString& reason)>;
    // The shops given to an account, or the account itself, changed (its name).
    using AccessHandler = std::function<void(const QString& account)>;
    // Listens to `server` (one listening connection per server, made on the server worker) and calls
    // `handler` on the user-interface thread for each write announced there, `lost` when listening
    // fails. Gives the number that unsubscribe takes.
    // `access`, when given, is told of each change of an account's rights announced there.
    static int subscribe(const QString& server, Handler handler, LostHandler lost, AccessHandler access = {});
    static void unsubscribe(int subscription);
    // Listens to `server` again if it stopped (before reading what may have been missed).
    static void listen(const QString& server);
    // Whether a connection listens to `server` (server worker thread).
    static bool isListening(const QString& server);
    // Closes the listening connections (server worker thread; before it stops).
    static void closeListeners();
};
