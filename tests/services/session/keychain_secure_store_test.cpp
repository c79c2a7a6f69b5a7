#include "services/session/keychain_secure_store.h"
#include "support/test_environment.h"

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

} // namespace
} // namespace erp
