/*
 * Answers field questions by matching the category against three fixed names, and converts lock
 * patterns between lists and text. The pattern functions all pass through normalizePattern, so
 * encoding, decoding and the length check agree on which points count.
 */
#include "models/service/job_card_credential_rules.h"

#include <QStringList>

namespace erp {

namespace {

const QString kCctv = QStringLiteral("CCTV");
const QString kComputer = QStringLiteral("Computer & Laptop");
const QString kMobile = QStringLiteral("Mobile");

// The message in patternError spells this number out, so the two have to change together.
constexpr int kMinimumPatternPoints = 4;

} // namespace

bool JobCardCredentialRules::supports(const QString &category)
{
    const QString key = category.trimmed();
    return key == kCctv || key == kComputer || key == kMobile;
}

bool JobCardCredentialRules::showsUsername(const QString &category)
{
    const QString key = category.trimmed();
    return key == kCctv || key == kComputer;
}

bool JobCardCredentialRules::showsPattern(const QString &category)
{
    const QString key = category.trimmed();
    return key == kCctv || key == kMobile;
}

bool JobCardCredentialRules::showsCctvExtendedFields(const QString &category)
{
    return category.trimmed() == kCctv;
}

QString JobCardCredentialRules::defaultLabel(const QString &category)
{
    const QString key = category.trimmed();
    if (key == kCctv)
        return QStringLiteral("CCTV Login Details");
    if (key == kComputer)
        return QStringLiteral("Computer / Laptop Login");
    if (key == kMobile)
        return QStringLiteral("Mobile Lock");
    // Reached for a category that supports() rejects, so callers get a usable label for any text.
    return QStringLiteral("Device Login");
}

QList<int> JobCardCredentialRules::normalizePattern(const QList<int> &points)
{
    QList<int> kept;
    for (const int point : points) {
        // Dropping repeats keeps the drawing order: 5, 1, 5, 12, 9 becomes 5, 1, 9.
        if (point >= 1 && point <= 9 && !kept.contains(point))
            kept.append(point);
    }
    return kept;
}

QString JobCardCredentialRules::encodePattern(const QList<int> &points)
{
    QStringList parts;
    for (const int point : normalizePattern(points))
        parts.append(QString::number(point));
    return parts.join(QLatin1Char('-'));
}

QList<int> JobCardCredentialRules::decodePattern(const QString &text)
{
    QList<int> points;
    QString piece;
    // Ends the current run of digits. Without a separator the digits form one number: "1-5-9"
    // gives three points, but "159" is read as 159 and dropped when normalised.
    const auto flush = [&points, &piece] {
        if (piece.isEmpty())
            return;
        bool ok = false;
        const int value = piece.toInt(&ok);
        // A run of digits too long to read counts as 0, which normalising drops.
        points.append(ok ? value : 0);
        piece.clear();
    };
    for (const QChar ch : text) {
        if (ch >= QLatin1Char('0') && ch <= QLatin1Char('9'))
            piece.append(ch);
        else
            flush();
    }
    // The loop flushes only on a non-digit, so a number at the very end of the text is still
    // pending here.
    flush();
    return normalizePattern(points);
}

std::optional<QString> JobCardCredentialRules::patternError(const QList<int> &points)
{
    // Counts what is left after normalising: 1, 1, 2, 3 has three points and is refused, while a
    // list of only invalid values counts as empty and passes.
    const qsizetype count = normalizePattern(points).size();
    if (count > 0 && count < kMinimumPatternPoints)
        return QStringLiteral("Pattern must contain at least 4 points.");
    return std::nullopt;
}

} // namespace erp
