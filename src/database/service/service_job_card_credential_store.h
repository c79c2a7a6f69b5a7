#pragma once

#include "database/sqlite/database.h"
#include "models/service/service_job_card_credential.h"

#include <optional>

namespace erp {

// The sealed device login details of job cards (one row per job card in
// service_job_card_credentials). Only this store reads or writes the table;
// the rows stay on the installation that sealed them and are never synced.
class CredentialSealer;

class ServiceJobCardCredentialStore {
public:
    // Every value goes through the sealer on its way in and out; the store
    // never holds a key.
    ServiceJobCardCredentialStore(Database &database, CredentialSealer &sealer) : m_database(database), m_sealer(sealer)
    {}

    // Keeps the fields the category shows (user id and CCTV login id trimmed,
    // passwords as typed, the pattern in its text form), each sealed on its
    // own, and keeps the first save's created_at. A category without login
    // details, or nothing left to keep, deletes the row instead. Every value
    // is sealed before anything is written; the row is written in one
    // transaction. Refuses a job card id of 0 or below and a pattern of 1 to
    // 3 points, writing nothing.
    void save(qint64 jobCardId, const QString &jobCardNumber, const QString &category,
              const ServiceJobCardCredential &details);
    // The opened details, or none when the job card has no row. Fails as a
    // whole when any value cannot be opened.
    std::optional<ServiceJobCardCredential> load(qint64 jobCardId);
    // Removes the job card's row, if it has one.
    void remove(qint64 jobCardId);

private:
    Database &m_database;
    CredentialSealer &m_sealer;
};

} // namespace erp
