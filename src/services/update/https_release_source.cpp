/*
 * Fetches a release description and then its detached signature through one transport, and hands
 * both back as raw bytes. The folder address is only stored at construction; fetch checks it. The
 * signature is requested only after a usable description has arrived. No signature is verified
 * here, so the caller has to do that before reading any field.
 */
#include "services/update/https_release_source.h"

#include "data/api/ostrel_future.h"
#include "data/api/ostrel_http_transport.h"
#include "services/update/app_update_service.h"
#include "services/update/update_failure.h"

namespace erp {

namespace {

OstrelHttpRequest plainGet(const QUrl &url, qint64 limit)
{
    OstrelHttpRequest request;
    request.url = url;
    request.answerLimit = limit;
    request.carriesSecret = false;
    return request;
}

const QString kUnreadable = QStringLiteral("The update description could not be read.");

} // namespace

HttpsReleaseSource::HttpsReleaseSource(QString folderAddress) : m_folder(std::move(folderAddress))
{
    // File names are appended directly, so the folder must end in a slash: a folder ending in
    // "updates" becomes "updates/", and then "updates/release.json".
    if (!m_folder.endsWith(QLatin1Char('/')))
        m_folder += QLatin1Char('/');
}

QFuture<ReleaseDocument> HttpsReleaseSource::fetch()
{
    return OstrelFuture::guard<ReleaseDocument>([&]() -> QFuture<ReleaseDocument> {
        // Both addresses are checked before the first request, so a refusal of either one sends
        // nothing.
        const QUrl description = AppUpdateService::secureUrl(m_folder + QStringLiteral("release.json"));
        const QUrl signature = AppUpdateService::secureUrl(m_folder + QStringLiteral("release.json.sig"));
        auto transport = OstrelHttpTransport::create();
        // The continuation takes the future rather than its value, so a transport failure is
        // rethrown by result() inside the try and becomes an UpdateFailure. It returns a future
        // itself, which unwrap flattens.
        return transport->send(plainGet(description, kDescriptionLimit))
            .then([transport, signature](QFuture<OstrelHttpResponse> answer) {
                OstrelHttpResponse response;
                try {
                    response = answer.result();
                } catch (...) {
                    throw UpdateFailure(kUnreadable);
                }
                if (response.status != 200 || response.tooLarge)
                    throw UpdateFailure(kUnreadable);
                const QByteArray bytes = response.body;
                return transport->send(plainGet(signature, kSignatureLimit))
                    .then([transport, bytes](QFuture<OstrelHttpResponse> signed_) {
                        ReleaseDocument document{bytes, {}};
                        try {
                            const OstrelHttpResponse found = signed_.result();
                            // A missing or oversized signature is left empty,
                            // which the check refuses as invalid.
                            if (found.status == 200 && !found.tooLarge)
                                document.signature = found.body;
                        } catch (...) {
                            // A failed request ends the fetch, unlike an answer with another
                            // status, which only leaves the signature empty.
                            throw UpdateFailure(kUnreadable);
                        }
                        return document;
                    });
            })
            .unwrap();
    });
}

} // namespace erp
