#include "services/session/keychain_secure_store.h"

#include <QEventLoop>

#include <qt6keychain/keychain.h>

namespace erp {

namespace {

// Starts the job and waits for it. The job deletes itself once finished, so
// only its outcome is copied out before the loop returns.
struct JobOutcome {
    QKeychain::Error error = QKeychain::NoError;
    QString errorString;
    QString text;
};

JobOutcome runJob(QKeychain::Job *job)
{
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    JobOutcome outcome;
    bool done = false;
    QEventLoop loop;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&outcome, &done, &loop](QKeychain::Job *finished) {
        outcome.error = finished->error();
        outcome.errorString = finished->errorString();
        if (auto *reading = qobject_cast<QKeychain::ReadPasswordJob *>(finished))
            outcome.text = reading->textData();
        done = true;
        loop.quit();
    });
    job->start();
    // A backend may report at once, before the loop runs; quit() would then be lost.
    if (!done)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return outcome;
}

// The store could not be reached at all (as opposed to refusing one request).
bool isUnavailable(const JobOutcome &outcome)
{
    switch (outcome.error) {
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
        return true;
    case QKeychain::OtherError:
        // On Linux an absent Secret Service or D-Bus session surfaces as a
        // generic error; no value was stored either way.
        return true;
    default:
        return false;
    }
}

[[noreturn]] void fail(const JobOutcome &outcome)
{
    const QString detail = outcome.errorString.trimmed();
    if (isUnavailable(outcome)) {
        throw SecureStore::Unavailable(
            detail.isEmpty() ? QStringLiteral("The secure store of this computer is not available.")
                             : QStringLiteral("The secure store of this computer is not available: ") + detail);
    }
    throw GeneralError(detail.isEmpty() ? QStringLiteral("The secure store refused the request.")
                                        : QStringLiteral("The secure store refused the request: ") + detail);
}

} // namespace

KeychainSecureStore::KeychainSecureStore(QString service) : m_service(std::move(service)) {}

std::optional<QString> KeychainSecureStore::read(const QString &key)
{
    auto *job = new QKeychain::ReadPasswordJob(m_service);
    job->setKey(key);
    const JobOutcome outcome = runJob(job);
    if (outcome.error == QKeychain::EntryNotFound)
        return std::nullopt;
    if (outcome.error != QKeychain::NoError)
        fail(outcome);
    return outcome.text;
}

void KeychainSecureStore::write(const QString &key, const QString &value)
{
    auto *job = new QKeychain::WritePasswordJob(m_service);
    job->setKey(key);
    job->setTextData(value);
    const JobOutcome outcome = runJob(job);
    if (outcome.error != QKeychain::NoError)
        fail(outcome);
}

void KeychainSecureStore::remove(const QString &key)
{
    auto *job = new QKeychain::DeletePasswordJob(m_service);
    job->setKey(key);
    const JobOutcome outcome = runJob(job);
    if (outcome.error != QKeychain::NoError && outcome.error != QKeychain::EntryNotFound)
        fail(outcome);
}

} // namespace erp
