#pragma once

#include <QString>

namespace erp {

class Customer;

// The number a customer's WhatsApp messages (due reminder, ledger statement)
// go to. Unlike the invoice rule it keeps an 11-digit trunk number and any
// other shape as typed: only blanks and punctuation go.
class CustomerWhatsAppNumber {
public:
    // The WhatsApp text, or the mobile when that is blank, trimmed; every
    // character but digits and "+" removed; one leading "+" dropped; ten
    // characters starting with 6 to 9 get "91" in front. Empty: no number.
    static QString of(const Customer &customer);
    static QString of(const QString &whatsapp, const QString &mobile);
};

} // namespace erp
