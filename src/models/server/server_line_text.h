#pragma once

#include <QString>

namespace erp {

// How the line fields of the server sale, quotation and purchase forms read
// what the user types, and how they show a stored value again. A text that
// does not read leaves a marker the save refuses: 0 for a quantity, -1 for a
// price or GST percentage.
class ServerLineText {
public:
    // A whole number (surrounding spaces ignored); 0 for anything else ("2.5").
    static qint64 quantity(const QString &text);
    // A finite decimal number; -1 for anything else ("", "abc", "inf").
    static double decimal(const QString &text);
    // The shortest decimal text that reads back to the value, ".0" after a
    // whole value ("1500.0", "18.0", "99.99").
    static QString decimalText(double value);
};

} // namespace erp
