#pragma once

#include <QString>

namespace erp {

// A LIKE pattern that finds `text` anywhere in a value, the text's own
// wildcards escaped; use with ESCAPE '\'.
class LikePattern {
public:
    // SQLite refuses a LIKE pattern above 50,000 bytes ("LIKE or GLOB pattern
    // too complex"); no one types a search this long, but a paste can be.
    static constexpr qsizetype kMaxSearchLength = 200;

    // The search text a store binds: at most kMaxSearchLength characters,
    // never ending in half a surrogate pair. A store that binds its search
    // elsewhere too (an exact match, an index) cuts it with this first, so
    // every part of the query looks for the same text.
    static QString searchText(const QString &text)
    {
        if (text.size() <= kMaxSearchLength)
            return text;
        QString cut = text.left(kMaxSearchLength);
        if (cut.back().isHighSurrogate())
            cut.chop(1);
        return cut;
    }

    static QString contains(const QString &text)
    {
        QString escaped = searchText(text);
        escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
            .replace(QLatin1Char('%'), QStringLiteral("\\%"))
            .replace(QLatin1Char('_'), QStringLiteral("\\_"));
        return QLatin1Char('%') + escaped + QLatin1Char('%');
    }
};

} // namespace erp
