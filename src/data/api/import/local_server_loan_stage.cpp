/*
 * Sends each local loan with its whole payment history as one request and tallies the answers.
 * begin() reads all loans at once and starts the loop; unlike the document stage it needs no
 * server id maps first. step() takes one loan, loanBody() checks its payments and builds the
 * record, and the answer handler updates the counters. A loan that fails a check or a request gets
 * one review line and does not stop the others.
 */
#include "data/api/import/local_server_loan_stage.h"

#include "data/api/import/local_server_sale_record.h"
#include "database/loans/loan_payment_store.h"
#include "database/loans/loan_store.h"
#include "database/sqlite/database.h"
#include "utils/json_writer.h"

#include <cmath>

namespace erp {

using R = LocalServerSaleRecord;
using json = nlohmann::ordered_json;

namespace {

// Historical rows were written with rupee doubles: a cent of slack, plus
// a hair for the binary fractions of those doubles.
constexpr double kPaymentSlack = 0.02 + 1e-9;

std::string textOf(const Row &row, const char *key)
{
    return R::text(row, QLatin1String(key)).toStdString();
}

// Used for dates that may be absent: an empty text is sent as null, not as an empty string.
json textOrNull(const Row &row, const char *key)
{
    const QString value = R::text(row, QLatin1String(key));
    return value.isEmpty() ? json(nullptr) : json(value.toStdString());
}

// Lets the comparisons ignore case, so a stored "Active" matches "ACTIVE". Spelling must still
// match otherwise.
QString upper(const Row &row, const char *key)
{
    return R::text(row, QLatin1String(key)).toUpper();
}

double number(const Row &row, const char *key)
{
    return R::real(row, QLatin1String(key));
}

} // namespace

// The loan and payment stores are opened on this database reference, so the database must outlive
// the stage; the sync service is a copy.
LocalServerLoanStage::LocalServerLoanStage(Database &database, const LocalServerSyncService &service,
                                           const OstrelServerConfig &config, const OstrelServerSession &session,
                                           OstrelApiClient client, Progress progress)
    : LocalServerRecordRun(config, session, std::move(client), std::move(progress)), m_database(database),
      m_service(service)
{}

// A payment needs a real id, a known type and status, a positive total, and principal plus
// interest that agree with the total. For a total of 1000.00 and principal of 800.00, interest of
// 199.98 leaves 0.02 and passes, while 199.97 leaves 0.03 and fails. A NaN or infinite amount
// fails too, as the comparisons are then false.
bool LocalServerLoanStage::validPayment(const Row &payment)
{
    static const QStringList types = {QStringLiteral("EMI PAYMENT"), QStringLiteral("PART PAYMENT"),
                                      QStringLiteral("FULL SETTLEMENT")};
    const QString status = upper(payment, "payment_status");
    const double total = number(payment, "total_amount");
    const double rest = total - number(payment, "principal_amount") - number(payment, "interest_amount");
    return R::integer(payment, QStringLiteral("id")) >= 1 && types.contains(upper(payment, "payment_type")) &&
           (status == QLatin1String("ACTIVE") || status == QLatin1String("CANCELLED")) && total > 0 &&
           std::fabs(rest) <= kPaymentSlack;
}

// One invalid payment rejects the whole loan, so a partial history is not sent. The result is then
// empty and problem, if given, holds the finished review line; on success problem is left
// untouched.
std::optional<json> LocalServerLoanStage::loanBody(const Row &loan, const Rows &payments, QString *problem)
{
    const QString name = R::text(loan, QStringLiteral("loan_name"));
    json list = json::array();
    for (const Row &payment : payments) {
        if (!validPayment(payment)) {
            if (problem) {
                *problem = name + QStringLiteral(": Loan Payment #") +
                           QString::number(R::integer(payment, QStringLiteral("id"))) +
                           QStringLiteral(" has invalid historical values.");
            }
            return std::nullopt;
        }
        const QString status = upper(payment, "payment_status");
        const QString mode = R::text(payment, QStringLiteral("payment_mode"));
        QString reason = R::text(payment, QStringLiteral("cancellation_reason"));
        // A cancelled payment always goes out with a reason. For an active one the stored text is
        // sent unchanged, even when empty.
        if (status == QLatin1String("CANCELLED") && reason.isEmpty()) {
            reason = QStringLiteral("Cancelled in local Loan Management");
        }
        json entry = json::object();
        entry["local_id"] = R::integer(payment, QStringLiteral("id"));
        entry["payment_date"] = textOf(payment, "payment_date");
        entry["payment_type"] = upper(payment, "payment_type").toStdString();
        entry["principal_amount"] = number(payment, "principal_amount");
        entry["interest_amount"] = number(payment, "interest_amount");
        entry["total_amount"] = number(payment, "total_amount");
        entry["payment_mode"] = (mode.isEmpty() ? QStringLiteral("Cash") : mode).toStdString();
        entry["reference_number"] = textOf(payment, "reference_number");
        entry["notes"] = textOf(payment, "notes");
        entry["payment_status"] = status.toStdString();
        entry["cancelled_at"] = textOrNull(payment, "cancelled_at");
        entry["cancellation_reason"] = reason.toStdString();
        entry["created_at"] = textOf(payment, "created_at");
        list.push_back(std::move(entry));
    }

    const qint64 id = R::integer(loan, QStringLiteral("id"));
    const QString branch = R::text(loan, QStringLiteral("branch"));
    const QString interestType = R::text(loan, QStringLiteral("interest_type"));
    // Only NEW_RECEIVED counts as money received. Any other value, including an empty one, is sent
    // as EXISTING with amount 0 and no mode, even if the row has an amount stored.
    const bool received = upper(loan, "disbursement_type") == QLatin1String("NEW_RECEIVED");
    json body = json::object();
    body["source_key"] = "local-loan-" + std::to_string(id);
    body["local_id"] = id;
    body["loan_name"] = name.toStdString();
    body["lender_name"] = textOf(loan, "lender_name");
    body["account_number"] = textOf(loan, "account_number");
    body["branch"] = (branch.isEmpty() ? QStringLiteral("Head Office") : branch).toStdString();
    body["loan_date"] = textOf(loan, "loan_date");
    body["total_principal"] = number(loan, "total_principal");
    body["opening_principal_paid"] = number(loan, "opening_principal_paid");
    body["opening_paid_emi_count"] = R::integer(loan, QStringLiteral("opening_paid_emi_count"));
    body["interest_rate"] = number(loan, "interest_rate");
    body["interest_type"] = (interestType.isEmpty() ? QStringLiteral("Reducing") : interestType).toStdString();
    body["tenure_months"] = R::integer(loan, QStringLiteral("tenure_months"));
    body["emi_amount"] = number(loan, "emi_amount");
    body["next_emi_date"] = textOrNull(loan, "next_emi_date");
    // Anything but CLOSED becomes ACTIVE, so an unknown loan status doesn't reject the loan the
    // way an unknown payment status does.
    body["loan_status"] = upper(loan, "loan_status") == QLatin1String("CLOSED") ? "CLOSED" : "ACTIVE";
    body["notes"] = textOf(loan, "notes");
    body["created_at"] = textOf(loan, "created_at");
    body["updated_at"] = textOf(loan, "updated_at");
    body["disbursement_type"] = received ? "NEW_RECEIVED" : "EXISTING";
    body["disbursement_amount"] = received ? number(loan, "disbursement_amount") : 0.0;
    body["disbursement_mode"] = received ? textOf(loan, "disbursement_mode") : std::string();
    body["payments"] = std::move(list);
    return body;
}

void LocalServerLoanStage::begin()
{
    m_loans = LoanStore(m_database).getLoans();
    loop();
}

bool LocalServerLoanStage::hasNext()
{
    return m_index < m_loans.size();
}

void LocalServerLoanStage::finishRun()
{
    report(QStringLiteral("Stage 3 complete"));
}

void LocalServerLoanStage::review(const QString &line)
{
    m_result.reviewDetails.append(line);
    ++m_result.loansReview;
}

// Handles one loan from start to finish or to its review line. The checks run from cheap to
// costly: ownership and identity come before the payments are read.
void LocalServerLoanStage::step()
{
    // The index moves on before any early return, so a refused loan is not taken again. It also
    // makes the progress count start at 1.
    const Row loan = m_loans.at(m_index++);
    const qint64 id = R::integer(loan, QStringLiteral("id"));
    const QString name = R::text(loan, QStringLiteral("loan_name"));
    if (m_service._automaticSource(QStringLiteral("loan"), id)) {
        review(name + QStringLiteral(": managed by Automatic Sync; historical import skipped."));
        return;
    }
    report(QStringLiteral("Loans %1/%2: %3").arg(m_index).arg(m_loans.size()).arg(name));
    // The id is part of the request key and the name opens the review lines, so both are required.
    // A loan without a name is listed by its id instead.
    if (id < 1 || name.isEmpty()) {
        review((name.isEmpty() ? QStringLiteral("Loan #") + QString::number(id) : name) +
               QStringLiteral(": invalid local Loan identity."));
        return;
    }
    QString problem;
    const auto body = loanBody(loan, LoanPaymentStore(m_database).getLoanPayments(id), &problem);
    if (!body) {
        review(problem);
        return;
    }
    // validPayment() covers only the payment amounts; this catches a non-finite value among the
    // loan's own figures, such as the interest rate.
    if (const auto field = R::nonFiniteField(*body)) {
        review(name + QStringLiteral(": ") + *field + QStringLiteral(" is not a finite number."));
        return;
    }
    // The payments are counted now because the body is local to this call and gone when the
    // handler runs later.
    const qint64 rows = static_cast<qint64>(body->at("payments").size());
    post(QStringLiteral("sync-import/loans"), JsonWriter::write(*body), QStringLiteral("sync-loan-%1-v1").arg(id),
         [this, name, rows](const QFuture<json> &answer) {
             try {
                 // Evaluated before any counter changes, so an answer that throws leaves the
                 // totals alone and leads to the review line. Payment rows are added for new and
                 // existing loans alike.
                 const bool isNew = created(QFuture<json>(answer).result());
                 m_result.paymentRows += rows;
                 ++(isNew ? m_result.loansCreated : m_result.loansExisting);
                 return;
             } catch (...) {
             }
             review(name + QStringLiteral(": ") + failureText(answer));
         });
}

} // namespace erp
