#pragma once

#include "services/session/secure_store.h"

#include <QString>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace erp::test {

// Which secure store a test runs against: the in-memory one, or the program's
// own QtKeychain store talking to a real Secret Service.
enum class SecureStoreKind { InMemory, SecretService };

// Names the cases of a test suite run over both kinds.
std::string secureStoreKindName(const ::testing::TestParamInfo<SecureStoreKind> &info);

// A Secret Service of the test program's own: a private D-Bus session
// (dbus-daemon) and gnome-keyring-daemon serving one unlocked throwaway
// "login" collection kept in a temporary home of its own. Both daemons are
// children of the test program, started on first use and kept for the rest
// of the process, because the program's bus connection stays open once made;
// the kernel ends them by the parent-death signal when the test program ends,
// however it ends. DBUS_SESSION_BUS_ADDRESS points at the private bus from
// then on.
class SecretServiceSession {
public:
    // Starts the daemons once; why they could not start, or none when the
    // service answers.
    static std::optional<QString> start();
    // Whether a missing service must fail the test rather than skip it (CI).
    static bool required();
    // A QtKeychain store under a service name that no other test of this
    // process uses, so tests sharing the one daemon never see each other's
    // entries. Starts the daemons when needed.
    static std::shared_ptr<SecureStore> freshKeychainStore();
};

// The store of that kind for one test: in memory, or fresh in the Secret
// Service.
std::shared_ptr<SecureStore> makeSecureStore(SecureStoreKind kind);

} // namespace erp::test

// In a test or its SetUp: without a Secret Service the test fails under CI
// and is skipped elsewhere, with the reason.
#define ERP_REQUIRE_SECRET_SERVICE()                                                                                   \
    do {                                                                                                               \
        if (const std::optional<QString> erpSecretServiceMissing = ::erp::test::SecretServiceSession::start()) {       \
            if (::erp::test::SecretServiceSession::required())                                                         \
                FAIL() << "No Secret Service: " << erpSecretServiceMissing->toStdString();                             \
            GTEST_SKIP() << "No Secret Service: " << erpSecretServiceMissing->toStdString();                           \
        }                                                                                                              \
    } while (false)

// The same, only when the kind asks for the Secret Service.
#define ERP_REQUIRE_SECURE_STORE(kind)                                                                                 \
    do {                                                                                                               \
        if ((kind) == ::erp::test::SecureStoreKind::SecretService)                                                     \
            ERP_REQUIRE_SECRET_SERVICE();                                                                              \
    } while (false)
