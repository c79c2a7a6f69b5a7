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
    for (qsizetype i = from; i < from + count; ++i)
        value = value * 10 + (text[i] - '0');
    return value;
}

// Digits at the given places, the other places holding `separators` in turn.
bool shaped(QByteArrayView text, qsizetype from, qsizetype to, const char *pattern)
{
    for (qsizetype i = from; i < to; ++i) {
        const char want = pattern[i - from];
        if (want == '9' ? !digit(text[i]) : text[i] != want)
            return false;
    }
    return true;
}

} // namespace

std::optional<QDate> ReportDayText::plain(QByteArrayView text)
{
    const qsizetype size = text.size();
    if (size != 10 && size != 16 && size != 19 && size != 23 && size != 26)
        return std::nullopt;
    if (!shaped(text, 0, 10, "9999-99-99") || text[0] == '0' || text[5] > '1' || text[8] > '3')
        return std::nullopt;
    if (size > 10) {
        if ((text[10] != 'T' && text[10] != ' ') || !shaped(text, 11, 16, "99:99") || text[11] > '2' ||
            text[14] > '5' || number(text, 11, 2) > 23)
            return std::nullopt;
        if (size > 16 && (!shaped(text, 16, 19, ":99") || text[17] > '5'))
            return std::nullopt;
        if (size > 19 && !shaped(text, 19, size, ".999999"))
            return std::nullopt;
    }
    const int year = number(text, 0, 4);
    const int month = number(text, 5, 2);
    const int day = number(text, 8, 2);
    if (month < 1 || month > 12 || day < 1 || day > QDate(year, month, 1).daysInMonth())
        return std::nullopt;
    return QDate(year, month, day);
}

} // namespace erp
