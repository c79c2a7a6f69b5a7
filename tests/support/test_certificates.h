#pragma once

#include <QSslCertificate>
#include <QSslKey>

namespace erp::test {

// Certificates for the HTTPS fake company server, generated once per test
// process with the openssl command into a temporary folder: a test
// certificate authority with a server certificate it signed for 127.0.0.1 and
// localhost, and a self-signed certificate nobody trusts.
class TestCertificates {
public:
    static const TestCertificates &instance();

    // Adds the test authority to the process's default TLS configuration, so
    // the real client verifies the trusted server as it would a real one.
    static void trustTestAuthority();

    QSslCertificate authority;
    QSslCertificate trustedCertificate;
    QSslKey trustedKey;
    QSslCertificate untrustedCertificate;
    QSslKey untrustedKey;

private:
    TestCertificates();
};

} // namespace erp::test
