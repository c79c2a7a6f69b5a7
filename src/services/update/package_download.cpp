/*
 * Streams a package into a work file beside its target, counts the bytes as they arrive, hashes
 * the finished file and renames it into place when the digest matches. Each download is a heap
 * object that start creates and that deletes itself in end, once its promise is finished. Reply
 * signals and one timer drive it, so the calling thread needs a running event loop. The network
 * handlers and fail check m_done, so a signal that arrives after the outcome is settled changes
 * nothing.
 */
#include "services/update/package_download.h"

#include "platform/private_files.h"
#include "services/update/app_update_service.h"
#include "services/update/update_failure.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThreadPool>

#include <memory>

namespace erp {

namespace {

const QString kDownloadFailed = QStringLiteral("Update download failed.");
const QString kSizeMismatch = QStringLiteral("Download size does not match.");
const QString kIntegrity = QStringLiteral("Download integrity check failed. Installation blocked.");
const QString kTimedOut = QStringLiteral("Update download timed out. Check the connection and try again.");
const QString kNotSaved = QStringLiteral("The update could not be saved on this computer.");

constexpr qint64 kHashPieceBytes = 1024 * 1024;

} // namespace

QFuture<QString> PackageDownload::start(const AppRelease &release, const QString &folder,
                                        std::function<void(double)> onProgress, const PackageDownloadLimits &limits)
{
    auto *download = new PackageDownload(release, folder, std::move(onProgress), limits);
    // The future is taken before begin, which may fail at once. Even then the object still exists
    // here, because end only schedules its deletion.
    QFuture<QString> future = download->m_promise.future();
    download->begin();
    return future;
}

PackageDownload::PackageDownload(const AppRelease &release, const QString &folder,
                                 std::function<void(double)> onProgress, const PackageDownloadLimits &limits)
    : m_target(folder + QStringLiteral("/Windows_Update.exe")), m_workPath(m_target + QStringLiteral(".partial")),
      m_expectedBytes(release.packageBytes()), m_expectedSha256(release.packageSha256()),
      m_onProgress(std::move(onProgress)), m_limits(limits)
{
    m_promise.start();
    m_timer.setSingleShot(true);
    // One timer serves all the waits: each stage restarts it with its own limit, which replaces
    // the earlier deadline.
    connect(&m_timer, &QTimer::timeout, this, [this] { fail(std::make_exception_ptr(UpdateFailure(kTimedOut))); });
    // A refused address does not throw out of the constructor. The empty URL records it, and begin
    // turns it into a failed future.
    try {
        m_url = AppUpdateService::secureUrl(release.packageUrl());
    } catch (...) {
        m_url = QUrl();
    }
}

void PackageDownload::begin()
{
    // The address is refused before the folder or any connection is touched.
    if (!m_url.isValid()) {
        fail(std::make_exception_ptr(UpdateFailure(AppUpdateService::kInsecureAddress)));
        return;
    }
    if (!PrivateFiles::makeFolder(QFileInfo(m_target).absolutePath())) {
        fail(std::make_exception_ptr(UpdateFailure(kNotSaved)));
        return;
    }
    m_manager = new QNetworkAccessManager(this);
    // Redirects are not followed, so a 3xx answer reaches onHeaders as a status other than 200 and
    // fails the download.
    m_manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    QNetworkRequest request(m_url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setMaximumRedirectsAllowed(0);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    m_reply = m_manager->get(request);
    // Limits what the reply buffers to one piece, so a fast connection cannot pile up the body in
    // memory.
    m_reply->setReadBufferSize(kPieceBytes);
    // The connection (with its TLS handshake) first, then the answer.
    m_timer.start(m_limits.connect);
    connect(m_reply, &QNetworkReply::encrypted, this, [this] {
        if (!m_headersSeen)
            m_timer.start(m_limits.answer);
    });
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &PackageDownload::onHeaders);
    connect(m_reply, &QNetworkReply::readyRead, this, &PackageDownload::onPieces);
    connect(m_reply, &QNetworkReply::finished, this, &PackageDownload::onFinished);
}

void PackageDownload::onHeaders()
{
    // Both metaDataChanged and onPieces lead here. The flag lets the status check and the opening
    // of the work file happen once.
    if (m_done || m_headersSeen)
        return;
    m_headersSeen = true;
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 200) {
        fail(std::make_exception_ptr(UpdateFailure(kDownloadFailed)));
        return;
    }
    m_work.setFileName(m_workPath);
    // Truncating drops what an interrupted run may have left, so the file's content matches
    // m_total, which starts at 0.
    if (!m_work.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        fail(std::make_exception_ptr(UpdateFailure(kNotSaved)));
        return;
    }
    m_timer.start(m_limits.betweenChunks);
}

void PackageDownload::onPieces()
{
    // Body bytes need an open work file, so the headers are handled first if their signal has not
    // come yet. A refused status sets m_done and stops the method below.
    if (!m_headersSeen)
        onHeaders();
    if (m_done)
        return;
    m_timer.start(m_limits.betweenChunks);
    while (m_reply->bytesAvailable() > 0) {
        const QByteArray piece = m_reply->read(kPieceBytes);
        if (piece.isEmpty())
            break;
        // Counted before writing, so the work file does not grow past the expected size: with 1000
        // bytes expected and 900 written, a piece of 200 makes 1100 and fails unwritten.
        m_total += piece.size();
        if (m_total > m_expectedBytes) {
            fail(std::make_exception_ptr(UpdateFailure(kSizeMismatch)));
            return;
        }
        if (m_work.write(piece) != piece.size()) {
            fail(std::make_exception_ptr(UpdateFailure(kNotSaved)));
            return;
        }
    }
    // One report covers everything read in the loop above: 262144 of 1048576 bytes gives 0.25.
    if (m_onProgress)
        m_onProgress(double(m_total) / double(m_expectedBytes));
}

void PackageDownload::onFinished()
{
    if (m_done)
        return;
    m_timer.stop();
    // A connection that fails before any answer arrives here without onHeaders having run, so the
    // error and the status are both judged again.
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (m_reply->error() != QNetworkReply::NoError || status != 200) {
        fail(std::make_exception_ptr(UpdateFailure(kDownloadFailed)));
        return;
    }
    // Takes the bytes still waiting in the reply. For an empty body it also makes sure the headers
    // were handled. Either step can fail, hence the check of m_done after it.
    onPieces();
    if (m_done)
        return;
    // QFile buffers its writes, so a full disk may show only at this point.
    if (!m_work.flush()) {
        fail(std::make_exception_ptr(UpdateFailure(kNotSaved)));
        return;
    }
    m_work.close();
    m_reply->deleteLater();
    // Cleared because the reply is already due for deletion; a later fail must not touch it.
    m_reply = nullptr;
    // Only a short body can differ here, since onPieces has already stopped a long one.
    if (m_total != m_expectedBytes) {
        fail(std::make_exception_ptr(UpdateFailure(kIntegrity)));
        return;
    }
    // The digest of a large package takes seconds: it is read on a pool
    // thread, and the answer comes back to this object's thread.
    auto hashed = std::make_shared<QPromise<QString>>();
    QFuture<QString> digest = hashed->future();
    hashed->start();
    // The task holds the promise and a copy of the path, not this object, so it can finish even if
    // the download is gone.
    QThreadPool::globalInstance()->start([hashed, path = m_workPath] {
        hashed->addResult(fileSha256(path));
        hashed->finish();
    });
    digest.then(this, [this](const QString &hex) { verify(hex); });
}

QString PackageDownload::fileSha256(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray piece;
    while (!(piece = file.read(kHashPieceBytes)).isEmpty())
        hash.addData(piece);
    // An empty read means either the end of the file or an error. Without this check, a file read
    // only in part would give a digest of its beginning.
    if (file.error() != QFileDevice::NoError)
        return {};
    return QString::fromLatin1(hash.result().toHex());
}

// An empty digest means fileSha256 could not read the file. It is refused by itself, so it cannot
// match an empty expected value.
void PackageDownload::verify(const QString &digest)
{
    // Compared exactly: the description must give the digest in lower case.
    if (digest.isEmpty() || digest != m_expectedSha256) {
        fail(std::make_exception_ptr(UpdateFailure(kIntegrity)));
        return;
    }
    // QFile::rename does not overwrite an existing file, so the target has to be out of the way
    // first.
    if (QFile::exists(m_target) && !QFile::remove(m_target)) {
        fail(std::make_exception_ptr(UpdateFailure(kNotSaved)));
        return;
    }
    if (!QFile::rename(m_workPath, m_target)) {
        fail(std::make_exception_ptr(UpdateFailure(kNotSaved)));
        return;
    }
    succeed();
}

void PackageDownload::fail(std::exception_ptr failure)
{
    if (m_done)
        return;
    m_done = true;
    m_timer.stop();
    // Closed before the removal below, because Windows does not delete a file that is still open.
    if (m_work.isOpen())
        m_work.close();
    if (m_reply) {
        // Nothing more of the body reaches this download; the connection
        // closes as soon as the reply's own signal (which may be running
        // now) has returned.
        m_reply->disconnect(this);
        QMetaObject::invokeMethod(
            m_reply,
            [reply = m_reply] {
                if (!reply->isFinished())
                    reply->abort();
            },
            Qt::QueuedConnection);
    }
    QFile::remove(m_workPath);
    // The exception must be stored before end finishes the promise; a finished promise takes no
    // more results or exceptions.
    m_promise.setException(failure);
    end();
}

void PackageDownload::succeed()
{
    m_done = true;
    m_promise.addResult(m_target);
    end();
}

void PackageDownload::end()
{
    m_promise.finish();
    // There is no manager when begin refused the address or could not make the folder.
    if (m_manager)
        m_manager->clearConnectionCache();
    // Deletion is deferred because this can run inside a handler of the object's own timer or
    // reply.
    deleteLater();
}

} // namespace erp

#include "moc_package_download.cpp"
