/*
 * Checks two lookups that tie service records together: job cards found by a customer's mobile
 * number, and the service quotation found by a job card number. Each test writes rows straight
 * into the tables through the insert helper, builds the store on the same database and compares
 * what it returns with the rows expected. Row order and the ids returned by the inserts carry the
 * meaning of "newest". Both tests end by asking SQLite for a query plan, so dropping or renaming
 * the named index fails them even when the lookup results stay right.
 */
#include "database/service/service_job_card_link_store.h"
#include "support/masters_fixture.h"
#include "support/rows.h"
#include "support/test_writes.h"

#include <QStringList>

using namespace erp;
using erp::test::MastersTest;

namespace {

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

class JobCardLinkStoreTest : public MastersTest {
protected:
    static qint64 addJobCard(const char *number, const char *mobile)
    {
        return erp::test::insert(db(), s("service_job_cards"),
                                 erp::test::row({{"job_card_number", s(number)},
                                                 {"mobile_number", s(mobile)},
                                                 {"service_category", s("Mobile")},
                                                 {"customer_name", s("Ravi")},
                                                 {"product_or_project", s("Phone")},
                                                 {"estimate_date", s("2026-04-01")},
                                                 {"delivery_date", s("2026-04-03")},
                                                 {"delivery_time", s("10:00")},
                                                 {"job_status", s("New / Received")}}));
    }
    static qint64 addQuotation(const char *number, const char *reference, const char *type, const char *status)
    {
        return erp::test::insert(db(), s("quotations"),
                                 erp::test::row({{"quotation_number", s(number)},
                                                 {"quotation_date", s("2026-04-01")},
                                                 {"conversion_reference", s(reference)},
                                                 {"conversion_type", s(type)},
                                                 {"status", s(status)}}));
    }
    // Keeps the order of the rows, so one list comparison checks both which cards came back and
    // how they were sorted.
    static QStringList numbers(const Rows &rows)
    {
        QStringList out;
        for (const Row &r : rows)
            out.append(r.value(s("job_card_number")).toString());
        return out;
    }
};

TEST_F(JobCardLinkStoreTest, HistoryIsTheExactMobileNumberNewestFirst)
{
    // JC-1 and JC-4 hold the identical number; the others differ by an inner space, a country
    // prefix, an empty value or a leading space, and none of these may count as a match for it.
    addJobCard("JC-1", "9876543210");
    addJobCard("JC-2", "98765 43210");
    addJobCard("JC-3", "+919876543210");
    addJobCard("JC-4", "9876543210");
    addJobCard("JC-5", "");
    addJobCard("JC-6", " 9876543210");
    ServiceJobCardLinkStore store(db());
    struct Case {
        const char *mobile;
        QStringList expected;
    };
    // The empty number must find nothing although JC-5 is stored with one.
    for (const Case &c : {Case{"9876543210", {s("JC-4"), s("JC-1")}}, Case{"98765 43210", {s("JC-2")}},
                          Case{"+919876543210", {s("JC-3")}}, Case{"", {}}, Case{"0000", {}}})
        EXPECT_EQ(numbers(store.getServiceJobCardsByMobileNumber(s(c.mobile))), c.expected) << c.mobile;

    const QString plan = db().rawQuery(s("EXPLAIN QUERY PLAN SELECT * FROM service_job_cards WHERE mobile_number = ? "
                                         "ORDER BY id DESC"),
                                       {s("1")})
                             .value(0)
                             .value(s("detail"))
                             .toString();
    EXPECT_TRUE(plan.contains(s("idx_service_job_cards_mobile"))) << plan.toStdString();
}

TEST_F(JobCardLinkStoreTest, LinkedQuotationIsTheNewestServiceOneWithTheNumber)
{
    // Q-1 and Q-2 both refer to JC-7 once whitespace is trimmed, and Q-2 wins as the later row.
    // Q-2 has no type and qualifies by its status, whatever its case and padding. Q-3 is later
    // still but is a sales invoice, and Q-4 differs in letter case.
    addQuotation("Q-1", "JC-7", "Service", "Service");
    const qint64 newer = addQuotation("Q-2", " JC-7\n", "", " SERVICE ");
    addQuotation("Q-3", "JC-7", "Invoice", "Sales");
    addQuotation("Q-4", "jc-7", "Service", "Service");
    // The mirror case: the status is Draft, so only the type makes this a service quotation.
    const qint64 byType = addQuotation("Q-5", "JC-8", "service", "Draft");
    addQuotation("Q-6", "JC-9", "Invoice", "Sales");
    ServiceJobCardLinkStore store(db());
    struct Case {
        const char *number;
        qint64 expected; // 0: none
    };
    // The padded " JC-7 " shows that the argument is trimmed too, and "JC-" shows that a mere
    // prefix does not match.
    for (const Case &c : {Case{" JC-7 ", newer}, Case{"JC-8", byType}, Case{"JC-9", 0}, Case{"", 0}, Case{"JC-", 0}}) {
        const std::optional<Row> found = store.getLinkedServiceQuotation(s(c.number));
        EXPECT_EQ(found ? found->value(s("id")).toLongLong() : 0, c.expected) << c.number;
    }
    // SQLite uses an index on an expression only when the query spells the same expression, so
    // this TRIM over space, tab, line feed and carriage return has to agree with the index
    // definition.
    const QString plan = db().rawQuery(s("EXPLAIN QUERY PLAN SELECT * FROM quotations WHERE "
                                         "TRIM(conversion_reference, ' ' || char(9, 10, 13)) = ?"),
                                       {s("JC-7")})
                             .value(0)
                             .value(s("detail"))
                             .toString();
    EXPECT_TRUE(plan.contains(s("idx_quotations_conversion_reference"))) << plan.toStdString();
}

} // namespace
