#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <optional>

namespace erp {

// What the server job card detail holds when the user presses save, texts
// as typed.
struct ServerJobCardChange {
    QString advance;
    QString paymentMode;
    QString advanceReference;
    QString paymentBranch;
    QString status;
    QString technician;
    QString notes;
};

// The eight device login texts of a job card, in the order of the login
// input fields (recorder id and password, video password, CCTV app id and
// password, computer id and password, phone PIN).
using ServerJobCardLoginTexts = std::array<QString, 8>;

// The rules of one server job card's detail: the statuses it offers, how a
// loaded card fills the form, the checks and body of its update, and the
// body and reading of its device login details. The login texts travel as
// typed (a blank in a password is part of it).
class ServerJobCardDetailRules {
public:
    // The four statuses always offered, in order.
    static QStringList fixedStatuses();
    // The fixed statuses, then the chosen one when it is none of them.
    static QStringList statusOptions(const QString &chosen);
    // What the drop-down shows for a status ("Delivery / Done" for
    // "Delivered").
    static QString statusLabel(const QString &status);
    // The trimmed "job_status" of a card; "Work in Process" when missing or blank.
    static QString statusOf(const nlohmann::ordered_json &card);
    // The card's advance in its shortest form with at least one decimal
    // ("500.0"; "0.0" when missing).
    static QString advanceTextOf(const nlohmann::ordered_json &card);

    // The refusal of an advance text against the card's estimate, or none.
    static std::optional<QString> advanceRefusal(const QString &advance, double estimate);
    // The update body, its keys in the order the server's API lists them;
    // the advance rounded to paise.
    static nlohmann::ordered_json updateBody(const ServerJobCardChange &change, const QDateTime &now);

    // The elements of a list that are objects, in order; nothing for any
    // other value.
    static QList<nlohmann::ordered_json> mapList(const nlohmann::ordered_json &value);

    // The JSON keys of the login texts, in the same order.
    static const std::array<const char *, 8> &loginKeys();
    // The stored login texts (all empty when nothing is stored).
    static ServerJobCardLoginTexts loginTextsOf(const std::optional<nlohmann::ordered_json> &stored);
    // The stored pattern of the category: "mobile_pattern" for "CCTV",
    // "device_pattern" otherwise.
    static QList<int> loginPatternOf(const QString &category, const std::optional<nlohmann::ordered_json> &stored);
    // The save body: all eleven keys, the pattern under the key of its
    // category and "" under the other.
    static nlohmann::ordered_json loginBody(const QString &category, const ServerJobCardLoginTexts &texts,
                                            const QList<int> &pattern);
};

} // namespace erp
