/*
 * Drives CustomerDocumentStore::saveQuotation against a database and checks both the returned
 * result and the rows that reach the tables. Tests build value and line maps with the fixture's
 * helpers, post them through quote(), and read the tables back. The refusal checks compare row
 * counts and the quotation counter before and after a failing post, so a half-written quotation
 * shows up. The lead test builds on rows left by its own first post, so its steps cannot be
 * reordered.
 */
#include "support/sales_fixture.h"
#include "support/test_writes.h"

namespace erp::test {
namespace {

class QuotationPostingTest : public SalesDatabaseTest {
protected:
    // Makes a new store for each post, so the posts of one test share the open database and not a
    // store object. The defaults give the fixture's walk-in customer and no lead.
    CustomerDocumentResult quote(const QList<QVariantMap> &lines, const QVariantMap &values,
                                 const Customer &customer = walkIn(), std::optional<qint64> crmLeadId = std::nullopt)
    {
        CustomerDocumentStore store(*db);
        return store.saveQuotation(customer, lines, values, crmLeadId);
    }
    // The created_at and id entries are planted: a saved quotation must take neither. The first
    // test compares against the same 1999 stamp and the same 900, so change them in both places.
    static QVariantMap values()
    {
        return map({{"quotation_date", QStringLiteral("2026-04-12")},
                    {"branch", QStringLiteral("Head Office")},
                    {"grand_total", 1180.0},
                    {"created_at", QStringLiteral("1999-01-01T00:00:00")},
                    {"id", 900}});
    }
    // The total agrees with the other figures, 2 x 500 = 1000. The line carries a product name but
    // no product id, so a line called "Camera" is not tied by id to a product the test added.
    static QVariantMap line(const QString &name)
    {
        return map({{"product_name", name},
                    {"quantity", 2},
                    {"rate", 500.0},
                    {"total", 1000.0},
                    {"unit", QStringLiteral("NOS")}});
    }
};

TEST_F(QuotationPostingTest, ConsecutiveQuotationsGetConsecutiveNumbersAndTheirOwnStamp)
{
    const qint64 camera = addProduct(QStringLiteral("Camera"), 3);
    const auto first = quote({line(QStringLiteral("Camera")), line(QStringLiteral("Cable"))}, values());
    // Passing back the customer from the first result, which holds the stored id, is what lets the
    // second post reuse that row. The customers table therefore stays at one row after two
    // quotations.
    const auto second = quote({line(QStringLiteral("DVR"))}, values(), first.customer);

    EXPECT_EQ(first.document.value(QStringLiteral("quotation_number")), QStringLiteral("QUO-00001"));
    EXPECT_EQ(second.document.value(QStringLiteral("quotation_number")), QStringLiteral("QUO-00002"));
    EXPECT_EQ(second.customer.id, first.customer.id) << "the stored customer is reused";
    EXPECT_EQ(count("customers"), 1);

    const qint64 id = first.document.value(QStringLiteral("id")).toLongLong();
    EXPECT_NE(id, 900);
    const Row row = rowOf("quotations", id);
    EXPECT_EQ(row.value(QStringLiteral("status")), QStringLiteral("Draft"));
    EXPECT_EQ(row.value(QStringLiteral("customer_name")), QStringLiteral("Ravi Kumar"));
    EXPECT_EQ(row.value(QStringLiteral("customer_mobile")), QStringLiteral("9876543210"));
    EXPECT_NE(row.value(QStringLiteral("created_at")), QStringLiteral("1999-01-01T00:00:00"));
    // The row has a stamp of its own, but the returned document leaves the key out. A caller that
    // needs the stamp has to read the row.
    EXPECT_FALSE(first.document.contains(QStringLiteral("created_at")));

    ASSERT_EQ(first.lines.size(), 2);
    EXPECT_EQ(first.lines[1].value(QStringLiteral("quotation_id")).toLongLong(), id);
    EXPECT_EQ(
        db->scalar(QStringLiteral("SELECT COUNT(*) FROM quotation_items WHERE quotation_id = ?"), {id}).toLongLong(),
        2);

    // A quotation moves no stock and writes no receipt.
    EXPECT_EQ(stockOf(camera), 3);
    EXPECT_EQ(count("stock_history"), 0);
    EXPECT_EQ(count("customer_payments"), 0);
}

TEST_F(QuotationPostingTest, UnknownValueKeysAreDroppedUnknownLineKeysFailTheWholePost)
{
    QVariantMap extra = values();
    extra.insert(QStringLiteral("preview_zoom"), 2);
    // This post succeeds and leaves one quotation with one item behind. The later check for
    // exactly one row in quotation_items counts that item.
    const auto ok = quote({line(QStringLiteral("Camera"))}, extra);
    EXPECT_FALSE(ok.document.contains(QStringLiteral("preview_zoom")));

    // The bad line is posted second, behind a good one, so the counts below would also catch a
    // post that kept the lines before the failure.
    QVariantMap badLine = line(QStringLiteral("Camera"));
    badLine.insert(QStringLiteral("discount_note"), QStringLiteral("x"));
    const qint64 quotations = count("quotations");
    const qint64 customers = count("customers");
    const QVariant counter = db->scalar(QStringLiteral("SELECT quotation_number FROM quotation_counters"));
    // A customer who is not stored yet makes the customer count meaningful: if the refused post
    // kept its new customer, the count would rise by one.
    Customer newcomer(QStringLiteral("Latha"), QStringLiteral("9123456780"), QString(), QString(), QString());
    EXPECT_EQ(failureOf([&] {
                  quote({line(QStringLiteral("Cable")), badLine}, values(), newcomer);
              }),
              QStringLiteral("table quotation_items has no column named discount_note"));
    EXPECT_EQ(count("quotations"), quotations);
    EXPECT_EQ(count("quotation_items"), 1);
    EXPECT_EQ(count("customers"), customers);
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT quotation_number FROM quotation_counters")), counter);
}

TEST_F(QuotationPostingTest, EmptyQuotationHasItsOwnSentence)
{
    EXPECT_EQ(failureOf([&] { quote({}, values()); }), QStringLiteral("Add at least one product or labour item."));
    // The refusal must not leave the walk-in customer behind either, although a successful first
    // post would have stored one.
    EXPECT_EQ(count("customers"), 0);
}

TEST_F(QuotationPostingTest, NumberSkipsQuotationsStoredAheadOfTheCounter)
{
    // Writes the row directly, without going through the counter, so the counter lags behind the
    // table. The next number has to follow the highest stored one: 41 + 1 gives QUO-00042, where
    // the counter alone would lead to QUO-00001.
    erp::test::insert(
        *db, QStringLiteral("quotations"),
        map({{"quotation_number", QStringLiteral("QUO-00041")}, {"quotation_date", QStringLiteral("2026-04-01")}}));
    const auto result = quote({line(QStringLiteral("Camera"))}, values());
    EXPECT_EQ(result.document.value(QStringLiteral("quotation_number")), QStringLiteral("QUO-00042"));
}

TEST_F(QuotationPostingTest, AQuotationForACrmLeadLinksItAndMovesItInTheSameTransaction)
{
    const qint64 lead = addLead(QStringLiteral("LEAD-00001"), QStringLiteral("Follow-up"), QStringLiteral("Meena"));
    // A table name cannot be bound as an SQL parameter, so it is put into the text, while the lead
    // id is bound. Ordering by id makes index 0 the oldest row.
    const auto leadRows = [&](const char *table) {
        return db->rawQuery(QStringLiteral("SELECT * FROM %1 WHERE lead_id = ? ORDER BY id").arg(QLatin1String(table)),
                            {lead});
    };
    const auto first = quote({line(QStringLiteral("Camera"))}, values(), walkIn(), lead);
    const Rows links = leadRows("crm_lead_conversion_history");
    ASSERT_EQ(links.size(), 1);
    EXPECT_EQ(links[0].value(QStringLiteral("conversion_type")).toString(), QStringLiteral("Quotation"));
    EXPECT_EQ(links[0].value(QStringLiteral("reference_number")),
              first.document.value(QStringLiteral("quotation_number")));
    // "Meena" was handed to addLead above; the link row takes the name over from the lead.
    EXPECT_EQ(links[0].value(QStringLiteral("converted_by")).toString(), QStringLiteral("Meena"));
    EXPECT_EQ(rowOf("crm_leads", lead).value(QStringLiteral("status")).toString(), QStringLiteral("Quotation Sent"));
    const Rows moves = leadRows("crm_lead_status_history");
    ASSERT_EQ(moves.size(), 1);
    EXPECT_EQ(moves[0].value(QStringLiteral("old_status")).toString(), QStringLiteral("Follow-up"));
    EXPECT_EQ(moves[0].value(QStringLiteral("notes")).toString(),
              QStringLiteral("Quotation QUO-00001 saved from CRM."));

    // A quotation without a lead touches no lead.
    quote({line(QStringLiteral("Cable"))}, values(), first.customer);
    EXPECT_EQ(leadRows("crm_lead_conversion_history").size(), 1);

    // When the lead's part fails, nothing of the quotation is written either.
    struct Refusal {
        const char *name;
        qint64 leadId;
        QString trigger; // empty: none
        QString failure;
    };
    // The trigger case has to stay last. Its trigger is not dropped afterwards, so a case placed
    // behind it would fail on the trigger instead of on its own cause.
    const Refusal refusals[] = {
        {"a lead that is gone", lead + 50, QString(), QStringLiteral("Lead not found. Please refresh CRM.")},
        {"the lead's history refused", lead,
         QStringLiteral("CREATE TRIGGER refuse_link BEFORE INSERT ON crm_lead_conversion_history "
                        "BEGIN SELECT RAISE(ABORT, 'disk full'); END"),
         QStringLiteral("disk full")},
    };
    execute(*db, QStringLiteral("DELETE FROM quotations"));
    for (const Refusal &refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        if (!refusal.trigger.isEmpty())
            execute(*db, refusal.trigger);
        // The counts and the counter are read inside each pass, so they do not depend on what the
        // delete above or the previous case left in the tables.
        const qint64 quotations = count("quotations");
        const qint64 items = count("quotation_items");
        const QVariant counter = db->scalar(QStringLiteral("SELECT quotation_number FROM quotation_counters"));
        // Looks for the expected text inside the failure, so a database message that carries more
        // words around the trigger's own "disk full" still matches.
        EXPECT_TRUE(failureOf([&] {
                        quote({line(QStringLiteral("DVR"))}, values(), first.customer, refusal.leadId);
                    }).contains(refusal.failure));
        EXPECT_EQ(count("quotations"), quotations);
        EXPECT_EQ(count("quotation_items"), items);
        EXPECT_EQ(db->scalar(QStringLiteral("SELECT quotation_number FROM quotation_counters")), counter);
        // The one link is that of the first post. A second row here would mean that the lead's
        // part outlived the refused quotation.
        EXPECT_EQ(leadRows("crm_lead_conversion_history").size(), 1);
    }
}

} // namespace
} // namespace erp::test
