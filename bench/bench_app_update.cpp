// Times the verified download of a 200 MB update package from the fake
// company server on loopback HTTPS: the download to the work file, the
// SHA-256 of the finished file (on a pool thread), the longest time the UI
// thread's event loop went without running, and how much resident memory grew.
// The server runs on a thread of its own, so its work is not counted as the
// UI thread's.
//   bench_app_update [folder] [--megabytes N]
#include "services/update/app_release.h"
#include "services/update/app_update_service.h"
#include "support/fake_company_server.h"
#include "support/test_certificates.h"
#include "utils/erp_error.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <memory>

using namespace erp;

namespace {

qint64 residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

// Writes the package in pieces (never whole in memory); its SHA-256.
QString writePackage(const QString &path, qint64 bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray piece(1024 * 1024, '\0');
    quint32 state = 2463534242u;
    for (qint64 written = 0; written < bytes; written += piece.size()) {
        if (bytes - written < piece.size())
            piece.resize(bytes - written);
        for (char &c : piece) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            c = char(state & 0xff);
        }
        file.write(piece);
        hash.addData(piece);
    }
    return QString::fromLatin1(hash.result().toHex());
}

qint64 optionValue(int argc, char **argv, const char *name, qint64 fallback)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (QByteArray(argv[i]) == name)
            return QByteArray(argv[i + 1]).toLongLong();
    }
    return fallback;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    const qint64 bytes = optionValue(argc, argv, "--megabytes", 200) * 1024 * 1024;

    QTemporaryDir work;
    const QString packagePath = work.path() + QStringLiteral("/package.bin");
    const QString digest = writePackage(packagePath, bytes);
    if (digest.isEmpty()) {
        std::fprintf(stderr, "Could not write the package.\n");
        return 1;
    }

    test::TestCertificates::trustTestAuthority();
    QThread serverThread;
    serverThread.start();
    QObject serverContext;
    serverContext.moveToThread(&serverThread);
    std::unique_ptr<test::FakeCompanyServer> server;
    QString address;
    QMetaObject::invokeMethod(
        &serverContext,
        [&] {
            server = std::make_unique<test::FakeCompanyServer>(test::FakeCompanyServer::Security::TrustedTls);
            server->answer("GET", QStringLiteral("updates/Windows_Update.exe"),
                           test::FakeAnswer::file(200, packagePath));
            address = server->address(QStringLiteral("updates/Windows_Update.exe"));
        },
        Qt::BlockingQueuedConnection);

    nlohmann::ordered_json description = {
        {"version", "1.3.71"},
        {"build", 91},
        {"windows", {{"url", address.toStdString()}, {"bytes", bytes}, {"sha256", digest.toStdString()}}}};
    const AppRelease release =
        AppRelease::fromVerifiedBytes(QByteArray::fromStdString(description.dump()), AppVersion::kBuild);

    // The event loop's longest gap between two ticks of a 5 ms timer, and
    // the highest resident size, sampled on the same ticks.
    const qint64 residentBefore = residentKiB();
    qint64 residentPeak = residentBefore;
    qint64 longestGapNs = 0;
    QElapsedTimer sinceTick;
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestGapNs = std::max(longestGapNs, sinceTick.nsecsElapsed());
        sinceTick.restart();
        residentPeak = std::max(residentPeak, residentKiB());
    });

    QElapsedTimer clock;
    qint64 receivedNs = 0;
    AppUpdateService service;
    sinceTick.start();
    ticker.start();
    clock.start();
    QFuture<QString> done =
        service.download(release, work.path() + QStringLiteral("/verified_updates/91"), [&](double fraction) {
            if (fraction >= 1.0 && receivedNs == 0)
                receivedNs = clock.nsecsElapsed();
        });
    while (!done.isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    const qint64 totalNs = clock.nsecsElapsed();
    ticker.stop();

    QString failure;
    try {
        done.result();
    } catch (const ErpError &error) {
        failure = error.toString();
    }
    QMetaObject::invokeMethod(
        &serverContext, [&] { server.reset(); }, Qt::BlockingQueuedConnection);
    serverThread.quit();
    serverThread.wait();
    if (!failure.isEmpty()) {
        std::fprintf(stderr, "Download failed: %s\n", qPrintable(failure));
        return 1;
    }

    const double megabytes = double(bytes) / (1024.0 * 1024.0);
    std::printf("package                        %8.0f MB\n", megabytes);
    std::printf("download (to the work file)    %8.1f ms  (%.0f MB/s)\n", receivedNs / 1e6,
                megabytes / (receivedNs / 1e9));
    std::printf("SHA-256 and hand-over          %8.1f ms\n", (totalNs - receivedNs) / 1e6);
    std::printf("longest UI-thread gap          %8.1f ms  (goal: under 50)\n", longestGapNs / 1e6);
    std::printf("resident memory growth         %8.1f MB  (goal: under 20)\n",
                double(residentPeak - residentBefore) / 1024.0);
    return 0;
}
