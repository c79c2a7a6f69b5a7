#pragma once

#include "database/sqlite/database.h"

#include <optional>

namespace erp {

// The records a job card leads to from its sheet: the customer's other job
// cards and the quotation written for the card. Each is one indexed query,
// so opening a sheet stays quick on years of cards and quotations.
class ServiceJobCardLinkStore {
public:
    explicit ServiceJobCardLinkStore(Database &database) : m_database(database) {}

    // The job cards whose mobile number is exactly this text (no trimming or
    // digit folding: numbers typed differently are different customers here),
    // newest id first; none for an empty number.
    Rows getServiceJobCardsByMobileNumber(const QString &mobileNumber);

    // The newest quotation whose conversion reference, trimmed, is this job
    // card number (compared exactly) and whose conversion type or status,
    // trimmed and lower-cased, is "service"; none for an empty number.
    std::optional<Row> getLinkedServiceQuotation(const QString &jobCardNumber);

    // The quotation's conversion reference as the reads compare it (the
    // schema indexes the same text).
    static QString trimmedReference();

private:
    Database &m_database;
};

} // namespace erp
