#pragma once

#include <QString>

namespace erp {

// A LIKE pattern that finds `text` anywhere in a value, the text's own
// wildcards escaped; use with ESCAPE '\'.
class LikePattern {
public:
    static QString contains(const QString &text)
    {
        QString escaped = text;
        escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
            .replace(QLatin1Char('%'), QStringLiteral("\\%"))
            .replace(QLatin1Char('_'), QStringLiteral("\\_"));
        return QLatin1Char('%') + escaped + QLatin1Char('%');
    }
};

} // namespace erp
