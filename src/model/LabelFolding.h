#pragma once

#include <QString>

// A label as a search compares it: letter case and accents set aside ("Crème" and "creme" fold
// alike), so that typing finds a label however it was written.
QString foldLabel(const QString& label);

// What makes two labels the same article: folded as above, white space left out ("Farine T55"
// and "farine  t55" are one). Two inventory lines may not share it, and a label typed that shares
// it with another spelling is asked about.
QString labelIdentity(const QString& label);
