/*
 * Checks the stage that sends local loans, each as one request with its payments nested inside.
 * The fixture writes loans and payments into the local database, marks the outbox as historical,
 * runs the stage and reads back the bodies the fake server received. A payment check runs before
 * sending, and one bad payment holds back its whole loan. The tests also cover normalised fields,
 * a repeated run, loans owned by Automatic Sync and an outdated server.
 */
#include "data/api/import/local_server_loan_stage.h"
#include "data/api/import/local_server_sync_service.h"
#include "utils/json_writer.h"

#include "import_fixture.h"

#include <gtest/gtest.h>

namespace erp::test {
namespace {

using json = nlohmann::ordered_json;

class LoanStage : public ImportTest {
protected:
    // The map is merged last, so a test can replace any default, and columns missing from both are
    // left to the database.
    static qint64 loan(const QString &name, const QVariantMap &more = {})
    {
        QVariantMap row{{QStringLiteral("loan_name"), name},
                        {QStringLiteral("lender_name"), QStringLiteral("Bank")},
                        {QStringLiteral("loan_date"), QStringLiteral("2025-01-10")},
                        {QStringLiteral("total_principal"), 100000.0}};
        for (auto it = more.begin(); it != more.end(); ++it) {
            row.insert(it.key(), it.value());
        }
        return insert(db(), QStringLiteral("loans"), row);
    }

    // Principal, interest and total are passed separately and not checked against each other here,
    // so that a test can store a payment that does not add up.
    static qint64 payment(qint64 loanId, const QString &type, double principal, double interest, double total,
                          const QVariantMap &more = {})
    {
        QVariantMap row{{QStringLiteral("loan_id"), loanId},
                        {QStringLiteral("payment_date"), QStringLiteral("2025-02-10")},
                        {QStringLiteral("payment_type"), type},
                        {QStringLiteral("principal_amount"), principal},
                        {QStringLiteral("interest_amount"), interest},
                        {QStringLiteral("total_amount"), total}};
        for (auto it = more.begin(); it != more.end(); ++it) {
            row.insert(it.key(), it.value());
        }
        return insert(db(), QStringLiteral("loan_payments"), row);
    }

    // Sets the flag on all queue rows before each run. A test that wants a loan owned by Automatic
    // Sync has to call the service itself.
    LocalServerLoanSyncResult runStage(QStringList *lines = nullptr)
    {
        execute(db(), QStringLiteral("UPDATE offline_sync_queue SET baseline = 1"));
        return resultOf(service().syncLoans(*config, session, [lines](const QString &line) {
            if (lines) {
                lines->append(line);
            }
        }));
    }

    // Returns the first body sent for that loan name, so after a second run it would still show
    // the first. With no match it returns a null value, and reading a field from a constant null
    // throws, which fails the test.
    json sentBody(const QString &name) const
    {
        for (const FakeRequest &request : server->requestsTo(QStringLiteral("api/v1/sync-import/loans"))) {
            if (request.json()["loan_name"] == name.toStdString()) {
                return request.json();
            }
        }
        return json();
    }
};

TEST_F(LoanStage, PaymentValidity)
{
    struct Case {
        const char *type;
        const char *status;
        double principal, interest, total;
        bool valid;
    };
    // Principal plus interest may differ from the total by two hundredths: 1000 + 100 accepts
    // 1100.02 and 1099.98 but not 1100.03. The last three rows do add up, so they fail for another
    // reason: a zero amount, an unknown type and an unknown status. The lower-case row shows that
    // case is ignored.
    for (const Case &c :
         {Case{"EMI PAYMENT", "ACTIVE", 1000, 100, 1100.02, true},
          Case{"EMI PAYMENT", "ACTIVE", 1000, 100, 1100.03, false},
          Case{"emi payment", "cancelled", 1000, 100, 1099.98, true}, Case{"FULL SETTLEMENT", "ACTIVE", 0, 0, 0, false},
          Case{"REFUND", "ACTIVE", 10, 0, 10, false}, Case{"PART PAYMENT", "VOID", 10, 0, 10, false}}) {
        const Row row{{QStringLiteral("id"), 4},
                      {QStringLiteral("payment_type"), QString::fromLatin1(c.type)},
                      {QStringLiteral("payment_status"), QString::fromLatin1(c.status)},
                      {QStringLiteral("principal_amount"), c.principal},
                      {QStringLiteral("interest_amount"), c.interest},
                      {QStringLiteral("total_amount"), c.total}};
        EXPECT_EQ(LocalServerLoanStage::validPayment(row), c.valid) << c.type << " " << c.status << " " << c.total;
    }
}

TEST_F(LoanStage, SendsEveryLoanWithItsHistory)
{
    // Status and disbursement type are stored in lower case and must reach the server in upper
    // case.
    const qint64 car =
        loan(QStringLiteral("Car loan"), {{QStringLiteral("loan_status"), QStringLiteral("closed")},
                                          {QStringLiteral("disbursement_type"), QStringLiteral("new_received")},
                                          {QStringLiteral("disbursement_amount"), 50000.0},
                                          {QStringLiteral("disbursement_mode"), QStringLiteral("Bank")}});
    payment(car, QStringLiteral("emi payment"), 1000, 100, 1100.02);
    // Cancelled without a reason or a time. The stage supplies a standard reason but leaves the
    // time null instead of inventing one. Its later date also puts it ahead of the February
    // payment.
    const qint64 cancelled = payment(car, QStringLiteral("PART PAYMENT"), 500, 0, 500,
                                     {{QStringLiteral("payment_status"), QStringLiteral("CANCELLED")},
                                      {QStringLiteral("payment_date"), QStringLiteral("2025-03-01")}});
    // TOP_UP is not accepted as a disbursement type. The loan is sent as EXISTING, and the amount
    // and mode are cleared with it, since they would describe a payout that is no longer stated.
    // The empty branch tests the Head Office default.
    loan(QStringLiteral("Shop loan"), {{QStringLiteral("disbursement_type"), QStringLiteral("TOP_UP")},
                                       {QStringLiteral("disbursement_amount"), 9.0},
                                       {QStringLiteral("disbursement_mode"), QStringLiteral("Cash")},
                                       {QStringLiteral("branch"), QString()}});
    const qint64 bad = loan(QStringLiteral("Bad loan"));
    // Three hundredths off, just past the tolerance, so the loan goes to review.
    const qint64 badPayment = payment(bad, QStringLiteral("EMI PAYMENT"), 1000, 100, 1100.03);

    QStringList lines;
    const LocalServerLoanSyncResult result = runStage(&lines);
    EXPECT_EQ(result.loansCreated, 2);
    EXPECT_EQ(result.loansReview, 1);
    // Both rows come from the car loan, the cancelled one included. The payment of the loan in
    // review is not counted.
    EXPECT_EQ(result.paymentRows, 2);
    EXPECT_EQ(result.reviewDetails,
              QStringList{QStringLiteral("Bad loan: Loan Payment #%1 has invalid historical values.").arg(badPayment)});
    EXPECT_EQ(lines.last(), QStringLiteral("Stage 3 complete"));
    // The total of three includes the loan that ends in review. Only the start is compared, so the
    // check does not depend on which loan comes first.
    EXPECT_TRUE(lines.first().startsWith(QStringLiteral("Loans 1/3: ")));

    const json carBody = sentBody(QStringLiteral("Car loan"));
    EXPECT_EQ(carBody["loan_status"], "CLOSED");
    EXPECT_EQ(carBody["disbursement_type"], "NEW_RECEIVED");
    EXPECT_EQ(carBody["disbursement_amount"], 50000.0);
    ASSERT_EQ(carBody["payments"].size(), 2u);
    // Newest payment first.
    EXPECT_EQ(carBody["payments"][0]["local_id"], cancelled);
    EXPECT_EQ(carBody["payments"][0]["cancellation_reason"], "Cancelled in local Loan Management");
    EXPECT_TRUE(carBody["payments"][0]["cancelled_at"].is_null());
    EXPECT_EQ(carBody["payments"][1]["payment_type"], "EMI PAYMENT");
    const json shop = sentBody(QStringLiteral("Shop loan"));
    EXPECT_EQ(shop["disbursement_type"], "EXISTING");
    // Compares the written text, because JSON numbers 0 and 0.0 compare as equal and would hide an
    // integer being sent.
    EXPECT_EQ(JsonWriter::write(shop["disbursement_amount"]), QByteArrayLiteral("0.0"));
    EXPECT_EQ(shop["disbursement_mode"], "");
    EXPECT_EQ(shop["loan_status"], "ACTIVE");
    EXPECT_EQ(shop["branch"], "Head Office");
    // A loan without payments sends an empty list, not null.
    EXPECT_EQ(shop["payments"], json::array());
    QByteArrayList keys;
    for (const FakeRequest &request : server->requestsTo(QStringLiteral("api/v1/sync-import/loans"))) {
        keys.append(request.header("Idempotency-Key"));
    }
    EXPECT_TRUE(keys.contains(QByteArray("sync-loan-") + QByteArray::number(car) + "-v1"));

    // Again, with the bad payment mended: the server holds the other two, and
    // its refusal of the third is a review line.
    execute(db(), QStringLiteral("UPDATE loan_payments SET total_amount = 1100 WHERE id = ?"), {badPayment});
    // The one-time answer goes to the first loan request of this run. The review line names the
    // bad loan, so the loan inserted last is sent first.
    server->answerOnce("POST", QStringLiteral("api/v1/sync-import/loans"),
                       FakeAnswer::detail(422, "Loan history does not match"));
    const LocalServerLoanSyncResult again = runStage();
    EXPECT_EQ(again.loansCreated, 0);
    EXPECT_EQ(again.loansExisting, 2);
    EXPECT_EQ(again.loansReview, 1);
    // Payments of loans the server already holds are counted again, while the refused loan adds
    // none.
    EXPECT_EQ(again.paymentRows, 2);
    EXPECT_EQ(again.reviewDetails, QStringList{QStringLiteral("Bad loan: Loan history does not match")});
}

TEST_F(LoanStage, AutomaticSyncAndIdentityRefusals)
{
    // This loan has a usable name and is skipped only because its outbox row is set back to 0
    // below. The second loan has a name of nothing but spaces and fails on its own data.
    const qint64 owned = loan(QStringLiteral("Owned"));
    loan(QStringLiteral("  "));
    execute(db(), QStringLiteral("UPDATE offline_sync_queue SET baseline = 1"));
    execute(db(), QStringLiteral("UPDATE offline_sync_queue SET baseline = 0 WHERE entity = 'loan' AND local_id = ?"),
            {owned});
    QStringList lines;
    const LocalServerLoanSyncResult result =
        resultOf(service().syncLoans(*config, session, [&lines](const QString &line) { lines.append(line); }));
    EXPECT_EQ(result.loansReview, 2);
    EXPECT_TRUE(
        result.reviewDetails.contains(QStringLiteral("Owned: managed by Automatic Sync; historical import skipped.")));
    // Without a usable name the line falls back to the local id. The blank loan was inserted
    // directly after the owned one, hence the plus one.
    EXPECT_TRUE(result.reviewDetails.contains(QStringLiteral("Loan #%1: invalid local Loan identity.").arg(owned + 1)));
    // The owned loan is skipped before its progress line, so it shows up in the review details
    // alone.
    for (const QString &line : lines) {
        EXPECT_FALSE(line.endsWith(QLatin1String(": Owned")));
    }
    EXPECT_TRUE(server->requestsTo(QStringLiteral("api/v1/sync-import/loans")).isEmpty());
    session.capabilities.baseApiVersion = 8;
    EXPECT_EQ(failureOf(service().syncLoans(*config, session, {})).message,
              QStringLiteral("Stage 3 needs a newer company server."));
}

} // namespace
} // namespace erp::test
