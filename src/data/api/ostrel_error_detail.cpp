/*
 * Produces the sentence a user sees when the server refuses a request. The two message readers
 * branch on whether "detail" is a text, an object or a list and share one formatter for lists, but
 * differ in when they use the caller's fallback. The access check works from status and method
 * alone: it throws for the refusals it knows and otherwise returns, leaving the answer to its
 * caller.
 */
#include "data/api/ostrel_error_detail.h"

#include "data/api/ostrel_api_exception.h"
#include "data/api/ostrel_http_response.h"
#include "models/server/ostrel_json.h"

#include <QStringList>
#include <nlohmann/json.hpp>

namespace erp {

QString OstrelErrorDetail::message(const nlohmann::ordered_json &body, const QString &fallback)
{
    const auto &detail = OstrelJson::at(body, "detail");
    if (detail.is_string()) {
        const QString text = OstrelJson::textForm(detail);
        // Trimming only decides whether the text is blank; the text returned keeps its own
        // spacing.
        if (!text.trimmed().isEmpty()) {
            return text;
        }
    } else if (detail.is_object()) {
        const auto &message = OstrelJson::at(detail, "message");
        if (message.is_string()) {
            return OstrelJson::textForm(message);
        }
    } else if (detail.is_array()) {
        const QString lines = validationLines(detail);
        // A list without any object elements yields no lines and so ends at the fallback.
        if (!lines.isEmpty()) {
            return lines;
        }
    }
    return fallback;
}

QString OstrelErrorDetail::masterMessage(const nlohmann::ordered_json &body, const QString &fallback)
{
    const auto &detail = OstrelJson::at(body, "detail");
    if (detail.is_string()) {
        return OstrelJson::textForm(detail);
    }
    if (detail.is_object()) {
        const auto &message = OstrelJson::at(detail, "message");
        if (!message.is_string()) {
            return fallback;
        }
        QString text = OstrelJson::textForm(message);
        const auto &existing = OstrelJson::at(detail, "existing_customer_id");
        // The message "Already exists." with id 42 becomes "Already exists. Existing server
        // customer ID: 42."
        if (existing.is_number()) {
            text +=
                QStringLiteral(" Existing server customer ID: ") + OstrelJson::textForm(existing) + QLatin1Char('.');
        }
        return text;
    }
    if (detail.is_array()) {
        return validationLines(detail);
    }
    return fallback;
}

QString OstrelErrorDetail::validationLines(const nlohmann::ordered_json &detail)
{
    QStringList lines;
    for (const auto &element : detail) {
        if (!element.is_object()) {
            continue;
        }
        const auto &loc = OstrelJson::at(element, "loc");
        QString location = QStringLiteral("Field");
        if (loc.is_array()) {
            QStringList parts = OstrelJson::asStringList(loc);
            // The loc entries "body", "customer", "name" with the msg "Required" give
            // "customer.name: Required". An empty list has nothing to remove, hence the test.
            // "Field" stands in only when loc is not a list.
            if (!parts.isEmpty()) {
                parts.removeFirst();
            }
            location = parts.join(QLatin1Char('.'));
        }
        const auto &msg = OstrelJson::at(element, "msg");
        const QString text = msg.is_null() ? QStringLiteral("Invalid value") : OstrelJson::textForm(msg);
        lines.append(location + QStringLiteral(": ") + text);
    }
    return lines.join(QLatin1Char('\n'));
}

void OstrelErrorDetail::refuseAccessAnswers(const OstrelHttpResponse &response, const QByteArray &method,
                                            const QString &label)
{
    // The method decides: a 302 is blocked for GET but passes this test for POST. This refusal
    // carries no status, unlike the two below.
    if (response.isRedirectFor(method)) {
        throw OstrelApiException(QStringLiteral("Server redirect blocked. Check the server address."));
    }
    if (response.status == 401) {
        throw OstrelApiException(QStringLiteral("The server session expired or was rejected. Sign in again."), 401);
    }
    if (response.status == 403) {
        // Every method but GET reads as "save", DELETE included. A GET labelled "job cards" gives
        // "This ERP user is not allowed to view server job cards."
        throw OstrelApiException(QStringLiteral("This ERP user is not allowed to ") +
                                     (method != "GET" ? QStringLiteral("save") : QStringLiteral("view")) +
                                     QStringLiteral(" server ") + label + QLatin1Char('.'),
                                 403);
    }
}

} // namespace erp
