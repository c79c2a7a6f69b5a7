#pragma once

#include "services/update/app_release.h"

#include <QFile>
#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <exception>
#include <functional>

class QNetworkAccessManager;
class QNetworkReply;

namespace erp {

// How long the package download waits: to connect, for the answer to begin,
// and for each next piece of the body.
struct PackageDownloadLimits {
    std::chrono::milliseconds connect{15000};
    std::chrono::milliseconds answer{20000};
    std::chrono::milliseconds betweenChunks{30000};
};

// One download of a release's Windows package into its update folder: the
// body goes to "Windows_Update.exe.partial" piece by piece (never held
// whole), is checked for its size as it arrives and for its SHA-256 on a
// pool thread afterwards, and only then replaces "Windows_Update.exe". Any
// failure removes the work file and leaves an earlier package as it was.
class PackageDownload : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 kPieceBytes = 256 * 1024;

    // The path of the verified package, or the failure. Progress reports run
    // on the calling thread after each piece.
    static QFuture<QString> start(const AppRelease &release, const QString &folder,
                                  std::function<void(double)> onProgress, const PackageDownloadLimits &limits);

    // Lower-case hexadecimal SHA-256 of a file's bytes, read in pieces.
    static QString fileSha256(const QString &path);

private:
    PackageDownload(const AppRelease &release, const QString &folder, std::function<void(double)> onProgress,
                    const PackageDownloadLimits &limits);

    void begin();
    void onHeaders();
    void onPieces();
    void onFinished();
    void verify(const QString &digest);
    void fail(std::exception_ptr failure);
    void succeed();
    void end();

    QPromise<QString> m_promise;
    QString m_target;
    QString m_workPath;
    qint64 m_expectedBytes = 0;
    QString m_expectedSha256;
    QUrl m_url;
    std::function<void(double)> m_onProgress;
    PackageDownloadLimits m_limits;
    QNetworkAccessManager *m_manager = nullptr;
    QNetworkReply *m_reply = nullptr;
    QFile m_work;
    QTimer m_timer;
    qint64 m_total = 0;
    bool m_headersSeen = false;
    bool m_done = false;
};

} // namespace erp
