/*
 * Compares the job card list, its stage counts and its text search with a plain reading of the
 * filter rules over every row, and then checks the completion of cards. byRules() is the
 * yardstick: it loads all cards and filters them in memory, and the store must return the same ids
 * in the same order and the same counts. Odd statuses, stamps and names are inserted directly so
 * that both sides meet them. The search tests also change, drop and rebuild the trigram index,
 * which must not alter any result. The completion tests use a fixed clock and check both the
 * appended notes and that a refusal changes nothing.
 */
#include "database/schema/trigram_index_schema.h"
#include "database/service/service_job_card_list_store.h"
#include "database/service/service_job_card_search_index.h"
#include "database/service/service_job_card_store.h"
#include "database/service/service_job_card_workflow_store.h"
#include "models/service/service_job_card_filter_rules.h"
#include "support/job_card_fixture.h"
#include "utils/row_value.h"

#include <QSet>

#include <limits>

namespace erp {
namespace {

// A Wednesday.
const QDateTime kNow(QDate(2026, 5, 6), QTime(15, 30), Qt::LocalTime);

// Filters such as Today and Week are measured from kNow, which is handed over in each query, so
// the results do not depend on the day the tests run.
class ServiceJobCardListStoreTest : public test::JobCardTest {
protected:
    // Inserts straight into the table, which lets a test store a status or stamp just as given.
    // The serial number is derived from the card number, so a search for "jc-1" matches through
    // both columns. job_type is not set and takes the column's default.
    qint64 card(const QString &number, const QString &status, const QString &createdAt,
                const QString &category = QStringLiteral("CCTV"), const QString &name = QStringLiteral("Ravi Kumar"),
                const QString &mobile = QStringLiteral("9876543210"))
    {
        return test::insert(*db, QStringLiteral("service_job_cards"),
                            test::map({{"job_card_number", number},
                                       {"customer_name", name},
                                       {"mobile_number", mobile},
                                       {"service_category", category},
                                       {"product_or_project", QStringLiteral("DVR 8 channel")},
                                       {"serial_number", QStringLiteral("SN-") + number},
                                       {"complaint", QStringLiteral("No video on camera 2")},
                                       {"estimate_date", QStringLiteral("2026-05-02")},
                                       {"delivery_date", QStringLiteral("2026-05-09")},
                                       {"delivery_time", QStringLiteral("17:00")},
                                       {"job_status", status},
                                       {"created_at", createdAt}}));
    }

    // Older statuses and stamps of every shape the file may hold.
    void addOddRows()
    {
        // Includes retired spellings, odd letter case, a leading space and an empty status,
        // because the stage rules have to place each of them somewhere.
        const QStringList statuses{QStringLiteral("Checking"),
                                   QStringLiteral(" Waiting for Parts"),
                                   QStringLiteral("Waiting for Parts"),
                                   QStringLiteral("WORK ON PROCESS"),
                                   QStringLiteral("Completed"),
                                   QStringLiteral("Complete"),
                                   QStringLiteral("Invoiced"),
                                   QStringLiteral("Delivered"),
                                   QStringLiteral("Delivery / Done"),
                                   QStringLiteral("Cancelled"),
                                   QStringLiteral("New / Received"),
                                   QStringLiteral("Waiting for Customer Approval"),
                                   QStringLiteral("Waiting for Warranty"),
                                   QStringLiteral("Out Source"),
                                   QString()};
        // Besides unreadable text and impossible dates, this holds the edges of the week of 6 May
        // 2026, times with a zone, a time of 24:00, microseconds and padding. Parsing in the store
        // and in the rules has to agree on each of them.
        const QStringList stamps{QString(),
                                 QStringLiteral("garbage"),
                                 QStringLiteral("2026-05-04"),
                                 QStringLiteral("2026-05-04T00:00:00.000"),
                                 QStringLiteral("2026-05-03T23:59:59.999"),
                                 QStringLiteral("2026-05-10T23:59:59"),
                                 QStringLiteral("2026-05-11T00:00:00.000"),
                                 QStringLiteral("2026-05-06 10:15"),
                                 QStringLiteral("2026-05-06T10:15:00Z"),
                                 QStringLiteral("2026-05-06T10:15:00+05:30"),
                                 QStringLiteral("2026-02-30T10:00:00"),
                                 QStringLiteral("2026-05-05T24:00:00"),
                                 QStringLiteral("2026-05-06T10:15:00.123456"),
                                 QStringLiteral(" 2026-05-06T09:00:00.000 "),
                                 QStringLiteral("20260506"),
                                 QStringLiteral("2026-04-30T23:00:00.000"),
                                 QStringLiteral("2025-12-31T23:59:59.999"),
                                 QStringLiteral("2026-13-01T10:00:00.000")};
        const QStringList categories{QStringLiteral("CCTV"), QStringLiteral("Mobile"), QStringLiteral("cctv"),
                                     QStringLiteral("Computer & Laptop")};
        const QStringList names{QStringLiteral("Ravi Kumar"), QStringLiteral("RAVI kumar"),
                                QStringLiteral("\u00D6laf \u00C4rne"), QStringLiteral("Meena")};
        int n = 0;
        for (const QString &stamp : stamps) {
            // Three cards per stamp make 54 in all. Stepping by 7 through 15 statuses mixes them
            // with the stamps: the first three cards get entries 0, 8 and 1, which are Checking,
            // Delivery / Done and the padded Waiting for Parts.
            for (int k = 0; k < 3; ++k) {
                const QString &status = statuses.at((n * 7 + k) % statuses.size());
                // The status was picked with the old value; number, category, name and mobile use
                // the new one. The first card is therefore JC-MOB-001, with category Mobile and
                // mobile 9876500001.
                ++n;
                card(QStringLiteral("JC-MOB-%1").arg(n, 3, 10, QLatin1Char('0')), status, stamp,
                     categories.at(n % categories.size()), names.at((n / 2) % names.size()),
                     QStringLiteral("98765%1").arg(n % 7, 5, 10, QLatin1Char('0')));
            }
        }
    }

    // The meaning the list must have, straight from the rules over every row.
    struct Expected {
        QList<qint64> ids;
        ServiceJobCardStageCounts counts;
    };
    // Applies the search, category and date to each row first. Rows that pass feed the stage
    // counts whatever the workflow filter says; the workflow narrows only the ids and the listed
    // figure. The ids keep the order of getServiceJobCards, so comparing them also checks the
    // store's order.
    Expected byRules(const ServiceJobCardListQuery &query)
    {
        Expected expected;
        const QString search = query.search.trimmed().toLower();
        for (const Row &row : ServiceJobCardStore(*db).getServiceJobCards()) {
            const QString status = RowValue::text(row, QStringLiteral("job_status"));
            // The fields are joined with single spaces before the search, so a text may run from
            // one field into the next: "kumar 9876" matches the end of a name followed by the
            // start of a mobile number.
            QStringList searchable;
            for (const char *key : {"job_card_number", "customer_name", "mobile_number", "product_or_project",
                                    "serial_number", "complaint", "job_type"})
                searchable.append(RowValue::text(row, QString::fromUtf8(key)));
            // The category is compared exactly, so a card stored as "cctv" is not listed under
            // CCTV. The search ignores case.
            const bool base = (query.category == QLatin1String("All") ||
                               RowValue::text(row, QStringLiteral("service_category")) == query.category) &&
                              (search.isEmpty() || searchable.join(QLatin1Char(' ')).toLower().contains(search)) &&
                              ServiceJobCardFilterRules::matchesDate(
                                  query.dateFilter, row.value(QStringLiteral("created_at")), query.now);
            if (!base)
                continue;
            auto in = [&status](const char *stage) {
                return ServiceJobCardFilterRules::matchesWorkflow(QLatin1String(stage), status) ? 1 : 0;
            };
            expected.counts.workInProcess += in("Work in Process");
            expected.counts.waiting += in("Waiting");
            expected.counts.ready += in("Ready");
            expected.counts.delivery += in("Delivery");
            // These three figures need the exact status text, unlike the stage test above, which
            // accepts a leading space.
            expected.counts.waitingApproval += status == QLatin1String("Waiting for Customer Approval");
            expected.counts.waitingParts += status == QLatin1String("Waiting for Parts");
            expected.counts.waitingWarranty += status == QLatin1String("Waiting for Warranty");
            if (ServiceJobCardFilterRules::matchesWorkflow(query.workflow, status)) {
                ++expected.counts.listed;
                expected.ids.append(RowValue::integer(row, QStringLiteral("id")));
            }
        }
        return expected;
    }

    // Reads pages until one is shorter than asked for. With 8 rows and a size of 4 it takes a
    // third, empty page to stop. The size must be above 0, since no page is shorter than 0 and the
    // loop would not end.
    QList<qint64> pagedIds(const ServiceJobCardListQuery &query, int pageSize)
    {
        ServiceJobCardListStore store(*db);
        QList<qint64> ids;
        for (int offset = 0;; offset += pageSize) {
            const Rows page = store.getServiceJobCardPage(query, offset, pageSize);
            for (const Row &row : page)
                ids.append(RowValue::integer(row, QStringLiteral("id")));
            if (page.size() < pageSize)
                return ids;
        }
    }

    // Each search over every card, by the store and by the rules; how many
    // of them found something.
    int expectSearchesAsRules(const QStringList &searches, const char *when)
    {
        ServiceJobCardListStore store(*db);
        int found = 0;
        for (const QString &search : searches) {
            const ServiceJobCardListQuery query{search, QStringLiteral("All"), QStringLiteral("All"),
                                                QStringLiteral("All"), kNow};
            const Expected expected = byRules(query);
            const ServiceJobCardListing listing = store.getServiceJobCardListing(query);
            EXPECT_EQ(listing.counts, expected.counts) << when << " [" << search.toStdString() << "]";
            EXPECT_EQ(listing.ids, expected.ids) << when << " [" << search.toStdString() << "]";
            found += expected.ids.isEmpty() ? 0 : 1;
        }
        return found;
    }

    // Searches with the other filters wide open, so the result depends on the text alone.
    QList<qint64> found(const QString &search)
    {
        return ServiceJobCardListStore(*db)
            .getServiceJobCardListing(
                {search, QStringLiteral("All"), QStringLiteral("All"), QStringLiteral("All"), kNow})
            .ids;
    }
};

TEST_F(ServiceJobCardListStoreTest, PagesAndCountsMeanWhatTheRulesMeanOverOddRows)
{
    addOddRows();
    // Covers mixed case, padding, text across two fields and letters outside ASCII. The last kind
    // matters because SQLite's own lower() folds only ASCII letters, while the rules use
    // QString::toLower.
    const QStringList searches{QString(),
                               QStringLiteral(" rAVi "),
                               QStringLiteral("98765000"),
                               QStringLiteral("jc-mob-01"),
                               QStringLiteral("\u00F6laf"),
                               QStringLiteral("\u00C4RNE"),
                               QStringLiteral("service / repair"),
                               QStringLiteral("kumar 9876"),
                               QStringLiteral("zzz")};
    const QStringList workflows{QStringLiteral("Pending"),  QStringLiteral("Work in Process"),
                                QStringLiteral("Waiting"),  QStringLiteral("Ready"),
                                QStringLiteral("Delivery"), QStringLiteral("Cancelled"),
                                QStringLiteral("All")};
    const QStringList dates{QStringLiteral("All"), QStringLiteral("Today"), QStringLiteral("Week"),
                            QStringLiteral("Month"), QStringLiteral("Year")};
    const QStringList categories{QStringLiteral("All"), QStringLiteral("CCTV"), QStringLiteral("Mobile")};
    ServiceJobCardListStore store(*db);
    int nonEmpty = 0;
    for (const QString &search : searches) {
        for (const QString &date : dates) {
            for (const QString &category : categories) {
                for (const QString &workflow : workflows) {
                    // Nine searches, five dates, three categories and seven workflows give 945
                    // queries. Each is checked for counts and for ids separately, with the label
                    // naming the query that differs.
                    const ServiceJobCardListQuery query{search, category, workflow, date, kNow};
                    const Expected expected = byRules(query);
                    const std::string label =
                        (search + QLatin1Char('|') + date + QLatin1Char('|') + category + QLatin1Char('|') + workflow)
                            .toStdString();
                    const ServiceJobCardListing listing = store.getServiceJobCardListing(query);
                    EXPECT_EQ(listing.counts, expected.counts) << label;
                    EXPECT_EQ(listing.ids, expected.ids) << label;
                    nonEmpty += expected.ids.isEmpty() ? 0 : 1;
                }
            }
        }
    }
    // The cases are not vacuous: most combinations list something.
    EXPECT_GT(nonEmpty, 200);
}

// A screen reads the listing in slices of ids, newest first, and adds them
// up: the sum is the whole listing, whatever the slice sizes, a row below
// id 1 included.
TEST_F(ServiceJobCardListStoreTest, SlicesAddUpToTheWholeListing)
{
    addOddRows();
    QVariantMap below = test::map({{"job_card_number", QStringLiteral("JC-OLD")},
                                   {"customer_name", QStringLiteral("Ravi Old")},
                                   {"service_category", QStringLiteral("CCTV")},
                                   {"product_or_project", QStringLiteral("DVR")},
                                   {"estimate_date", QStringLiteral("2026-05-02")},
                                   {"delivery_date", QStringLiteral("2026-05-09")},
                                   {"delivery_time", QStringLiteral("17:00")},
                                   {"job_status", QStringLiteral("Checking")},
                                   {"created_at", QStringLiteral("2026-05-06T09:00:00.000")}});
    // An explicit id below 1, which the loop over slices never reaches by counting down, as it
    // stops at 1.
    below.insert(QStringLiteral("id"), -3);
    test::insert(*db, QStringLiteral("service_job_cards"), below);
    ServiceJobCardListStore store(*db);
    const qint64 top = store.maxJobCardId();
    // Makes sure that slice sizes 1, 3 and 7 each need more than one slice; otherwise the sums
    // would prove nothing.
    ASSERT_GT(top, 8);
    for (const QString &search : {QString(), QStringLiteral("ravi"), QStringLiteral("kumar 9876"),
                                  QStringLiteral("\u00F6laf"), QStringLiteral("zzz")}) {
        for (const auto &[workflow, date] : {std::pair{"Pending", "All"}, std::pair{"Waiting", "Week"},
                                             std::pair{"All", "All"}, std::pair{"All", "Today"}}) {
            const ServiceJobCardListQuery query{search, QStringLiteral("All"), QString::fromLatin1(workflow),
                                                QString::fromLatin1(date), kNow};
            const ServiceJobCardListing whole = store.getServiceJobCardListing(query);
            for (const qint64 size : {1, 3, 7, 1000}) {
                ServiceJobCardListing summed;
                // Walks down from the highest id with both bounds inclusive. With a top of 10 and
                // a size of 7 the slices are 4 to 10 and then 1 to 3. Going from high to low
                // matters, because the summed ids must come out in the order of the whole listing.
                for (qint64 to = top; to >= 1;) {
                    const qint64 from = std::max<qint64>(1, to - size + 1);
                    // The last slice, the one starting at 1, is opened downwards to the smallest
                    // possible id. Without this the card with id -3 would be in the whole listing
                    // but in no slice.
                    summed += store.getServiceJobCardListing(query,
                                                             from == 1 ? std::numeric_limits<qint64>::min() : from, to);
                    to = from - 1;
                }
                const std::string label =
                    search.toStdString() + "|" + workflow + "|" + date + " by " + std::to_string(size);
                EXPECT_EQ(summed.counts, whole.counts) << label;
                EXPECT_EQ(summed.ids, whole.ids) << label;
            }
        }
    }
    // The row below id 1 is listed, last.
    const ServiceJobCardListing all = store.getServiceJobCardListing(
        {QStringLiteral("ravi old"), QStringLiteral("All"), QStringLiteral("All"), QStringLiteral("All"), kNow});
    EXPECT_EQ(all.ids, QList<qint64>{-3});
}

TEST_F(ServiceJobCardListStoreTest, TheWeekOfAWednesdayRunsFromMondayToTheNextMonday)
{
    // The first and the last millisecond of the week, and a stamp with a space in place of the T.
    // The stamps just outside it below are one millisecond before Monday and the first instant of
    // the next Monday.
    const QStringList inside{QStringLiteral("2026-05-04T00:00:00.000"), QStringLiteral("2026-05-06 10:15"),
                             QStringLiteral("2026-05-10T23:59:59.999")};
    const QStringList outside{QStringLiteral("2026-05-03T23:59:59.999"), QStringLiteral("2026-05-11T00:00:00.000"),
                              QString(), QStringLiteral("garbage")};
    QSet<qint64> in;
    int n = 0;
    for (const QString &stamp : inside)
        in.insert(card(QStringLiteral("JC-%1").arg(++n), QStringLiteral("Checking"), stamp));
    for (const QString &stamp : outside)
        card(QStringLiteral("JC-%1").arg(++n), QStringLiteral("Checking"), stamp);

    const ServiceJobCardListQuery week{QString(), QStringLiteral("All"), QStringLiteral("Pending"),
                                       QStringLiteral("Week"), kNow};
    const QList<qint64> listed = pagedIds(week, 50);
    EXPECT_EQ(QSet<qint64>(listed.begin(), listed.end()), in);
    // Checking belongs to the Work in Process stage, so both figures equal the three cards inside
    // the week; the four outside it must not be counted either.
    const ServiceJobCardStageCounts counts = ServiceJobCardListStore(*db).getServiceJobCardListing(week).counts;
    EXPECT_EQ(counts.workInProcess, inside.size());
    EXPECT_EQ(counts.listed, inside.size());
    // "All" lists the unreadable stamps too.
    EXPECT_EQ(
        pagedIds({QString(), QStringLiteral("All"), QStringLiteral("Pending"), QStringLiteral("All"), kNow}, 50).size(),
        inside.size() + outside.size());
}

TEST_F(ServiceJobCardListStoreTest, PagesReadTheListingsRowsInItsOrder)
{
    addOddRows();
    const ServiceJobCardListQuery query{QStringLiteral("ravi"), QStringLiteral("All"), QStringLiteral("All"),
                                        QStringLiteral("All"), kNow};
    const QList<qint64> ids = ServiceJobCardListStore(*db).getServiceJobCardListing(query).ids;
    ASSERT_GT(ids.size(), 8);
    // A small and an oversized page must both give the listing's ids: one checks the joins between
    // pages, the other a result that fits into a single page.
    EXPECT_EQ(pagedIds(query, 4), ids);
    EXPECT_EQ(pagedIds(query, 1000), ids);
    // A row gone since the listing is left out of its page.
    test::execute(*db, QStringLiteral("DELETE FROM service_job_cards WHERE id = ?"), {ids.at(1)});
    // Three ids are asked for and two rows come back, in the order of the ids given. A caller must
    // match rows by id and not by position.
    const Rows page = ServiceJobCardListStore(*db).getServiceJobCardsByIds(ids.mid(0, 3));
    ASSERT_EQ(page.size(), 2);
    EXPECT_EQ(RowValue::integer(page.at(0), QStringLiteral("id")), ids.at(0));
    EXPECT_EQ(RowValue::integer(page.at(1), QStringLiteral("id")), ids.at(2));
}

TEST_F(ServiceJobCardListStoreTest, ALeadingSpaceKeepsAWaitingCardOutOfItsExactFigure)
{
    // The padded status still belongs to the Waiting stage, which gives 3, but not to the exact
    // figure for parts, which stays at 1.
    card(QStringLiteral("JC-1"), QStringLiteral(" Waiting for Parts"), QStringLiteral("2026-05-06T10:00:00.000"));
    card(QStringLiteral("JC-2"), QStringLiteral("Waiting for Parts"), QStringLiteral("2026-05-06T10:00:00.000"));
    card(QStringLiteral("JC-3"), QStringLiteral("Waiting for Warranty"), QStringLiteral("2026-05-06T10:00:00.000"));
    const ServiceJobCardStageCounts counts =
        ServiceJobCardListStore(*db)
            .getServiceJobCardListing(
                {QString(), QStringLiteral("All"), QStringLiteral("Waiting"), QStringLiteral("All"), kNow})
            .counts;
    EXPECT_EQ(counts.waiting, 3);
    EXPECT_EQ(counts.waitingParts, 1);
    EXPECT_EQ(counts.waitingWarranty, 1);
    EXPECT_EQ(counts.waitingApproval, 0);
    EXPECT_EQ(counts.listed, 3);
}

TEST_F(ServiceJobCardListStoreTest, IndexedSearchesFindWhatTheRulesFind)
{
    // Without the index the searches might still succeed another way, and the test would say
    // nothing about the indexed path.
    ASSERT_TRUE(ServiceJobCardSearchIndex::exists(*db));
    addOddRows();
    // Texts where QString's lower-casing and a tokenizer's may part ways, and
    // texts the index query language could misread.
    const QStringList names{QStringLiteral("\u212Aelvin Kumar"),           // Kelvin sign: lower-cases to "k"
                            QStringLiteral("\u0130smail Khan DAV\u0130D"), // dotted capital I: "i" and a combining dot
                            QStringLiteral("STRASSE \u00DF Traders"),
                            QStringLiteral("Quote \"Q\" Ltd"),
                            QStringLiteral("Tab\tName"),
                            QStringLiteral("NEAR OR AND NOT*"),
                            QStringLiteral("  ")};
    int n = 0;
    for (const QString &name : names) {
        ++n;
        card(QStringLiteral("JC-X-%1").arg(n), QStringLiteral("Checking"), QStringLiteral("2026-05-06T10:00:00"),
             QStringLiteral("CCTV"), name, QStringLiteral("60000%1").arg(n));
    }
    const QStringList searches{QStringLiteral("k"),           QStringLiteral("ku"),        QStringLiteral("9"),
                               QStringLiteral("kum"),         QStringLiteral("KUMAR"),     QStringLiteral("kelvin"),
                               QStringLiteral("elvin"),       QStringLiteral("smail"),     QStringLiteral("ismail"),
                               QStringLiteral("\u0130smail"), QStringLiteral("i\u0307sm"), QStringLiteral("strasse"),
                               QStringLiteral("\u00DF t"),    QStringLiteral("\"q\""),     QStringLiteral("q\" ltd"),
                               QStringLiteral("\"q"),         QStringLiteral("tab\tname"), QStringLiteral("near or"),
                               QStringLiteral("not*"),        QStringLiteral("or"),        QStringLiteral("*"),
                               QStringLiteral("   "),         QStringLiteral("600003"),    QStringLiteral("0000"),
                               QStringLiteral("sn-jc"),       QStringLiteral("x-1 "),      QStringLiteral("khan davi"),
                               QStringLiteral("davi"),        QStringLiteral("zzz")};
    // More than 15 of the 29 searches must find a card; "zzz" is among those that should not.
    EXPECT_GT(expectSearchesAsRules(searches, "indexed"), 15);
}

TEST_F(ServiceJobCardListStoreTest, SearchesFollowCardsEditedReplacedAndDeletedAfterTheIndexWasBuilt)
{
    const qint64 id = card(QStringLiteral("JC-7001"), QStringLiteral("Checking"), QStringLiteral("2026-05-06T10:00:00"),
                           QStringLiteral("CCTV"), QStringLiteral("Zeta Pillai"), QStringLiteral("9000011111"));
    ASSERT_EQ(found(QStringLiteral("zeta")), QList<qint64>{id});

    // Both a name and a number change, so the old text of each has to leave the index and the new
    // text has to enter it.
    test::execute(*db,
                  QStringLiteral("UPDATE service_job_cards SET customer_name = 'Omega Pillai', "
                                 "mobile_number = '9000022222' WHERE id = ?"),
                  {id});
    // A change to a column the search does not read leaves the index alone.
    test::execute(*db, QStringLiteral("UPDATE service_job_cards SET job_status = 'Completed' WHERE id = ?"), {id});
    struct Case {
        const char *search;
        bool listed;
    };
    const Case afterEdit[] = {{"zeta", false}, {"omega", true}, {"0011111", false}, {"0022222", true}};
    // Two of the searches are fragments from inside the mobile number, so matching cannot depend
    // on the start of a word.
    for (const Case &c : afterEdit)
        EXPECT_EQ(found(QString::fromUtf8(c.search)), c.listed ? QList<qint64>{id} : QList<qint64>{}) << c.search;

    // A replace removes the old row without the delete trigger.
    test::execute(*db,
                  QStringLiteral("INSERT OR REPLACE INTO service_job_cards (id, job_card_number, "
                                 "service_category, customer_name, product_or_project, estimate_date, "
                                 "delivery_date, delivery_time) VALUES (?, 'JC-7001', 'CCTV', 'Sigma Rao', "
                                 "'DVR', '2026-05-06', '2026-05-09', '17:00')"),
                  {id});
    const Case afterReplace[] = {{"omega", false}, {"sigma", true}, {"jc-7001", true}};
    for (const Case &c : afterReplace)
        EXPECT_EQ(found(QString::fromUtf8(c.search)), c.listed ? QList<qint64>{id} : QList<qint64>{}) << c.search;

    test::execute(*db, QStringLiteral("DELETE FROM service_job_cards WHERE id = ?"), {id});
    EXPECT_TRUE(found(QStringLiteral("sigma")).isEmpty());
    // A new card may take the freed id.
    const qint64 next = card(QStringLiteral("JC-7001"), QStringLiteral("Checking"),
                             QStringLiteral("2026-05-06T10:00:00"), QStringLiteral("CCTV"), QStringLiteral("Tau Nair"));
    // Both searches cross the space between the two names, and the second starts in the middle of
    // a word.
    EXPECT_EQ(found(QStringLiteral("tau n")), QList<qint64>{next});
    EXPECT_EQ(found(QStringLiteral("au na")), QList<qint64>{next});
    // Had the deleted card's text stayed behind, a new card with the same id would turn up under a
    // stranger's name.
    EXPECT_TRUE(found(QStringLiteral("sigma")).isEmpty());
}

TEST_F(ServiceJobCardListStoreTest, AnOlderFileIsSearchedBeforeAndAfterItsIndexIsBuilt)
{
    // A store that saw the index before it went still answers.
    const ServiceJobCardListStore early(*db);
    // The file as an older program left it: cards, no index, no triggers.
    test::execute(*db, QStringLiteral("DROP TABLE %1").arg(QLatin1String(ServiceJobCardSearchIndex::kTable)));
    // The triggers are dropped one by one because removing the index table does not take them
    // along. Left in place, they would try to write to the missing table when the next card is
    // inserted.
    for (const char *trigger : {"after_insert", "after_update", "after_delete"})
        test::execute(*db, QStringLiteral("DROP TRIGGER %1_%2")
                               .arg(QLatin1String(ServiceJobCardSearchIndex::kTable), QLatin1String(trigger)));
    // Added while neither index nor triggers exist, so building the index later has to read these
    // cards from the table itself.
    addOddRows();
    const QStringList searches{QStringLiteral("ravi"),      QStringLiteral("98765000"),   QStringLiteral("\u00F6laf"),
                               QStringLiteral("jc-mob-01"), QStringLiteral("kumar 9876"), QStringLiteral("zzz")};
    ASSERT_FALSE(ServiceJobCardSearchIndex::exists(*db));
    // Five of the six searches have matches among the odd rows, so more than three must find
    // something at each stage.
    EXPECT_GT(expectSearchesAsRules(searches, "without the index"), 3);
    for (const QString &search : searches) {
        const ServiceJobCardListQuery query{search, QStringLiteral("All"), QStringLiteral("All"), QStringLiteral("All"),
                                            kNow};
        EXPECT_EQ(early.getServiceJobCardListing(query).ids, byRules(query).ids) << search.toStdString();
    }

    // Builds the table, its triggers and the text of the cards already stored in one transaction.
    db->transaction([](Transaction &txn) { TrigramIndexSchema::ensure(txn, ServiceJobCardSearchIndex::index()); });
    ASSERT_TRUE(ServiceJobCardSearchIndex::exists(*db));
    EXPECT_GT(expectSearchesAsRules(searches, "index built at open"), 3);
    // Opening again builds nothing twice.
    db->transaction([](Transaction &txn) { TrigramIndexSchema::ensure(txn, ServiceJobCardSearchIndex::index()); });
    EXPECT_GT(expectSearchesAsRules(searches, "opened again"), 3);
    // And the triggers came with it.
    const qint64 id = card(QStringLiteral("JC-NEW"), QStringLiteral("Checking"), QStringLiteral("2026-05-06T10:00:00"),
                           QStringLiteral("CCTV"), QStringLiteral("Yamini Devi"));
    EXPECT_EQ(found(QStringLiteral("yamini")), QList<qint64>{id});
}

// Completes cards through a workflow store with a fixed clock. workedCard() supplies a card that
// meets the conditions for completion, so each test can vary one thing at a time.
class ServiceJobCardCompletionTest : public test::JobCardTest {
protected:
    void SetUp() override
    {
        JobCardTest::SetUp();
        product = addProduct(QStringLiteral("Hard disk"), 5);
    }
    // The one part is required once and reserved once, which satisfies both the need for some work
    // and the need for full reservation.
    qint64 workedCard(const QString &notes)
    {
        const qint64 id = addCard(QStringLiteral("JC-CCTV-001"), QStringLiteral("Work in Process"));
        test::update(*db, QStringLiteral("service_job_cards"), {{QStringLiteral("notes"), notes}},
                     QStringLiteral("id = ?"), {id});
        addPartRow(id, product, 1, 1);
        return id;
    }
    // Dereferences the result directly, so the card must exist when this is called.
    Row cardRow(qint64 id) { return *ServiceJobCardStore(*db).getServiceJobCard(id); }
    // Passes a clock that returns kNow, which makes the stamps written by a completion
    // predictable.
    ServiceJobCardWorkflowStore workflow()
    {
        return ServiceJobCardWorkflowStore(*db, [] { return kNow; });
    }
    qint64 product = 0;
};

TEST_F(ServiceJobCardCompletionTest, CompletionAppendsToTheNotesAsStoredAndRecordsTheNote)
{
    // These notes are overwritten below before the completion runs. If they appeared in the
    // result, the store would have used what the screen had loaded and lost the other change.
    const qint64 id = workedCard(QStringLiteral("Sheet snapshot"));
    // Another screen changed the notes after the sheet was opened.
    test::update(*db, QStringLiteral("service_job_cards"), {{QStringLiteral("notes"), QStringLiteral("Stored now")}},
                 QStringLiteral("id = ?"), {id});
    const QList<ServiceJobCardChecklistItem> items{{QStringLiteral("A"), true, {}},
                                                   {QStringLiteral("B"), false, QStringLiteral("R")}};
    EXPECT_EQ(workflow().completeServiceJobCard(id, QStringLiteral(" N "), items), 1);

    // Expected are the stored notes, a blank line, the trimmed technician note, another blank line
    // and the checklist. A reason is printed only below the item that has one.
    const Row after = cardRow(id);
    EXPECT_EQ(RowValue::text(after, QStringLiteral("notes")),
              QStringLiteral("Stored now\n\nTECHNICIAN COMPLETION NOTE:\nN\n\nSERVICE COMPLETION CHECKLIST:\n"
                             "- DONE: A\n- NOT DONE: B\n  REASON: R"));
    EXPECT_EQ(RowValue::text(after, QStringLiteral("job_status")), QStringLiteral("Completed"));
    // Sixteen characters reach to the minute, so the check does not depend on how seconds are
    // written.
    EXPECT_EQ(RowValue::text(after, QStringLiteral("updated_at")).left(16), QStringLiteral("2026-05-06T15:30"));
    const Rows history = ServiceJobCardStore(*db).getServiceJobCardStatusHistory(id);
    ASSERT_FALSE(history.isEmpty());
    // The history keeps just the technician's note, without the checklist or the earlier notes.
    EXPECT_EQ(RowValue::text(history.last(), QStringLiteral("notes")), QStringLiteral("N"));
    EXPECT_EQ(RowValue::text(history.last(), QStringLiteral("new_status")), QStringLiteral("Completed"));
}

TEST_F(ServiceJobCardCompletionTest, ACompletionWithoutANoteRecordsTheDefaultHistoryNote)
{
    const qint64 id = workedCard(QString());
    // A note of spaces counts as none. As the stored notes are empty too, the text starts directly
    // with the checklist, with no technician heading and no blank lines before it.
    workflow().completeServiceJobCard(id, QStringLiteral("  "), {{QStringLiteral("A"), true, {}}});
    EXPECT_EQ(RowValue::text(cardRow(id), QStringLiteral("notes")),
              QStringLiteral("SERVICE COMPLETION CHECKLIST:\n- DONE: A"));
    EXPECT_EQ(
        RowValue::text(ServiceJobCardStore(*db).getServiceJobCardStatusHistory(id).last(), QStringLiteral("notes")),
        QStringLiteral("Job Card completed"));
}

TEST_F(ServiceJobCardCompletionTest, ARefusedCompletionChangesNothing)
{
    // prepare builds a card with one obstacle and returns its id; items is the checklist handed
    // in. Cases about the card itself use a good checklist, so the expected message can only come
    // from the obstacle.
    struct Case {
        const char *name;
        std::function<qint64()> prepare;
        QList<ServiceJobCardChecklistItem> items;
        QString failure;
    };
    const QList<ServiceJobCardChecklistItem> good{{QStringLiteral("A"), true, {}}};
    const Case cases[] = {
        {"no work",
         [this] {
             const qint64 id = addCard(QStringLiteral("JC-9"), QStringLiteral("Work in Process"));
             test::update(*db, QStringLiteral("service_job_cards"), {{QStringLiteral("notes"), QStringLiteral("x")}},
                          QStringLiteral("id = ?"), {id});
             return id;
         },
         good, QStringLiteral("Add at least one Parts or Labour entry before completing this Job Card.")},
        {"part not reserved",
         [this] {
             const qint64 id = addCard(QStringLiteral("JC-8"), QStringLiteral("Site Visit"));
             // Required 2 and reserved 1, the two figures repeated in the message. The stock of 5
             // would be enough, but only the reservation counts.
             addPartRow(id, product, 2, 1);
             return id;
         },
         good,
         QStringLiteral("Cannot complete Job Card. Hard disk is not fully reserved from stock. Required: 2, "
                        "Reserved: 1.")},
        {"unconfirmed item", [this] { return workedCard(QStringLiteral("y")); },
         QList<ServiceJobCardChecklistItem>{{QStringLiteral("X"), std::nullopt, {}}},
         QStringLiteral("Please mark \"X\" as Done or Not Done.")},
        {"empty checklist",
         [this] { return workedCard(QStringLiteral("z")); },
         {},
         QStringLiteral("Add at least one Service Complaint Checklist item before completion.")},
        {"cancelled",
         [this] {
             // The card has a fully reserved part, so the refusal comes from its status and not
             // from missing work.
             const qint64 id = addCard(QStringLiteral("JC-7"), QStringLiteral("Cancelled"));
             addPartRow(id, product, 1, 1);
             return id;
         },
         good, QStringLiteral("Cancelled Job Cards cannot be edited.")},
        {"already completed",
         [this] {
             const qint64 id = addCard(QStringLiteral("JC-6"), QStringLiteral("Completed"));
             addPartRow(id, product, 1, 1);
             return id;
         },
         good, QStringLiteral("JC-6 is already Completed. The saved service checklist will not be opened again.")},
    };
    for (const Case &c : cases) {
        const qint64 id = c.prepare();
        // Read after prepare, so it holds the card as the completion finds it. The whole row is
        // compared later, which would also reveal a changed note or update stamp.
        const Row before = cardRow(id);
        const qint64 historyBefore = historyRows(id);
        EXPECT_EQ(test::failureOf([&] { workflow().completeServiceJobCard(id, QStringLiteral("N"), c.items); }),
                  c.failure)
            << c.name;
        EXPECT_EQ(cardRow(id), before) << c.name;
        EXPECT_EQ(historyRows(id), historyBefore) << c.name;
        // Clears the tables for the next case, since two cases create a card with the same number.
        // Parts go first because they refer to the card.
        test::execute(*db, QStringLiteral("DELETE FROM service_job_card_parts"));
        test::execute(*db, QStringLiteral("DELETE FROM service_job_cards"));
    }
}

} // namespace
} // namespace erp
