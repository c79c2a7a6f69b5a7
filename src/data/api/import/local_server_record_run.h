#pragma once

#include "config/ostrel_server_config.h"
#include "data/api/ostrel_api_client.h"
#include "data/api/ostrel_api_exception.h"
#include "data/api/ostrel_server_session.h"

#include <QFuture>
#include <QPromise>

#include <exception>
#include <functional>
#include <memory>

#include <nlohmann/json.hpp>

namespace erp {

// Drives the records of a staged-import run strictly one after another: a
// record either settles at once or posts one keyed request, and the next
// record starts from that request's answer. No nested event loop, and no
// chain of futures that grows with the number of records.
template <typename Result>
class LocalServerRecordRun : public std::enable_shared_from_this<LocalServerRecordRun<Result>> {
public:
    using json = nlohmann::ordered_json;
    using Settled = std::function<void(const QFuture<json> &answer)>;
    using Progress = std::function<void(const QString &)>;

    virtual ~LocalServerRecordRun() = default;

    QFuture<Result> start()
    {
        QFuture<Result> future = m_promise.future();
        m_promise.start();
        guarded([this]() { begin(); });
        return future;
    }

protected:
    LocalServerRecordRun(const OstrelServerConfig &config, const OstrelServerSession &session, OstrelApiClient client,
                         Progress progress)
        : m_config(config), m_session(session), m_client(std::move(client)), m_progress(std::move(progress))
    {}

    void report(const QString &line) const
    {
        if (m_progress) {
            m_progress(line);
        }
    }

    // Loads what the run needs, then calls loop(); may wait for requests.
    virtual void begin() = 0;
    // Settles the next record at once or posts its request.
    virtual void step() = 0;
    virtual bool hasNext() = 0;
    // Called once every record is done; fills the last progress line.
    virtual void finishRun() {}

    void loop()
    {
        m_inLoop = true;
        while (!m_waiting && !m_finished && hasNext()) {
            step();
        }
        m_inLoop = false;
        if (!m_waiting && !m_finished && !hasNext()) {
            finishRun();
            finish();
        }
    }

    // Posts one record; `settled` sees the answer or its failure, then the
    // run goes on with the next record.
    void post(const QString &path, const QByteArray &body, const QString &key, Settled settled)
    {
        m_waiting = true;
        OstrelRequestOptions options;
        options.writtenBody = body;
        options.idempotencyKey = key;
        auto self = this->shared_from_this();
        m_client.v9Request(m_config, path, m_session, QByteArrayLiteral("POST"), options)
            .then([self, settled](QFuture<json> answer) {
                self->guarded([&]() {
                    settled(answer);
                    self->m_waiting = false;
                    // An answer that came at once is picked up by the loop still running.
                    if (!self->m_inLoop) {
                        self->loop();
                    }
                });
            });
    }

    // Waits for a future outside the record loop (a server list), then runs
    // `next` with it; a failure ends the run.
    template <typename T> void await(QFuture<T> future, std::function<void(T)> next)
    {
        auto self = this->shared_from_this();
        future.then([self, next](QFuture<T> done) { self->guarded([&]() { next(done.result()); }); });
    }

    void fail(std::exception_ptr error)
    {
        if (m_finished) {
            return;
        }
        m_finished = true;
        m_promise.setException(error);
        m_promise.finish();
    }

    void guarded(const std::function<void()> &work)
    {
        // A failure outside a record's request (a local read, a progress
        // callback) ends the run instead of leaving its future unfinished.
        try {
            work();
        } catch (...) {
            fail(std::current_exception());
        }
    }

    // Only the JSON value true means the server created the record.
    static bool created(const json &answer)
    {
        const auto found = answer.find("created");
        return found != answer.end() && found->is_boolean() && found->get<bool>();
    }

    static QString failureText(const QFuture<json> &answer, std::optional<int> *status = nullptr)
    {
        try {
            QFuture<json>(answer).result();
        } catch (const OstrelApiException &failure) {
            if (status) {
                *status = failure.statusCode();
            }
            return failure.message();
        } catch (const ErpError &failure) {
            return failure.message();
        } catch (const std::exception &failure) {
            return QString::fromUtf8(failure.what());
        }
        return QString();
    }

    OstrelServerConfig m_config;
    OstrelServerSession m_session;
    OstrelApiClient m_client;
    Progress m_progress;
    Result m_result;

private:
    void finish()
    {
        if (m_finished) {
            return;
        }
        m_finished = true;
        m_promise.addResult(m_result);
        m_promise.finish();
    }

    QPromise<Result> m_promise;
    bool m_inLoop = false;
    bool m_waiting = false;
    bool m_finished = false;
};

} // namespace erp
