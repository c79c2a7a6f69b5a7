#include "models/gst/gst_monthly_set_off.h"

#include <gtest/gtest.h>

namespace erp {
namespace {

const int kApril = GstMonthlySetOff::monthOf(2026, 4);
const int kMay = GstMonthlySetOff::monthOf(2026, 5);

// Heads in paise, IGST first as GstHeads keeps them.
GstHeads heads(qint64 igst, qint64 cgst, qint64 sgst)
{
    return {igst, cgst, sgst};
}

struct ChainCase {
    const char *name;
    GstHeads broughtForward;
    QList<GstMonthHeads> months;
    // Per month in calendar order: brought forward, payable, carried forward.
    QList<std::array<GstHeads, 3>> expected;
};

class MonthlySetOff : public testing::TestWithParam<ChainCase> {};

TEST_P(MonthlySetOff, CarriesEachHeadsUnusedCreditToTheNextMonth)
{
    const QList<GstMonthSetOff> chained = GstMonthlySetOff::chain(GetParam().broughtForward, GetParam().months);
    ASSERT_EQ(chained.size(), GetParam().expected.size());
    for (qsizetype i = 0; i < chained.size(); ++i) {
        SCOPED_TRACE(GstMonthlySetOff::label(chained.at(i).month).toStdString());
        EXPECT_EQ(chained.at(i).broughtForward, GetParam().expected.at(i)[0]);
        EXPECT_EQ(chained.at(i).setOff.payable, GetParam().expected.at(i)[1]);
        EXPECT_EQ(chained.at(i).setOff.carriedForward, GetParam().expected.at(i)[2]);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MonthlySetOff,
    testing::Values(
        // April's 400 + 400 against credit 500 + 400 leaves 100 CGST; May owes
        // 500 - 100 and 500.
        ChainCase{
            "AprilsCreditPaysMay",
            {},
            {{kMay, heads(0, 50000, 50000), {}}, {kApril, heads(0, 40000, 40000), heads(0, 50000, 40000)}},
            {{GstHeads{}, GstHeads{}, heads(0, 10000, 0)}, {heads(0, 10000, 0), heads(0, 40000, 50000), GstHeads{}}}},
        // A month's credit never pays an earlier month's tax.
        ChainCase{"LaterCreditWaitsForLaterTax",
                  heads(0, 0, 2500),
                  {{kApril, heads(0, 50000, 0), {}}, {kMay, {}, heads(0, 20000, 0)}},
                  {{heads(0, 0, 2500), heads(0, 50000, 0), heads(0, 0, 2500)},
                   {heads(0, 0, 2500), GstHeads{}, heads(0, 20000, 2500)}}},
        // A return taking back more credit than May took lowers what April
        // carried; rows of one month given apart are one month.
        ChainCase{"AReturnLowersTheCarriedCredit",
                  {},
                  {{kApril, {}, heads(0, 10000, 0)}, {kMay, {}, heads(0, -3000, 0)}, {kMay, {}, heads(0, -1000, 0)}},
                  {{GstHeads{}, GstHeads{}, heads(0, 10000, 0)}, {heads(0, 10000, 0), GstHeads{}, heads(0, 6000, 0)}}},
        // IGST credit brought forward pays CGST, then SGST, as the law orders.
        ChainCase{"BroughtIgstPaysTheOtherHeads",
                  heads(30000, 0, 0),
                  {{kApril, heads(0, 20000, 20000), {}}},
                  {{heads(30000, 0, 0), heads(0, 0, 10000), GstHeads{}}}}),
    [](const testing::TestParamInfo<ChainCase> &param) { return std::string(param.param.name); });

TEST(GstMonthlySetOff, MonthsReadFromStoredDatesAndNameThemselves)
{
    EXPECT_EQ(GstMonthlySetOff::monthOf(QVariant(QStringLiteral("2026-05-06T11:20:00.000"))), kMay);
    EXPECT_EQ(GstMonthlySetOff::monthOf(QVariant(QStringLiteral("not a date"))), -1);
    EXPECT_EQ(GstMonthlySetOff::label(kApril), QStringLiteral("Apr 2026"));
    EXPECT_EQ(GstMonthlySetOff::carriedForward(heads(1, 2, 3), {}), heads(1, 2, 3));
}

} // namespace
} // namespace erp
