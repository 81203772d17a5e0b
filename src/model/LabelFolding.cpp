#include "model/LabelFolding.h"

QString foldLabel(const QString& label) {
    const QString decomposed = label.normalized(QString::NormalizationForm_KD);
    QString folded;
    folded.reserve(decomposed.size());
    for (const QChar c : decomposed)
        if (c.category() != QChar::Mark_NonSpacing)
            folded += c;
    // "œ" and "æ" have no decomposition: spelled out as a reader types them.
    return folded.toCaseFolded()
        .replace(QChar(0x0153), QLatin1String("oe"))
        .replace(QChar(0x00E6), QLatin1String("ae"));
}

QString labelIdentity(const QString& label) {
    QString folded = foldLabel(label);
    folded.removeIf([](QChar c) { return c.isSpace(); });
    return folded;
}
