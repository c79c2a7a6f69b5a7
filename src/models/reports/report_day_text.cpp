/*
 * Recognises plainly written dates by looking at fixed byte positions, without a general date
 * parser. isPlain makes all the checks, and plain builds the day only after it succeeds. The
 * helpers check no bounds, so the length test must come first.
 */
#include "models/reports/report_day_text.h"

namespace erp {

namespace {

bool digit(char c)
{
    return c >= '0' && c <= '9';
}

int number(QByteArrayView text, qsizetype from, qsizetype count)
{
    int value = 0;
    // The places must already be known to hold digits: "23" gives 2 * 10 + 3.
    for (qsizetype i = from; i < from + count; ++i)
        value = value * 10 + (text[i] - '0');
    return value;
}

// Digits at the given places, the other places holding `separators` in turn.
bool shaped(QByteArrayView text, qsizetype from, qsizetype to, const char *pattern)
{
    for (qsizetype i = from; i < to; ++i) {
        // A '9' in the pattern stands for any digit; other characters must match exactly.
        const char want = pattern[i - from];
        if (want == '9' ? !digit(text[i]) : text[i] != want)
            return false;
    }
    return true;
}

int daysInMonth(int year, int month)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // The month must be 1 to 12, as it indexes the table. 2000 and 2024 are leap years, 1900 is
    // not.
    return month == 2 && leap ? 29 : kDays[month - 1];
}

} // namespace

bool ReportDayText::isPlain(QByteArrayView text)
{
    const qsizetype size = text.size();
    if (size != 10 && size != 16 && size != 19 && size != 23 && size != 26)
        return false;
    const char *c = text.data();
    // A coarse test that still lets month 19 or day 39 through; the range check at the end refuses
    // them.
    if (!digit(c[0]) || c[0] == '0' || !digit(c[1]) || !digit(c[2]) || !digit(c[3]) || c[4] != '-' ||
        (c[5] != '0' && c[5] != '1') || !digit(c[6]) || c[7] != '-' || c[8] < '0' || c[8] > '3' || !digit(c[9]))
        return false;
    if (size > 10) {
        // The shape is tested before number() reads the hour. A leading 2 would still admit 24 to
        // 29, hence the last condition.
        if ((text[10] != 'T' && text[10] != ' ') || !shaped(text, 11, 16, "99:99") || text[11] > '2' ||
            text[14] > '5' || number(text, 11, 2) > 23)
            return false;
        if (size > 16 && (!shaped(text, 16, 19, ":99") || text[17] > '5'))
            return false;
        // The one pattern serves both lengths, as only its first four characters are used for 23.
        if (size > 19 && !shaped(text, 19, size, ".999999"))
            return false;
    }
    const int month = number(text, 5, 2);
    const int day = number(text, 8, 2);
    // The month is checked first so that daysInMonth gets a valid one. 2023-02-29 fails,
    // 2024-02-29 passes.
    return month >= 1 && month <= 12 && day >= 1 && day <= daysInMonth(number(text, 0, 4), month);
}

std::optional<QDate> ReportDayText::plain(QByteArrayView text)
{
    if (!isPlain(text))
        return std::nullopt;
    return QDate(number(text, 0, 4), number(text, 5, 2), number(text, 8, 2));
}

} // namespace erp
