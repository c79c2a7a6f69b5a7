#pragma once

#include <QString>

namespace erp {

// The number a WhatsApp chat link is addressed to, from a mobile or WhatsApp
// number as the user typed it. Invoices and job cards clean it up alike.
class WhatsAppNumber {
public:
    // Digits only; then a leading "00" is dropped, the trunk "0" of an
    // eleven-digit number is dropped (a number dialled either way reaches
    // nobody through a chat link) and exactly ten digits get the country
    // code 91. Empty when the text holds no digit.
    static QString digits(const QString &number);

    // A whole international number, 11 to 15 digits: the invoice summary is
    // sent to nothing shorter or longer.
    static bool isComplete(const QString &digits);
};

} // namespace erp
