/*
 * Makes throwaway TLS certificates with the openssl command line tool and loads them into Qt's
 * types. There is a test authority, a server certificate signed by it, and a self-signed one for
 * the same addresses that no authority vouches for. instance() makes the set once per process, and
 * trustTestAuthority() adds the authority to Qt's default TLS configuration. A failed openssl run,
 * or a file that cannot be opened or loaded, throws std::runtime_error.
 */
#include "support/test_certificates.h"

#include <QFile>
#include <QProcess>
#include <QSslConfiguration>
#include <QStringList>
#include <QTemporaryDir>

#include <stdexcept>

namespace erp::test {

namespace {

// File names in the arguments are relative and resolve in `folder`, which is how one step finds
// the output of the step before.
void runOpenssl(const QString &folder, const QStringList &arguments)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(QStringLiteral("openssl"), arguments);
    // waitForFinished() is false both when openssl could not be started and when it runs past 60
    // seconds. A crash and a nonzero exit code need checks of their own.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        throw std::runtime_error("openssl failed: " + process.readAllStandardError().toStdString());
    }
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("cannot read " + path.toStdString());
    }
    return file.readAll();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        throw std::runtime_error("cannot write " + path.toStdString());
    }
    // The file is flushed and closed when `file` goes out of scope, before the openssl run that
    // reads it.
    file.write(bytes);
}

// `-nodes` leaves the key without a passphrase, so it can be loaded without asking for one.
// `extra` goes at the end and carries the extensions that differ between callers.
QStringList selfSigned(const QString &key, const QString &cert, const QString &subject, const QStringList &extra)
{
    QStringList args = {QStringLiteral("req"),
                        QStringLiteral("-x509"),
                        QStringLiteral("-newkey"),
                        QStringLiteral("ec"),
                        QStringLiteral("-pkeyopt"),
                        QStringLiteral("ec_paramgen_curve:prime256v1"),
                        QStringLiteral("-nodes"),
                        QStringLiteral("-keyout"),
                        key,
                        QStringLiteral("-out"),
                        cert,
                        QStringLiteral("-days"),
                        QStringLiteral("2"),
                        QStringLiteral("-subj"),
                        subject};
    return args + extra;
}

} // namespace

TestCertificates::TestCertificates()
{
    // The folder and its private keys are deleted when the constructor ends, so everything needed
    // later must be read into the members before then.
    QTemporaryDir dir;
    if (!dir.isValid()) {
        throw std::runtime_error("no temporary folder for test certificates");
    }
    const QString folder = dir.path();
    const QString san = QStringLiteral("subjectAltName=IP:127.0.0.1,DNS:localhost");

    // The authority comes first because signing the server certificate needs its key and
    // certificate. CA:TRUE and keyCertSign are what let a client accept it as an issuer.
    runOpenssl(folder,
               selfSigned(QStringLiteral("ca.key"), QStringLiteral("ca.pem"), QStringLiteral("/CN=ERP Test Authority"),
                          {QStringLiteral("-addext"), QStringLiteral("basicConstraints=critical,CA:TRUE"),
                           QStringLiteral("-addext"), QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")}));
    runOpenssl(folder,
               {QStringLiteral("req"), QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"), QStringLiteral("-keyout"),
                QStringLiteral("server.key"), QStringLiteral("-out"), QStringLiteral("server.csr"),
                QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1")});
    // Signing with `x509 -req` does not by default take extensions from the request, so they are
    // supplied in this file. Clients match the address against subjectAltName.
    writeFile(folder + QStringLiteral("/server.ext"), QByteArrayLiteral("subjectAltName=IP:127.0.0.1,DNS:localhost\n"
                                                                        "basicConstraints=CA:FALSE\n"
                                                                        "extendedKeyUsage=serverAuth\n"));
    runOpenssl(folder, {QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
                        QStringLiteral("server.csr"), QStringLiteral("-CA"), QStringLiteral("ca.pem"),
                        QStringLiteral("-CAkey"), QStringLiteral("ca.key"), QStringLiteral("-CAcreateserial"),
                        QStringLiteral("-out"), QStringLiteral("server.pem"), QStringLiteral("-days"),
                        QStringLiteral("2"), QStringLiteral("-extfile"), QStringLiteral("server.ext")});
    // Carries the same names as the server certificate, so a client that refuses it does so for
    // its issuer and not for a wrong host name.
    runOpenssl(folder, selfSigned(QStringLiteral("untrusted.key"), QStringLiteral("untrusted.pem"),
                                  QStringLiteral("/CN=127.0.0.1"), {QStringLiteral("-addext"), san}));

    authority = QSslCertificate(readFile(folder + QStringLiteral("/ca.pem")));
    trustedCertificate = QSslCertificate(readFile(folder + QStringLiteral("/server.pem")));
    trustedKey = QSslKey(readFile(folder + QStringLiteral("/server.key")), QSsl::Ec);
    untrustedCertificate = QSslCertificate(readFile(folder + QStringLiteral("/untrusted.pem")));
    untrustedKey = QSslKey(readFile(folder + QStringLiteral("/untrusted.key")), QSsl::Ec);
    // Qt's certificate and key types turn null on unreadable data instead of reporting an error,
    // so a bad file is caught here.
    if (authority.isNull() || trustedCertificate.isNull() || trustedKey.isNull() || untrustedCertificate.isNull() ||
        untrustedKey.isNull()) {
        throw std::runtime_error("test certificates did not load");
    }
}

const TestCertificates &TestCertificates::instance()
{
    // Built on the first call. If the constructor throws, the next call tries again.
    static const TestCertificates certificates;
    return certificates;
}

void TestCertificates::trustTestAuthority()
{
    static bool trusted = false;
    if (trusted) {
        return;
    }
    // Setting the default replaces it as a whole, so the authority is added to a copy of the
    // current one. Connections already set up keep their old configuration, so call this before
    // making them.
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.addCaCertificate(instance().authority);
    QSslConfiguration::setDefaultConfiguration(configuration);
    // Set last, so a failure while making the certificates leaves a later call free to try again.
    trusted = true;
}

} // namespace erp::test
