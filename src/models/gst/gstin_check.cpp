/*
 * Computes the last character of a GSTIN from the 14 before it and compares the two. Both
 * comparing methods trim and upper-case the text themselves, since they index its last character
 * directly, and take a null check character as not computable.
 */
#include "models/gst/gstin_check.h"

namespace erp {

namespace {

constexpr int kBase = 36;

// 0-9 for digits, 10-35 for A-Z, -1 for anything else.
int base36(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'Z')
        return u - u'A' + 10;
    return -1;
}

QChar digit36(int value)
{
    return value < 10 ? QChar(u'0' + value) : QChar(u'A' + value - 10);
}

} // namespace

QChar GstinCheck::checkCharacter(const QString &gstin)
{
    const QString value = gstin.trimmed().toUpper();
    if (value.size() < 14)
        return {};
    int sum = 0;
    for (qsizetype i = 0; i < 14; ++i) {
        const int code = base36(value.at(i));
        if (code < 0)
            return {};
        const int product = code * (i % 2 == 0 ? 1 : 2);
        // Adds the two base-36 digits of the product: Z in second place gives 35 * 2 = 70, which
        // counts as 1 + 34 = 35.
        sum += product / kBase + product % kBase;
    }
    // The outer remainder turns 36 into 0 when the sum is a multiple of 36, as digit36 covers only
    // 0 to 35.
    return digit36((kBase - sum % kBase) % kBase);
}

bool GstinCheck::checkCharacterMatches(const QString &gstin)
{
    const QString value = gstin.trimmed().toUpper();
    const QChar check = checkCharacter(value);
    return value.size() == 15 && !check.isNull() && value.at(14) == check;
}

QString GstinCheck::warning(const QString &gstin)
{
    const QString value = gstin.trimmed().toUpper();
    const QChar check = checkCharacter(value);
    if (value.size() != 15 || check.isNull() || value.at(14) == check)
        return {};
    return QStringLiteral("The check character of this GSTIN should be ") + check + QStringLiteral(", not ") +
           value.at(14) + QStringLiteral(".");
}

} // namespace erp
