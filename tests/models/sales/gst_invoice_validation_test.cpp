/*
 * Checks the rules a line must meet before it may go on a GST invoice: an HSN code and a usable
 * tax rate. itemError judges one line and returns an optional message, while validate walks a list
 * of lines and throws StateError with the message of the first bad one. Other bill types are
 * exempt from both rules, and the tests cover that on each path.
 */
#include "models/sales/gst_invoice_validation.h"

#include "utils/erp_error.h"

#include <gtest/gtest.h>

#include <limits>

namespace erp {
namespace {

const QString kHsn = GstInvoiceValidation::kHsnMissing;
const QString kRate = GstInvoiceValidation::kBadRate;

// The rate may be a number or numeric text from 0 to 100, both ends included; blank text, words,
// null, infinity and NaN are refused. The HSN code is judged first: the row lacking both code and
// rate expects the HSN message. On the bill types without GST even a rate of 500 or -3 passes.
TEST(GstInvoiceValidationTest, ItemRules)
{
    struct Case {
        QString billType;
        QString hsn;
        QVariant rate;
        QString expected; // empty: acceptable
    };
    const QList<Case> cases{
        {QStringLiteral(" gst "), QStringLiteral("8525"), 18, {}},
        {QStringLiteral("GST"), QStringLiteral("8525"), 0, {}},
        {QStringLiteral("GST"), QStringLiteral("8525"), 100.0, {}},
        {QStringLiteral("GST"), QStringLiteral("8525"), QStringLiteral(" 18 "), {}},
        {QStringLiteral("GST"), QStringLiteral("8525"), 100.01, kRate},
        {QStringLiteral("GST"), QStringLiteral("8525"), -1, kRate},
        {QStringLiteral("GST"), QStringLiteral("8525"), QStringLiteral(""), kRate},
        {QStringLiteral("GST"), QStringLiteral("8525"), QStringLiteral("eighteen"), kRate},
        {QStringLiteral("GST"), QStringLiteral("8525"), QVariant(), kRate},
        {QStringLiteral("GST"), QStringLiteral("8525"), std::numeric_limits<double>::infinity(), kRate},
        {QStringLiteral("GST"), QStringLiteral("8525"), std::numeric_limits<double>::quiet_NaN(), kRate},
        {QStringLiteral("GST"), QStringLiteral("  "), 18, kHsn},
        {QStringLiteral("GST"), QString(), QVariant(), kHsn},
        {QStringLiteral("BILL"), QString(), QVariant(), {}},
        {QStringLiteral("NON-GST"), QString(), 500, {}},
        {QString(), QString(), -3, {}},
    };
    for (const Case &c : cases) {
        const auto error = GstInvoiceValidation::itemError(c.billType, c.hsn, c.rate);
        // No error is turned into an empty string, so one comparison covers acceptable and refused
        // rows.
        EXPECT_EQ(error.value_or(QString()), c.expected)
            << c.billType.toStdString() << " / " << c.hsn.toStdString() << " / " << c.rate.toString().toStdString();
    }
}

TEST(GstInvoiceValidationTest, ValidateRaisesTheFirstBadLine)
{
    // An invalid hsn leaves the key out of the row altogether, which is how a line without any
    // stored code looks.
    auto line = [](const QVariant &hsn, const QVariant &rate) {
        QVariantMap row;
        if (hsn.isValid())
            row.insert(QStringLiteral("hsn_code"), hsn);
        row.insert(QStringLiteral("gst_percentage"), rate);
        return row;
    };
    // The second line has a bad rate and the fourth has no HSN code. Expecting the rate message
    // therefore proves that lines are checked in order and that the first failure wins.
    const QList<QVariantMap> lines{line(QStringLiteral("8525"), 18), line(QStringLiteral("8525"), 140),
                                   line(QStringLiteral("9987"), 18), line(QVariant(), 18)};
    try {
        GstInvoiceValidation::validate(QStringLiteral("GST"), lines);
        // FAIL leaves the test at once, so the checks below do not run when nothing was thrown.
        FAIL() << "expected a failure";
    } catch (const StateError &error) {
        EXPECT_EQ(error.message(), kRate);
    }
    EXPECT_NO_THROW(GstInvoiceValidation::validate(QStringLiteral("BILL"), lines));
    EXPECT_NO_THROW(GstInvoiceValidation::validate(QStringLiteral("GST"), {lines[0], lines[2]}));
}

} // namespace
} // namespace erp
