/*
 * Lists, reads, creates and changes master records over HTTP, and turns each outcome into JSON, a
 * page or an exception worded for the user. loadMasterPage, loadMaster and saveMaster check what
 * they are given or get back and leave the exchange to masterRequest, which sends on a transport
 * of its own and lets decideMasterAnswer judge the status. loadCustomers goes through
 * OstrelApiClient instead and has its own error wording. No state is kept between calls. A write
 * whose effect is unknown is thrown with the exception's third argument set to true.
 */
#include "data/api/ostrel_master_calls.h"

#include "data/api/ostrel_api_client.h"
#include "data/api/ostrel_api_exception.h"
#include "data/api/ostrel_error_detail.h"
#include "data/api/ostrel_future.h"
#include "data/api/ostrel_http_transport.h"
#include "data/api/ostrel_server_field.h"
#include "data/api/ostrel_transport_fault.h"
#include "models/server/ostrel_json.h"
#include "utils/json_writer.h"

#include <QUrlQuery>

namespace erp {

using json = nlohmann::ordered_json;

namespace {

// Shared by masterRequest and loadCustomers, so both refuse an empty access token in the same
// words.
QString signInFirst()
{
    return QStringLiteral("Sign in to the company server first.");
}

// Returns the body for the one success status of the method and throws for everything else. A
// PATCH answered with 503, for example, gives "Server request failed with HTTP 503." plus the
// advice to search first, and is marked uncertain; a GET with 503 gets the plain sentence and no
// mark.
json decideMasterAnswer(const OstrelHttpResponse &answer, const QByteArray &method, OstrelServerMaster::Kind master)
{
    const bool write = method != "GET";
    const int status = answer.status;
    // Comes first, so an answer refused here never reaches the wording of the cases below.
    OstrelErrorDetail::refuseAccessAnswers(answer, method, OstrelServerMaster::name(master));
    if (status == 404 || status == 405) {
        throw OstrelApiException(QStringLiteral("The server record or operation is unavailable. Refresh the list."),
                                 status);
    }
    // A create must be answered with 201, every other method with 200.
    if (status == (method == "POST" ? 201 : 200)) {
        return OstrelJson::readObject(answer.readableBody());
    }
    QString message = QStringLiteral("Server request failed with HTTP ") + QString::number(status) + QLatin1Char('.');
    // Only these three statuses have their body read for a more exact message; other failures keep
    // the sentence built from the status.
    if (status == 400 || status == 409 || status == 422) {
        message = OstrelErrorDetail::masterMessage(OstrelJson::readObject(answer.readableBody()), message);
    }
    // With a 5xx the server may have stored the change before it failed, so a blind retry could
    // save twice. A GET changes nothing and is never uncertain.
    const bool uncertain = write && status >= 500;
    if (uncertain) {
        message += QStringLiteral(" Return to the list and search before saving again.");
    }
    throw OstrelApiException(message, status, uncertain);
}

} // namespace

// The common route for all master records. The outer lambda captures by reference, so it relies on
// guard running it before this function returns; the continuation can run later and therefore
// captures only copies.
QFuture<json> OstrelMasterCalls::masterRequest(const OstrelServerConfig &config, const OstrelServerSession &session,
                                               OstrelServerMaster::Kind master, const QByteArray &method,
                                               std::optional<qint64> id, const QList<QPair<QString, QString>> &query,
                                               const std::optional<json> &values)
{
    return OstrelFuture::guard<json>([&]() -> QFuture<json> {
        if (session.accessToken.isEmpty()) {
            throw OstrelApiException(signInFirst());
        }
        // A missing id is fine and addresses the whole collection; a given one must be 1 or more.
        if (id && *id <= 0) {
            throw OstrelApiException(QStringLiteral("Invalid server record ID."));
        }
        const bool write = method != "GET";
        const auto transport = OstrelHttpTransport::create();
        OstrelHttpRequest request;
        request.method = method;
        // An id of 42 adds "/42" to the collection path; without an id the path ends at the
        // master's name.
        QString path = QStringLiteral("api/v1/") + OstrelServerMaster::name(master);
        if (id) {
            path += QLatin1Char('/') + QString::number(*id);
        }
        request.url = config.resolve(path);
        if (!query.isEmpty()) {
            QUrlQuery items;
            for (const auto &[name, value] : query) {
                // QUrlQuery writes a null value as the bare name, without "=". Swapping in an
                // empty, non-null string keeps the form "q=" when there is no search text.
                items.addQueryItem(name, value.isNull() ? QStringLiteral("") : value);
            }
            request.url.setQuery(items);
        }
        request.headers = {{QByteArrayLiteral("authorization"), OstrelApiClient::bearer(session)},
                           {QByteArrayLiteral("accept"), QByteArrayLiteral("application/json")}};
        if (values) {
            request.body = JsonWriter::write(*values);
        }
        // Taking the future and not its result means this also runs when sending failed, so the
        // transport is closed on both outcomes. The captured handle keeps the transport available
        // until then.
        return transport->send(request).then([transport, method, master, write](QFuture<OstrelHttpResponse> sent) {
            transport->forceClose();
            try {
                // result() rethrows a sending error here, so transport failures and refusals by
                // decideMasterAnswer land in the same catch.
                return decideMasterAnswer(sent.result(), method, master);
            } catch (...) {
                // Anything but a failed exchange passes on unchanged, which preserves the status
                // and the uncertain mark set by decideMasterAnswer. A failed exchange falls
                // through to the wording below.
                if (!OstrelTransportFault::isFailedExchange(std::current_exception())) {
                    throw;
                }
            }
            // The request may have reached the server although no answer came back, so a lost
            // write is reported as uncertain and without a status. A lost read can simply be
            // retried.
            if (write) {
                throw OstrelApiException(QStringLiteral("Save result could not be confirmed. Check the tunnel, then "
                                                        "return to the list and search before saving again."),
                                         std::nullopt, true);
            }
            throw OstrelApiException(QStringLiteral("Server data could not be loaded. Check the tunnel and retry."));
        });
    });
}

// Fetches one page of records. The search text is trimmed before its length is checked, so
// surrounding blanks don't count towards the 250.
QFuture<OstrelServerMasterPage> OstrelMasterCalls::loadMasterPage(const OstrelServerConfig &config,
                                                                  OstrelServerMaster::Kind master,
                                                                  const OstrelServerSession &session, int limit,
                                                                  int offset, const QString &query)
{
    return OstrelFuture::guard<OstrelServerMasterPage>([&]() {
        const QString q = query.trimmed();
        if (limit < 1 || limit > 500 || offset < 0 || q.size() > 250) {
            throw OstrelApiException(QStringLiteral("Invalid server search or page request."));
        }
        const QList<QPair<QString, QString>> items = {{QStringLiteral("q"), q},
                                                      {QStringLiteral("limit"), QString::number(limit)},
                                                      {QStringLiteral("offset"), QString::number(offset)}};
        return masterRequest(config, session, master, QByteArrayLiteral("GET"), std::nullopt, items)
            .then([limit](json answer) {
                const json &list = OstrelJson::at(answer, "items");
                OstrelServerMasterPage page;
                // One bad row, meaning a non-object or an id below 1, rejects the whole page, so a
                // caller never gets a partly filled list. An empty array is valid and gives an
                // empty page.
                bool valid = list.is_array();
                if (valid) {
                    for (const json &item : list) {
                        if (!item.is_object() || OstrelJson::asInt(OstrelJson::at(item, "id")) <= 0) {
                            valid = false;
                            break;
                        }
                        page.items.append(item);
                    }
                }
                if (!valid) {
                    throw OstrelApiException(QStringLiteral("The server returned an invalid list."));
                }
                // Inferred from a full page, not from a total. With a limit of 100, 37 rows give
                // false and 100 rows give true, even if those were the last ones, so the next page
                // can turn out empty.
                page.hasMore = page.items.size() >= limit;
                return page;
            });
    });
}

// The id in the answer must equal the one asked for, so a different record is never handed on. The
// range check on the id itself is left to masterRequest.
QFuture<json> OstrelMasterCalls::loadMaster(const OstrelServerConfig &config, qint64 id,
                                            OstrelServerMaster::Kind master, const OstrelServerSession &session)
{
    return masterRequest(config, session, master, QByteArrayLiteral("GET"), id).then([id](json answer) {
        if (OstrelJson::asInt(OstrelJson::at(answer, "id")) != id) {
            throw OstrelApiException(QStringLiteral("The server returned an invalid record."));
        }
        return answer;
    });
}

// Checks run in stages: all keys are known, a new record has a name, then each value suits its
// field. The request is sent only after every stage passes, so a refused save has changed nothing
// on the server.
QFuture<json> OstrelMasterCalls::saveMaster(const OstrelServerConfig &config, OstrelServerMaster::Kind master,
                                            const OstrelServerSession &session, const json &values,
                                            std::optional<qint64> id)
{
    return OstrelFuture::guard<json>([&]() {
        const QList<OstrelServerField> &fields = OstrelServerField::fieldsOf(master);
        // Looks a field up by key and gives null for an unknown one, which is how unsupported keys
        // are found.
        auto fieldOf = [&fields](const QString &key) -> const OstrelServerField * {
            for (const auto &field : fields) {
                if (field.key == key) {
                    return &field;
                }
            }
            return nullptr;
        };
        // An empty object is refused as well, since it would send a save with no changes in it.
        bool supported = values.is_object() && !values.empty();
        if (supported) {
            for (const auto &[key, value] : values.items()) {
                if (!fieldOf(QString::fromStdString(key))) {
                    supported = false;
                    break;
                }
            }
        }
        if (!supported) {
            throw OstrelApiException(QStringLiteral("No supported server changes supplied."));
        }
        // A change may leave the name out, because it carries only the fields to alter. This tests
        // just that the key is there; its value is checked in the loop below.
        if (!id && !values.contains("name")) {
            throw OstrelApiException(QStringLiteral("Name is required."));
        }
        for (const auto &[key, value] : values.items()) {
            // Dereferencing is sound because the earlier loop has already refused every key
            // without a field.
            const OstrelServerField &field = *fieldOf(QString::fromStdString(key));
            const std::optional<QString> text =
                value.is_null() ? std::nullopt : std::optional<QString>(OstrelJson::textForm(value));
            // Runs before the type check, so the field's own message wins when both would fail.
            if (const auto message = field.validate(text)) {
                throw OstrelApiException(*message);
            }
            // Validation saw only the text form, so the JSON type still needs a check: for a
            // numeric field 12 passes and the string "12" does not. A null is neither number nor
            // string and is refused here if validate let it through.
            const bool fits = field.numeric ? value.is_number() : value.is_string();
            if (!fits) {
                throw OstrelApiException(field.label + QStringLiteral(" has an invalid type."));
            }
        }
        const QByteArray method = id ? QByteArrayLiteral("PATCH") : QByteArrayLiteral("POST");
        return masterRequest(config, session, master, method, id, {}, values).then([id](json answer) {
            const qint64 saved = OstrelJson::asInt(OstrelJson::at(answer, "id"));
            // A create accepts any id from 1 up, while a change must get its own id back: changing
            // 7 and receiving 8 fails. The server has already reported success by now, so the
            // failure is marked uncertain.
            if (saved < 1 || (id && saved != *id)) {
                throw OstrelApiException(
                    QStringLiteral(
                        "Save result could not be confirmed. Return to the list and search before saving again."),
                    std::nullopt, true);
            }
            return answer;
        });
    });
}

// Loads one page for the customer picker. It doesn't pass through masterRequest, so it repeats the
// token check and closes its own transport.
QFuture<OstrelServerCustomerPage> OstrelMasterCalls::loadCustomers(const OstrelServerConfig &config, int offset,
                                                                   const QString &search,
                                                                   const OstrelServerSession &session)
{
    return OstrelFuture::guard<OstrelServerCustomerPage>([&]() {
        if (session.accessToken.isEmpty()) {
            throw OstrelApiException(signInFirst());
        }
        if (offset < 0) {
            throw OstrelApiException(QStringLiteral("Invalid server customer page request."));
        }
        const auto transport = OstrelHttpTransport::create();
        return OstrelApiClient::getAuthenticatedJson(transport, config.customersUri(offset, search), session)
            .then([transport](QFuture<json> loaded) {
                transport->forceClose();
                try {
                    const json answer = loaded.result();
                    const json &items = OstrelJson::at(answer, "items");
                    if (!items.is_array()) {
                        // Thrown inside the try on purpose: the catch below replaces this text
                        // with the wording meant for the user.
                        throw FormatError(QStringLiteral("Missing customer list"));
                    }
                    OstrelServerCustomerPage page;
                    for (const json &item : items) {
                        if (!item.is_object()) {
                            throw FormatError(QStringLiteral("Invalid customer row"));
                        }
                        page.items.append({OstrelJson::asInt(OstrelJson::at(item, "id")),
                                           OstrelJson::field(item, "name"), OstrelJson::field(item, "mobile")});
                    }
                    // Count and limit are taken from the answer, as this call has no limit
                    // argument to go by.
                    page.count = OstrelJson::asInt(OstrelJson::at(answer, "count"));
                    page.limit = OstrelJson::asInt(OstrelJson::at(answer, "limit"));
                    return page;
                } catch (...) {
                    // Has to throw on every path, because the lambda has no value to return after
                    // it.
                    OstrelTransportFault::rethrowWorded(
                        std::current_exception(),
                        {QStringLiteral(
                             "Loading server customers timed out. Check the connection to the company server."),
                         OstrelTransportFault::kServerUnreachable,
                         QStringLiteral("The company server did not complete the customer request."),
                         QStringLiteral("The company server returned unexpected customer data.")});
                }
            });
    });
}

} // namespace erp
