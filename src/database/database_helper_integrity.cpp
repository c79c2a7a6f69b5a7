// The daily full check of a live file that opened on its clean-close stamp:
// damage at rest changes no size, time or header counter, so only reading
// every page finds it. It runs on the file's read pool, on a read-only
// connection of its own beside the open handle, and never blocks a screen.
#include "database/database_helper.h"

#include "database/accounts/money_ledger.h"
#include "database/accounts/money_ledger_check.h"
#include "database/customers/party_balance_check.h"
#include "database/sqlite/read_pool.h"
#include "platform/freed_memory.h"

#include <QCoreApplication>
#include <QDir>
#include <QMetaObject>

#include <atomic>
#include <optional>

namespace erp {

namespace {

constexpr qint64 kSecondsBetweenChecks = 24 * 60 * 60;

// The check's connections read every page once and sort the whole money
// history: a connection's page cache, and each sort's memory (SQLite sizes
// it by the cache), would otherwise hold the program's 32 MiB apiece while
// the check runs. The check only needs to finish, not to be quick.
const QString kCheckCache = QStringLiteral("PRAGMA cache_size = -2048");

std::unique_ptr<Database> openForCheck(const QString &file, Database::OpenMode mode)
{
    std::unique_ptr<Database> db = Database::open(file, mode);
    db->scalar(kCheckCache);
    return db;
}

struct CheckResult {
    bool cancelled = false;
    bool passed = false;
    QDateTime at;
    QString report;
    QString goodBackup;
    // How the kept account money and the kept party figures differ from
    // their records, when they do.
    QStringList moneyDifferences;
    QStringList partyDifferences;
};

} // namespace

struct DatabaseHelper::BackgroundCheck {
    BackgroundCheck() = default;
    BackgroundCheck(const BackgroundCheck &) = delete;
    BackgroundCheck &operator=(const BackgroundCheck &) = delete;
    ~BackgroundCheck() = default;

    std::shared_ptr<ReadPool> pool;
    ReadTicket read;
    std::atomic<bool> cancelled{false};
    // The connection the check reads through, while it does.
    std::mutex mutex;
    Database *reading = nullptr;

    // The first line of the full check of `file`, read through an
    // interruptible connection of this check.
    // Makes `db` the connection a cancel interrupts while it lives; none
    // when the check was cancelled before it began.
    struct Reading {
        explicit Reading(BackgroundCheck &owner) : check(owner) {}
        Reading(const Reading &) = delete;
        Reading &operator=(const Reading &) = delete;
        BackgroundCheck &check;
        ~Reading()
        {
            std::lock_guard<std::mutex> lock(check.mutex);
            check.reading = nullptr;
        }
    };
    std::optional<Reading> startReading(Database &db)
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (cancelled)
            return std::nullopt;
        reading = &db;
        return std::optional<Reading>(std::in_place, *this);
    }

    QString integrityReport(const QString &file)
    {
        std::unique_ptr<Database> db = openForCheck(file, Database::OpenMode::ReadOnly);
        const std::optional<Reading> held = startReading(*db);
        if (!held)
            return QString();
        const QVariant report = db->scalar(QStringLiteral("PRAGMA integrity_check"));
        return report.isValid() ? report.toString().toLower() : QString();
    }

    // The kept account money and party figures recomputed from the records
    // on a connection of their own: they write only temporary tables, so the
    // window's writes go on meanwhile.
    void keptDifferences(const QString &file, CheckResult &result)
    {
        try {
            std::unique_ptr<Database> db = openForCheck(file, Database::OpenMode::ReadWrite);
            const std::optional<Reading> held = startReading(*db);
            if (!held)
                return;
            if (db->tableExists(MoneyLedger::kMovements))
                result.moneyDifferences =
                    db->transaction([](Transaction &txn) { return MoneyLedgerCheck::differences(txn); },
                                    Database::TransactionMode::Deferred);
            if (cancelled)
                return;
            result.partyDifferences =
                db->transaction([](Transaction &txn) { return PartyBalanceCheck::differences(txn); },
                                Database::TransactionMode::Deferred);
        } catch (const std::exception &) {
            // Interrupted or unreadable: the next day's check looks again.
        }
    }

    CheckResult run(const QString &live)
    {
        CheckResult result;
        try {
            result.report = integrityReport(live);
            if (cancelled) {
                result.cancelled = true;
                return result;
            }
            if (result.report == QLatin1String("ok")) {
                result.passed = true;
                result.at = QDateTime::currentDateTimeUtc();
                keptDifferences(live, result);
                result.cancelled = cancelled;
                return result;
            }
        } catch (const std::exception &error) {
            if (cancelled) {
                result.cancelled = true;
                return result;
            }
            result.report = QString::fromUtf8(error.what());
        }
        // The newest copy that passes the same check; newer ones may carry
        // the damage already.
        QStringList backups;
        try {
            backups = DatabaseHelper::getBackupFiles();
        } catch (const std::exception &) {
        }
        for (const QString &backup : backups) {
            if (cancelled) {
                result.cancelled = true;
                return result;
            }
            try {
                DatabaseHelper::validateCheaply(backup);
                if (integrityReport(backup) == QLatin1String("ok")) {
                    result.goodBackup = backup;
                    break;
                }
            } catch (const std::exception &) {
            }
        }
        result.cancelled = cancelled;
        return result;
    }
};

bool DatabaseHelper::isBackgroundCheckDue() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!m_database || !m_database->isOpen() || !m_fullCheckSkipped || m_liveDamage || m_backgroundCheck)
        return false;
    return !m_fullCheckPassedAt.isValid() ||
           m_fullCheckPassedAt.secsTo(QDateTime::currentDateTimeUtc()) >= kSecondsBetweenChecks;
}

bool DatabaseHelper::isBackgroundCheckRunning() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_backgroundCheck != nullptr;
}

std::optional<QString> DatabaseHelper::liveFileDamage() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_liveDamage;
}

void DatabaseHelper::startBackgroundCheckIfDue()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!isBackgroundCheckDue())
        return;
    const QString live = m_database->path();
    auto check = std::make_shared<BackgroundCheck>();
    m_backgroundCheck = check;
    check->pool = ReadPool::shared(live);
    check->read = check->pool->submitOwn([this, check, live] {
        const CheckResult result = check->run(live);
        // The recount's rows were freed on this thread, whose heap keeps
        // freed memory for later use unless asked to give it back.
        FreedMemory::giveBack();
        // Back on the UI thread; a check stopped meanwhile is no longer current.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [this, check, result] {
                {
                    std::lock_guard<std::recursive_mutex> relock(m_mutex);
                    if (m_backgroundCheck != check)
                        return;
                    m_backgroundCheck.reset();
                }
                if (result.cancelled)
                    return;
                if (result.passed) {
                    {
                        std::lock_guard<std::recursive_mutex> relock(m_mutex);
                        m_fullCheckPassedAt = result.at;
                        m_fullCheckSkipped = false;
                    }
                    if (!result.moneyDifferences.isEmpty() || !result.partyDifferences.isEmpty())
                        rebuildKeptFigures(result.moneyDifferences, result.partyDifferences);
                    return;
                }
                {
                    std::lock_guard<std::recursive_mutex> relock(m_mutex);
                    m_liveDamage = result.report;
                }
                const QString keep = QStringLiteral("exit backups are paused to keep the good copies.");
                tellDamage(result.goodBackup.isEmpty()
                               ? QStringLiteral("Company data check failed: %1. No good backup was found; %2")
                                     .arg(result.report, keep)
                               : QStringLiteral("Company data check failed: %1. Newest good backup: %2. Restore it "
                                                "from the backup screen; %3")
                                     .arg(result.report, QDir::toNativeSeparators(result.goodBackup), keep));
            },
            Qt::QueuedConnection);
        return std::any();
    });
}

void DatabaseHelper::stopBackgroundCheck()
{
    std::shared_ptr<BackgroundCheck> check;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        check = std::exchange(m_backgroundCheck, nullptr);
    }
    if (!check)
        return;
    {
        std::lock_guard<std::mutex> lock(check->mutex);
        check->cancelled = true;
        if (check->reading)
            check->reading->interrupt();
    }
    check->read.wait();
}

void DatabaseHelper::setDamageNoticeHandler(std::function<void(const QString &)> handler)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_damageHandler = std::move(handler);
    if (!m_damageHandler)
        return;
    const QStringList waiting = std::exchange(m_pendingDamageNotices, {});
    for (const QString &text : waiting)
        m_damageHandler(text);
}

void DatabaseHelper::rebuildKeptFigures(const QStringList &money, const QStringList &parties)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!m_database || !m_database->isOpen())
        return;
    // Compared once more on the live connection, so that a write since the
    // background read is not taken for a difference.
    QStringList texts;
    try {
        if (!money.isEmpty() && !MoneyLedgerCheck::checkAndRepair(*m_database).isEmpty())
            texts << QStringLiteral(
                         "The accounts money figures did not match the records and were rebuilt from them (%1).")
                         .arg(money.value(0).section(QLatin1Char(':'), 0, 0));
        if (!parties.isEmpty() && !PartyBalanceCheck::checkAndRepair(*m_database).isEmpty())
            texts << QStringLiteral("The customer and supplier balances did not match the records and were "
                                    "rebuilt from them (%1).")
                         .arg(parties.value(0).section(QLatin1Char(':'), 0, 0));
    } catch (const std::exception &) {
        return;
    }
    for (const QString &text : texts) {
        if (m_noticeHandler)
            m_noticeHandler(text);
        else
            m_pendingNotices << text;
    }
}

void DatabaseHelper::tellDamage(const QString &text)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_damageHandler)
        m_damageHandler(text);
    else
        m_pendingDamageNotices << text;
}

} // namespace erp
