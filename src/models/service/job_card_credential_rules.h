#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace erp {

// Which job card categories keep device login details, which fields each one
// shows, and the text form of a 3x3 lock pattern (points 1 to 9 row by row
// from the top left, in drawing order, each once). The category is trimmed
// and compared exactly.
class JobCardCredentialRules {
public:
    static bool supports(const QString &category);
    static bool showsUsername(const QString &category);
    static bool showsPattern(const QString &category);
    // The recorder's video encryption password and the CCTV mobile app login.
    static bool showsCctvExtendedFields(const QString &category);
    static QString defaultLabel(const QString &category);

    // Keeps the values 1 to 9 in order, each at its first occurrence.
    static QList<int> normalizePattern(const QList<int> &points);
    // "1-5-9"; the empty text for no points.
    static QString encodePattern(const QList<int> &points);
    // Reads the numbers between any other characters ("1, 5 -> 9"), then
    // normalises them.
    static QList<int> decodePattern(const QString &text);
    // None for an empty pattern or one of 4 points or more.
    static std::optional<QString> patternError(const QList<int> &points);
};

} // namespace erp
