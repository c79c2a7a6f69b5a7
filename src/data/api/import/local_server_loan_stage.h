#pragma once

#include "data/api/import/local_server_loan_sync_result.h"
#include "data/api/import/local_server_record_run.h"
#include "data/api/import/local_server_sync_service.h"
#include "utils/row.h"

namespace erp {

class Database;

// One run of Stage 3: every local loan with its whole payment history, one
// request per loan under a key fixed by its local id.
class LocalServerLoanStage : public LocalServerRecordRun<LocalServerLoanSyncResult> {
public:
    LocalServerLoanStage(Database &database, const LocalServerSyncService &service, const OstrelServerConfig &config,
                         const OstrelServerSession &session, OstrelApiClient client, Progress progress);

    // The loan body, keys in the wire order; none (with the review reason in
    // `problem`) when a payment is not valid.
    static std::optional<json> loanBody(const Row &loan, const Rows &payments, QString *problem);
    static bool validPayment(const Row &payment);

protected:
    void begin() override;
    void step() override;
    bool hasNext() override;
    void finishRun() override;

private:
    void review(const QString &line);

    Database &m_database;
    LocalServerSyncService m_service;
    Rows m_loans;
    qsizetype m_index = 0;
};

} // namespace erp
