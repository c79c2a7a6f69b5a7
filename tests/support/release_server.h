#pragma once

#include "services/update/app_update_service.h"
#include "services/update/https_release_source.h"
#include "support/fake_company_server.h"
#include "support/release_signer.h"
#include "support/test_certificates.h"

#include <QCryptographicHash>

#include <nlohmann/json.hpp>

namespace erp::test {

// A publisher on the fake company server over loopback HTTPS: a signed
// release description under "updates/" and the Windows package it names.
class ReleaseServer {
public:
    static constexpr qint64 kPackageBytes = 300 * 1024 + 17;
    static inline const QString kPackagePath = QStringLiteral("updates/Windows_Update.exe");

    ReleaseServer()
    {
        TestCertificates::trustTestAuthority();
        package.resize(kPackageBytes);
        for (qsizetype i = 0; i < package.size(); ++i)
            package[i] = char((i * 131 + i / 7) & 0xff);
        server.answer("GET", kPackagePath, FakeAnswer::raw(200, package, "application/octet-stream"));
    }

    static QString sha256(const QByteArray &bytes)
    {
        return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    }

    // A complete description of build 91 naming the served package.
    nlohmann::ordered_json description() const
    {
        return {{"version", "1.3.71"},
                {"build", 91},
                {"notes", "Faster billing."},
                {"windows",
                 {{"url", server.address(kPackagePath).toStdString()},
                  {"bytes", kPackageBytes},
                  {"sha256", sha256(package).toStdString()}}},
                {"android",
                 {{"url", server.address(QStringLiteral("updates/phone.apk")).toStdString()},
                  {"bytes", 10},
                  {"sha256", std::string(64, 'a')}}}};
    }

    // Serves exactly these bytes and this signature (none when empty).
    void publish(const QByteArray &bytes, const QByteArray &signature)
    {
        server.answer("GET", QStringLiteral("updates/release.json"), FakeAnswer::raw(200, bytes, "application/json"));
        if (signature.isEmpty())
            server.answer("GET", QStringLiteral("updates/release.json.sig"), FakeAnswer::detail(404, "Not Found"));
        else
            server.answer("GET", QStringLiteral("updates/release.json.sig"),
                          FakeAnswer::raw(200, signature, "application/octet-stream"));
    }

    // Serves the description signed with the test key.
    void publish(const nlohmann::ordered_json &json)
    {
        const QByteArray bytes = QByteArray::fromStdString(json.dump(2));
        publish(bytes, signer.sign(bytes));
    }

    // The service as the program would use it, reading this publisher with
    // its public key as the built-in one, with short waits.
    AppUpdateService service() const
    {
        AppUpdateService service(std::make_shared<HttpsReleaseSource>(server.address(QStringLiteral("updates/"))),
                                 signer.publicKeyPem());
        service.setLimits(
            {std::chrono::milliseconds(3000), std::chrono::milliseconds(3000), std::chrono::milliseconds(400)});
        return service;
    }

    qsizetype packageRequests() const { return server.requestsTo(kPackagePath).size(); }

    FakeCompanyServer server{FakeCompanyServer::Security::TrustedTls};
    ReleaseSigner signer;
    QByteArray package;
};

} // namespace erp::test
