#pragma once

#include "support/fake_answer.h"
#include "support/fake_server_job_cards.h"
#include "support/fake_server_masters.h"
#include "support/fake_server_sales.h"
#include "support/fake_server_v9_modules.h"

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTcpSocket>
#include <QUrlQuery>

#include <chrono>
#include <functional>
#include <memory>

namespace erp::test {

// A request as the fake company server received it.
struct FakeRequest {
    QByteArray method;
    QString path;
    QString query;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // The value of a header, its name compared without case; empty if absent.
    QByteArray header(const QByteArray &name) const;
    bool hasHeader(const QByteArray &name) const;
    QUrlQuery queryItems() const { return QUrlQuery(query); }
    nlohmann::ordered_json json() const;
};

// The company server of the tests, on 127.0.0.1: plain HTTP, HTTPS with a
// certificate of the test authority, or HTTPS with a certificate nobody
// trusts. It records every request and answers from per-route scripts
// (unscripted routes: 404 with a JSON detail). Keyed writes behave as the
// real server's: the same Idempotency-Key with the same body replays the
// first answer, another body gets 409, and an "offline-" or "return-" key
// must be that prefix followed by the SHA-256 of the body received. The
// "sync-import/..." routes create each keyed record once.
class FakeCompanyServer : public QAbstractHttpServer {
public:
    enum class Security { Plain, TrustedTls, UntrustedTls };

    // Listens on 127.0.0.1 only, on the given port or, for 0, on a free one.
    explicit FakeCompanyServer(Security security = Security::Plain, quint16 port = 0);
    ~FakeCompanyServer() override;

    quint16 port() const { return m_port; }
    // "http://127.0.0.1:<port>/" or "https://..." followed by the path.
    QString address(const QString &path = QString()) const;

    // Answers every request to the route (path without a leading "/") with
    // this answer, after any answers queued with answerOnce.
    void answer(const QByteArray &method, const QString &path, const FakeAnswer &answer);
    void answerOnce(const QByteArray &method, const QString &path, const FakeAnswer &answer);
    // A request this server holds (no answer, or the rest of its body
    // withheld) can only end by the client's own timeout. With a timeout
    // given here, arranging such an answer sets the client's request timeout
    // to it, so the test need not wait the program's; every other test keeps
    // the timeout its fixture set, as long as a loaded machine needs. It holds
    // for every server of the process (a test may swap its server) until set
    // back to zero.
    static void shortenClientTimeoutForHeldAnswers(std::chrono::milliseconds timeout) { s_heldAnswerTimeout = timeout; }
    // Ends every request this server holds as a dropped connection would, so
    // a test decides when a held request ends instead of racing a timeout.
    void dropHeldRequests();
    // Answers every request to the route by asking the function (after any
    // answers queued with answerOnce), for routes whose answer depends on
    // the query: a download page that echoes the entity asked for.
    void answerWith(const QByteArray &method, const QString &path,
                    std::function<FakeAnswer(const FakeRequest &)> responder);

    // Serves the master list, search and create routes from these lists;
    // answers queued with answerOnce still come first.
    void serveMasters(FakeServerMasters *masters) { m_masters = masters; }
    // Serves the job card list, create, parts and labour routes from these
    // cards; answers queued with answerOnce still come first.
    void serveJobCards(FakeServerJobCards *jobCards) { m_jobCards = jobCards; }
    // Serves the sales list and invoice reads from these invoices; answers
    // queued with answerOnce still come first.
    void serveSales(const FakeServerSales *sales) { m_sales = sales; }
    // Serves the list, record, create and edit routes of the version-9
    // modules these tables hold; answers queued with answerOnce still come
    // first.
    void serveV9Modules(FakeServerV9Modules *modules) { m_v9Modules = modules; }

    // Told of every request as it arrives, before it is answered.
    void observeRequests(std::function<void(const FakeRequest &)> observer) { m_observer = std::move(observer); }

    const QList<FakeRequest> &requests() const { return m_requests; }
    // Records created through the "sync-import/..." routes so far.
    qint64 importedRecords() const { return m_importedRecords; }
    QList<FakeRequest> requestsTo(const QString &path) const;

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    struct Route {
        QList<FakeAnswer> once;
        std::optional<FakeAnswer> always;
        std::function<FakeAnswer(const FakeRequest &)> responder;
    };
    struct StoredWrite {
        QByteArray bodyHash;
        FakeAnswer answer;
    };

    static QString routeKey(const QByteArray &method, const QString &path);
    FakeAnswer nextAnswer(const FakeRequest &request);
    FakeAnswer keyedAnswer(const FakeRequest &request, const QByteArray &key);
    void respond(QTcpSocket *socket, const FakeAnswer &answer);
    static void streamFile(QTcpSocket *socket, const std::shared_ptr<QFile> &file);

    Security m_security;
    quint16 m_port = 0;
    QHash<QString, Route> m_routes;
    QHash<QByteArray, StoredWrite> m_keyedWrites;
    QList<FakeRequest> m_requests;
    QList<QPointer<QTcpSocket>> m_held;
    static inline std::chrono::milliseconds s_heldAnswerTimeout{0};
    void arranged(const FakeAnswer &answer) const;
    FakeServerMasters *m_masters = nullptr;
    FakeServerJobCards *m_jobCards = nullptr;
    const FakeServerSales *m_sales = nullptr;
    FakeServerV9Modules *m_v9Modules = nullptr;
    qint64 m_importedRecords = 0;
    std::function<void(const FakeRequest &)> m_observer;
};

} // namespace erp::test
