#pragma once

#include <QByteArrayView>
#include <QDate>

#include <optional>

namespace erp {

// The calendar day of a stored date written in the plain form nearly every
// row holds: "yyyy-MM-dd", optionally followed by " HH:mm" or "THH:mm",
// ":ss" and ".zzz" or six fraction digits, with a real month, day and hour.
// These are exactly the texts whose first ten characters are their day; any
// other text answers none here and is left to the lenient date reader.
class ReportDayText {
public:
    static std::optional<QDate> plain(QByteArrayView text);
    // Whether the text is of that form, without making the day.
    static bool isPlain(QByteArrayView text);
};

} // namespace erp
