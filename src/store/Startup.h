#pragma once

#include <QCoroTask>

// Makes sure the support directory exists and opens the preferences store.
QCoro::Task<> prepareStorage();
// Loads the stored company record (creating it on the first start), saves and publishes it.
QCoro::Task<> loadEntreprise();
// Publishes the stored selected shop id.
QCoro::Task<> loadSelectedBoutique();
// Sends, in the background, this till's journal of each server shop of the company that holds writes
// not yet sent (saves made offline, a transfer's line) and whose shop is not open: they reach the
// server without the shop being opened again.
QCoro::Task<> sendWaitingJournals();
