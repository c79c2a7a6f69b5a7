/*
 * Checks which amounts, dates, times and quotation line numbers a job card save refuses, and that
 * the values on the edge are stored. Each case starts from a good card or line and replaces one
 * value, so the sentence expected can only be about that value. Refusals go through saveCard
 * inside expectRefusedUnchanged, for a new card and, for the card's own fields, for a stored one
 * too. The edge test saves for real and reads the rows back.
 */
#include "database/boundaries/refusal_check.h"
#include "support/job_card_fixture.h"

namespace erp::test {
namespace {

class JobCardBoundsTest : public JobCardTest {
protected:
    // Starts from the fixture's card values; insert replaces the key if it is already there, so
    // the card never holds two values for one field.
    static QVariantMap card(const char *key, const QVariant &value)
    {
        QVariantMap values = cardValues();
        values.insert(QString::fromLatin1(key), value);
        return values;
    }
    // The figures agree as they stand, 1 times 500.0 making 500.0, but the total is not worked out
    // again when another key is replaced. A quantity of 1,000,000,000 still goes with a total of
    // 500.0.
    static QVariantMap quotedLine(const char *key, const QVariant &value)
    {
        QVariantMap line = map({{"product_name", text("Site survey")},
                                {"item_type", text("Labour")},
                                {"quantity", 1},
                                {"rate", 500.0},
                                {"total", 500.0}});
        line.insert(QString::fromLatin1(key), value);
        return line;
    }
};

TEST_F(JobCardBoundsTest, NewAndSavedCardsRefuseImpossibleAmountsDatesAndTimes)
{
    struct Case {
        const char *name;
        const char *key;
        QVariant value;
        QString sentence;
    };
    QList<Case> cases = {
        {"NaN estimate", "estimate_amount", kNaN, QStringLiteral("Job Card estimate amount must be a valid amount.")},
        {"infinite estimate", "estimate_amount", kInfinity,
         QStringLiteral("Job Card estimate amount must be a valid amount.")},
        {"infinite balance", "balance_amount", -kInfinity,
         QStringLiteral("Job Card balance amount must be a valid amount.")},
        {"25:99", "delivery_time", text("25:99"), QStringLiteral("Job Card delivery time is not a valid time.")},
        {"24:00", "delivery_time", text("24:00"), QStringLiteral("Job Card delivery time is not a valid time.")},
        {"12:60", "delivery_time", text("12:60"), QStringLiteral("Job Card delivery time is not a valid time.")},
        {"SQL as time", "delivery_time", text("17:00' OR 1=1 --"),
         QStringLiteral("Job Card delivery time is not a valid time.")},
    };
    // Each bad date is tried in three fields, and each field has its own sentence, so a mix-up
    // between fields shows up as a wrong text.
    for (const BadDate &date : kBadDates) {
        cases.append({date.name, "delivery_date", QString::fromUtf8(date.text),
                      QStringLiteral("Job Card delivery date is not a valid date.")});
        cases.append({date.name, "estimate_date", QString::fromUtf8(date.text),
                      QStringLiteral("Job Card estimate date is not a valid date.")});
        cases.append({date.name, "created_at", QString::fromUtf8(date.text),
                      QStringLiteral("Job Card created date is not a valid date.")});
    }
    // The stored card is made before the loop, since the second check of each case saves over it.
    const qint64 saved = newCard();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        expectRefusedUnchanged(
            *db, [&] { saveCard(card(c.key, c.value)); }, argumentText(c.sentence));
        // The id makes this a save of the stored card; the call before it, without one, makes a
        // new card.
        expectRefusedUnchanged(
            *db, [&] { saveCard(card(c.key, c.value), saved); }, argumentText(c.sentence));
    }
}

TEST_F(JobCardBoundsTest, QuotationLinesOfANewCardRefuseImpossibleNumbers)
{
    struct Case {
        const char *name;
        const char *key;
        QVariant value;
        QString sentence;
    };
    // The sentence depends on the kind of number: 1e15 is a real quantity above the limit and is
    // told the limit, while NaN and infinity are told they are not valid at all.
    const Case cases[] = {
        {"1e15 quantity", "quantity", 1e15,
         QStringLiteral("Job Card item quantity cannot be more than 1,000,000,000.")},
        {"NaN quantity", "quantity", kNaN, QStringLiteral("Job Card item quantity must be a valid quantity.")},
        {"infinite rate", "rate", kInfinity, QStringLiteral("Job Card item rate must be a valid amount.")},
        {"NaN total", "total", kNaN, QStringLiteral("Job Card item total must be a valid amount.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The card's own values are good here, so a refused line must also keep the card from
        // being stored.
        expectRefusedUnchanged(
            *db, [&] { saveCard(cardValues(), std::nullopt, {quotedLine(c.key, c.value)}); }, argumentText(c.sentence));
    }
}

TEST_F(JobCardBoundsTest, EdgeValuesAreStored)
{
    for (const char *time : {"00:00", "23:59"}) {
        for (const char *date : kEdgeDates) {
            // One operand has to be a std::string, because two plain character pointers cannot be
            // joined with a plus sign.
            SCOPED_TRACE(std::string(date) + " " + time);
            QVariantMap values = card("delivery_time", text(time));
            values.insert(QStringLiteral("delivery_date"), text(date));
            values.insert(QStringLiteral("estimate_date"), text(date));
            values.insert(QStringLiteral("estimate_amount"), 1000000000.0);
            const qint64 id = newCard(values);
            const Row row = rowOf("service_job_cards", id);
            EXPECT_EQ(row.value(QStringLiteral("delivery_time")).toString(), QString::fromLatin1(time));
            EXPECT_EQ(row.value(QStringLiteral("delivery_date")).toString(), QString::fromLatin1(date));
        }
    }
    // Zero and the smallest step of two decimals are both taken as estimates.
    for (const double estimate : {0.0, 0.01}) {
        const qint64 id = newCard(card("estimate_amount", estimate));
        EXPECT_DOUBLE_EQ(rowOf("service_job_cards", id).value(QStringLiteral("estimate_amount")).toDouble(), estimate);
    }
    // The limit itself is allowed: 1,000,000,000 is stored, while the 1e15 above is refused.
    const qint64 id = saveCard(cardValues(), std::nullopt, {quotedLine("quantity", 1000000000)})
                          .document.value(QStringLiteral("id"))
                          .toLongLong();
    // The line's item type is Labour, so its quantity is looked up in the labour table by the new
    // card's id.
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT quantity FROM service_job_card_labour WHERE job_card_id = ?"), {id})
                  .toLongLong(),
              1000000000);
}

} // namespace
} // namespace erp::test
