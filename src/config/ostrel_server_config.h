#pragma once

#include <QString>
#include <QUrl>

#include <chrono>

namespace erp {

// The one validated form of the company server's base address. Every typed or
// remembered address passes through parse() before any request is made; the
// endpoint always ends in "/" so relative paths land under the base path.
class OstrelServerConfig {
public:
    static constexpr std::chrono::seconds kTimeout{8};

    // Throws FormatError with one of the two address sentences.
    static OstrelServerConfig parse(const QString &text, bool allowLocalHttp);

    const QUrl &endpoint() const { return m_endpoint; }
    // Scheme, host, port when not the default, path with its trailing "/":
    // the identity of the server address elsewhere.
    QString endpointText() const { return m_endpoint.toString(QUrl::FullyEncoded); }
    std::chrono::seconds timeout() const { return kTimeout; }
    bool isHttps() const { return m_endpoint.scheme() == QLatin1String("https"); }

    // The endpoint resolved with a relative reference ("api/v1/login").
    QUrl resolve(const QString &relative) const;
    QUrl healthUri() const { return resolve(QStringLiteral("health")); }
    QUrl loginUri() const { return resolve(QStringLiteral("api/v1/login")); }
    QUrl backendCapabilitiesUri() const { return resolve(QStringLiteral("api/v1/backend-capabilities")); }
    // The customer picker page: limit=100, offset, and q only when the trimmed
    // search is not empty.
    QUrl customersUri(int offset, const QString &search) const;

    // localhost, ::1, or a dotted IPv4 address in 10/8, 127/8, 192.168/16 or
    // 172.16/12.
    static bool isPrivateIpv4OrLoopback(const QString &host);

    bool operator==(const OstrelServerConfig &other) const { return endpointText() == other.endpointText(); }

private:
    explicit OstrelServerConfig(QUrl endpoint) : m_endpoint(std::move(endpoint)) {}

    QUrl m_endpoint;
};

} // namespace erp
