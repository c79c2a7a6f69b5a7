#include "services/session/keychain_secure_store.h"
#include "support/child_process.h"
#include "support/secret_service_session.h"
#include "support/test_environment.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <gtest/gtest.h>

namespace erp {
namespace {

bool homeHoldsText(const QByteArray &needle)
{
    QDirIterator it(test::testHome(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(needle))
            return true;
    }
    return false;
}

// The system keychain either keeps the value or, where no secret service
// runs, refuses as unavailable; a value never lands in a plain file.
TEST(KeychainSecureStoreTest, StoresSecurelyOrRefusesAsUnavailable)
{
    KeychainSecureStore store(QStringLiteral("BRIVANE ZURI ERP test"));
    const QString key = QStringLiteral("keychain_store_test_entry");
    const QByteArray secret = "{\"id\":1,\"stamp\":\"never-in-clear-5d1f\"}";
    bool available = true;
    try {
        store.write(key, QString::fromUtf8(secret));
    } catch (const SecureStore::Unavailable &e) {
        available = false;
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("The secure store of this computer is not available")))
            << e.toString().toStdString();
    }
    EXPECT_FALSE(homeHoldsText(secret));
    if (!available) {
        EXPECT_THROW(store.read(key), SecureStore::Unavailable);
        EXPECT_THROW(store.remove(key), SecureStore::Unavailable);
        return;
    }
    EXPECT_EQ(store.read(key), std::optional<QString>(QString::fromUtf8(secret)));
    store.remove(key);
    EXPECT_EQ(store.read(key), std::nullopt);
    store.remove(key);
}

struct StoredValue {
    const char *what;
    QString value;
};

// Against a real Secret Service: each kind of value the program keeps comes
// back exactly, a second write replaces the first, and a removed key reads
// as nothing, also when removed twice.
TEST(KeychainSecureStoreTest, TheSecretServiceKeepsReplacesAndForgetsEachKindOfValue)
{
    ERP_REQUIRE_SECRET_SERVICE();
    const StoredValue values[] = {
        {"a remembered sign-in", QStringLiteral("{\"endpoint\":\"https://127.0.0.1:8443/\",\"server_user\":7}")},
        {"Tamil text", QStringLiteral("கடை உரிமையாளர் \u20b9")},
        {"a long device credential", QString(4096, QLatin1Char('k'))},
        {"spaces and new lines", QStringLiteral("  first line\nsecond line  ")},
    };
    const std::shared_ptr<SecureStore> store = test::SecretServiceSession::freshKeychainStore();
    for (const StoredValue &stored : values) {
        SCOPED_TRACE(stored.what);
        const QString key = QStringLiteral("entry ") + QString::fromUtf8(stored.what);
        EXPECT_EQ(store->read(key), std::nullopt);
        store->write(key, QStringLiteral("an older value"));
        store->write(key, stored.value);
        EXPECT_EQ(store->read(key), std::optional<QString>(stored.value));
        EXPECT_FALSE(homeHoldsText(stored.value.toUtf8()));
    }
    for (const StoredValue &stored : values) {
        SCOPED_TRACE(stored.what);
        const QString key = QStringLiteral("entry ") + QString::fromUtf8(stored.what);
        store->remove(key);
        EXPECT_EQ(store->read(key), std::nullopt);
        EXPECT_NO_THROW(store->remove(key));
    }
}

// Values outlive the store object, as a remembered sign-in outlives the
// program; two services' values under one key stay apart.
TEST(KeychainSecureStoreTest, TheSecretServiceKeepsValuesPerServiceAcrossStoreObjects)
{
    ERP_REQUIRE_SECRET_SERVICE();
    const QString key = QStringLiteral("remembered_server_3");
    const QString shopService = QStringLiteral("BRIVANE ZURI ERP test shop");
    const QString otherService = QStringLiteral("BRIVANE ZURI ERP test other shop");
    KeychainSecureStore(shopService).remove(key);
    KeychainSecureStore(otherService).remove(key);

    KeychainSecureStore(shopService).write(key, QStringLiteral("shop secret"));
    KeychainSecureStore(otherService).write(key, QStringLiteral("other secret"));

    EXPECT_EQ(KeychainSecureStore(shopService).read(key), std::optional<QString>(QStringLiteral("shop secret")));
    EXPECT_EQ(KeychainSecureStore(otherService).read(key), std::optional<QString>(QStringLiteral("other secret")));
    KeychainSecureStore(shopService).remove(key);
    EXPECT_EQ(KeychainSecureStore(shopService).read(key), std::nullopt);
    EXPECT_EQ(KeychainSecureStore(otherService).read(key), std::optional<QString>(QStringLiteral("other secret")));
    KeychainSecureStore(otherService).remove(key);
}

// A computer whose session has no bus at all: every call refuses as
// unavailable. The program's bus connection is made once per process, so
// this runs in a process of its own.
int useKeychainWithoutABus()
{
    KeychainSecureStore store(QStringLiteral("BRIVANE ZURI ERP test"));
    const QString key = QStringLiteral("keychain_store_test_entry");
    int refusals = 0;
    const std::function<void()> calls[] = {
        [&] { store.write(key, QStringLiteral("secret")); },
        [&] { store.read(key); },
        [&] { store.remove(key); },
    };
    for (const std::function<void()> &call : calls) {
        try {
            call();
        } catch (const SecureStore::Unavailable &e) {
            if (e.message().startsWith(QStringLiteral("The secure store of this computer is not available")))
                ++refusals;
        } catch (const GeneralError &) {
        }
    }
    return refusals == int(std::size(calls)) ? 0 : 1;
}

const bool kNoBusRole = test::ChildProcess::addRole("keychain-without-a-bus", useKeychainWithoutABus);

TEST(KeychainSecureStoreTest, WithoutASessionBusEveryCallRefusesAsUnavailable)
{
    const QString home = test::testHome();
    test::ChildProcess child(
        QStringLiteral("keychain-without-a-bus"), home,
        {{"DBUS_SESSION_BUS_ADDRESS",
          QDir(home).filePath(QStringLiteral("no-bus")).prepend(QStringLiteral("unix:path=")).toUtf8()}});
    ASSERT_TRUE(child.started());
    EXPECT_EQ(child.wait(), 0);
}

} // namespace
} // namespace erp
