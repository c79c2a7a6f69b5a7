/*
 * Turns a typed server address into one normalised base URL and builds the request addresses from
 * it. The text is trimmed, parsed strictly, checked for structure, scheme and port, and only then
 * rewritten, so a failed check throws before any object exists. Plain http needs both the caller's
 * permission and a local or private host. Since parse() leaves a trailing "/" on the path,
 * resolve() appends relative references below that path, and the other address builders go through
 * it.
 */
#include "config/ostrel_server_config.h"

#include "utils/erp_error.h"

#include <QStringList>
#include <QUrlQuery>

namespace erp {

namespace {

QString structureMessage()
{
    return QStringLiteral("Enter a server address without a password, query or fragment.");
}

QString httpsMessage()
{
    return QStringLiteral("Use a secure address (https://), or allow an unsecured address for a local connection.");
}

// The authority as typed, between "//" and the next "/", "?" or "#". QUrl
// forgets an empty user information ("https://@host"), so the at sign is
// looked for in the text itself.
QString typedAuthority(const QString &text)
{
    const qsizetype start = text.indexOf(QLatin1String("//"));
    if (start < 0) {
        return {};
    }
    qsizetype end = text.size();
    for (const QChar stop : {QLatin1Char('/'), QLatin1Char('?'), QLatin1Char('#')}) {
        const qsizetype at = text.indexOf(stop, start + 2);
        if (at >= 0 && at < end) {
            end = at;
        }
    }
    return text.mid(start + 2, end - start - 2);
}

} // namespace

OstrelServerConfig OstrelServerConfig::parse(const QString &text, bool allowLocalHttp)
{
    const QString trimmed = text.trimmed();
    QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || typedAuthority(trimmed).contains(QLatin1Char('@')) ||
        url.hasQuery() || url.hasFragment()) {
        throw FormatError(structureMessage());
    }
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        throw FormatError(structureMessage());
    }
    const int defaultPort = scheme == QLatin1String("http") ? 80 : 443;
    const int port = url.port(defaultPort);
    if (port < 1 || port > 65535) {
        throw FormatError(structureMessage());
    }
    if (scheme == QLatin1String("http") && (!allowLocalHttp || !isPrivateIpv4OrLoopback(url.host()))) {
        throw FormatError(httpsMessage());
    }
    url.setScheme(scheme);
    if (port == defaultPort) {
        url.setPort(-1);
    }
    if (!url.path().endsWith(QLatin1Char('/'))) {
        // The path is read encoded and set in a mode that accepts escapes; the default decoded
        // mode would turn the "%" of an existing "%20" into "%25".
        url.setPath(url.path(QUrl::FullyEncoded) + QLatin1Char('/'), QUrl::TolerantMode);
    }
    return OstrelServerConfig(url);
}

QUrl OstrelServerConfig::resolve(const QString &relative) const
{
    return m_endpoint.resolved(QUrl(relative));
}

QUrl OstrelServerConfig::customersUri(int offset, const QString &search) const
{
    QUrl url = resolve(QStringLiteral("api/v1/customers"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("limit"), QStringLiteral("100"));
    query.addQueryItem(QStringLiteral("offset"), QString::number(offset));
    const QString q = search.trimmed();
    if (!q.isEmpty()) {
        query.addQueryItem(QStringLiteral("q"), q);
    }
    url.setQuery(query);
    return url;
}

bool OstrelServerConfig::isPrivateIpv4OrLoopback(const QString &host)
{
    if (host == QLatin1String("localhost") || host == QLatin1String("::1")) {
        return true;
    }
    const QStringList parts = host.split(QLatin1Char('.'));
    if (parts.size() != 4) {
        return false;
    }
    int numbers[4] = {};
    for (int i = 0; i < 4; ++i) {
        const QString &part = parts[i];
        if (part.isEmpty() || part.size() > 3) {
            return false;
        }
        for (const QChar c : part) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
                return false;
            }
        }
        numbers[i] = part.toInt();
        if (numbers[i] > 255) {
            return false;
        }
    }
    const int first = numbers[0];
    const int second = numbers[1];
    return first == 10 || first == 127 || (first == 192 && second == 168) ||
           (first == 172 && second >= 16 && second <= 31);
}

} // namespace erp
