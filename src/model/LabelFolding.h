#pragma once

#include <QString>

// A label as a search compares it: letter case and accents set aside ("Crème" and "creme" fold
// alike), so that typing finds a label however it was written.
QString foldLabel(const QString& label);
