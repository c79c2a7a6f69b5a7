#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace erp {

// Which staff Site Funds a purchase bill may be paid from, and how much of
// the chosen one it may use.
class PurchaseSiteFunds {
public:
    static inline const QString kSiteFundMode = QStringLiteral("Site Fund");

    // OPEN funds of the branch with more than 0.01 left, in the order given;
    // the fund already chosen stays offered even when it is spent (a saved
    // bill paid from it can still be edited).
    static QList<QVariantMap> available(const QList<QVariantMap> &funds, const QString &branch,
                                        std::optional<qint64> chosenId);
    // The chosen fund among all funds, whatever its status or branch.
    static std::optional<QVariantMap> selected(const QList<QVariantMap> &funds, std::optional<qint64> chosenId);
    // The chosen fund's balance, plus the edited bill's own earlier payment
    // from the same fund (it is given back when the bill is rewritten).
    static double availableAmount(const std::optional<QVariantMap> &fund, std::optional<qint64> chosenId,
                                  const std::optional<QVariantMap> &editedBill);
    // "<staff> - <site> (₹<balance>)".
    static QString label(const QVariantMap &fund);
};

} // namespace erp
