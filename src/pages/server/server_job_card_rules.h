#pragma once

#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>

namespace erp {

// The clock the job card pages read; none means the local wall clock.
using ServerJobCardClock = std::function<QDateTime()>;

// What the server job card entry form holds when the user presses create,
// texts as typed.
struct ServerJobCardEntry {
    std::optional<nlohmann::ordered_json> customer;
    QString serviceCategory;
    QString jobType;
    QString paymentBranch;
    QString productOrProject;
    QString serialNumber;
    QString complaint;
    QString estimate;
    QString advance;
    QString advanceMode;
    QString deliveryDate;
    QString deliveryTime;
    QString technician;
    QString accessories;
    QString notes;
};

// The checks and request bodies of a new server job card and of the parts
// and labour lines added to it. Money goes out rounded to paise, so the
// server never stores a fraction of a paisa it cannot show. Each body takes
// one reading of the clock for all of its dates.
class ServerJobCardRules {
public:
    static QDateTime now(const ServerJobCardClock &clock) { return clock ? clock() : QDateTime::currentDateTime(); }

    // A trimmed text read as a finite decimal number; none otherwise (an
    // empty text included).
    static std::optional<double> decimalOf(const QString &text);
    // A trimmed text read as a whole number; 0 when it is not one ("1.5").
    static qint64 wholeOf(const QString &text);

    // The form's refusal sentence, or none when it may be sent.
    static std::optional<QString> entryRefusal(const ServerJobCardEntry &entry);
    // The create body, its keys in the order the server's API lists them.
    static nlohmann::ordered_json createBody(const ServerJobCardEntry &entry, const QDateTime &now);
    // Estimate minus advance in paise, never below 0.
    static double balanceOf(double estimate, double advance);

    // "Payment branch" as a form opens: the user's branch scope, trimmed,
    // unless it is blank or means every branch.
    static QString paymentBranchFor(const QString &branchScope);
    // The promised delivery date: 72 hours after the form opened.
    static QString deliveryDateFor(const QDateTime &opened);

    // The "Rate" a part dialog starts with: the sale price in its shortest
    // form with at least one decimal ("250.0").
    static QString rateTextFor(const nlohmann::ordered_json &product);
    static std::optional<QString> partRefusal(const QString &quantity, const QString &rate);
    static nlohmann::ordered_json partBody(const nlohmann::ordered_json &product, const QString &quantity,
                                           const QString &rate, const QDateTime &now);
    static std::optional<QString> labourRefusal(const QString &description, const QString &quantity,
                                                const QString &amount);
    static nlohmann::ordered_json labourBody(const QString &description, const QString &quantity, const QString &amount,
                                             const QDateTime &now);
};

} // namespace erp
