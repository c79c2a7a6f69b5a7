#include "models/customers/whatsapp_number.h"

#include <gtest/gtest.h>

namespace erp {
namespace {

// The numbers the invoice summary and the job card messages are sent to:
// both clean a number up alike; only the invoice summary refuses a number
// that is not 11 to 15 digits long.
TEST(WhatsAppNumberTest, NumbersAsTypedBecomeTheDigitsOfTheLink)
{
    struct Case {
        const char *typed;
        const char *digits;
        bool complete;
    };
    const Case cases[] = {
        // Invoice summary examples.
        {"+91 98765 43210", "919876543210", true},
        {"0091 9876543210", "919876543210", true},
        {"09876543210", "919876543210", true},
        {"9876543210", "919876543210", true},
        {"(971) 50-123-4567", "971501234567", true},
        {"12345678", "12345678", false},
        {"1234567890123456", "1234567890123456", false},
        {"", "", false},
        // Job card message examples.
        {"98765 43210", "919876543210", true},
        {"0091 98765-43210", "919876543210", true},
        {" (987) 654-3210 ", "919876543210", true},
        {"447911123456", "447911123456", true},
        {"12345", "12345", false},
        {"abc", "", false},
        {"+ - ()", "", false},
        // The bounds of a whole number.
        {"123456789012345", "123456789012345", true},
        {"12345678901", "12345678901", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        const QString digits = WhatsAppNumber::digits(QString::fromUtf8(c.typed));
        EXPECT_EQ(digits.toStdString(), std::string(c.digits));
        EXPECT_EQ(WhatsAppNumber::isComplete(digits), c.complete);
    }
}

} // namespace
} // namespace erp
