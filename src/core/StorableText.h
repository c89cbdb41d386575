#pragma once

#include <QString>

// Whether the database can hold a text exactly as typed: a NUL would end it early, and an
// unpaired surrogate has no UTF-8 form (the engine would swallow the next character with it).
inline bool storableText(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.unicode() == 0)
            return false;
        if (c.isHighSurrogate()) {
            if (i + 1 >= text.size() || !text[i + 1].isLowSurrogate())
                return false;
            ++i;
        } else if (c.isLowSurrogate()) {
            return false;
        }
    }
    return true;
}
