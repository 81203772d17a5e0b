#pragma once

#include "model/Boutique.h"

#include <QCoroTask>

class QWidget;

// The backup and restore that the user starts: each reports its outcome itself, in a transient
// message on the window of `screen` and in the log, and lets no error escape.
QCoro::Task<> backupShopDatabase(QWidget* screen, Boutique shop);
QCoro::Task<> restoreShopDatabase(QWidget* screen, Boutique shop);
// The day's automatic copy of a shop opened in `screen`; a failure is shown in red on its window
// and work goes on.
QCoro::Task<> backUpAutomatically(QWidget* screen, QString shopId);
