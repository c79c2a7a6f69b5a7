#pragma once

#include "models/reports/report_stored_cells.h"
#include "utils/row.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

namespace erp {

// One money movement the ACCOUNTS tab lists.
struct AccountMovement {
    // The stored date as read.
    QVariant date;
    QString type;
    // "IN", "OUT", "TRANSFER IN" or "TRANSFER OUT".
    QString direction;
    QString description;
    QString mode;
    // Rupees, never negative.
    double amount = 0.0;

    // Keyed as the report table reads rows: date, type, direction,
    // description, mode, amount.
    Row toRow() const;
};

// The movements of a period in the shown order. A year holds hundreds of
// thousands, so each is kept as a few typed values (its type, direction and
// mode by their place in one pool of texts, its date and description as
// bytes of one buffer) where it was listed, and made a movement with its
// texts only when read, a page at a time.
class AccountMovements {
public:
    // The movements as listed, one value of each column per movement; the
    // stored dates and descriptions as cells of one buffer.
    struct Columns {
        ReportStoredCells cells;
        std::vector<ReportStoredCells::Cell> dates;
        std::vector<ReportStoredCells::Cell> descriptions;
        std::vector<quint32> types;
        std::vector<quint32> directions;
        std::vector<quint32> modes;
        std::vector<double> amounts;
        QList<QString> texts;
    };

    AccountMovements() = default;
    // `order` lists the movements of `columns` in the shown order.
    AccountMovements(Columns &&columns, std::vector<quint32> &&order);

    qsizetype size() const;
    bool isEmpty() const { return size() == 0; }
    // The `index`-th movement shown.
    AccountMovement at(qsizetype index) const;

private:
    struct Shown {
        Columns columns;
        std::vector<quint32> order;
    };
    // Shared, so a copy of the report (the table's page reader holds one)
    // costs nothing.
    std::shared_ptr<const Shown> m_shown;
};

// The money that moved in one branch and period, newest first, with the
// cash and digital totals of what came in and went out (transfers between
// the shop and its site funds count in none of them).
struct AccountsReport {
    AccountMovements movements;
    double cashIn = 0.0;
    double cashOut = 0.0;
    double digitalIn = 0.0;
    double digitalOut = 0.0;

    // At most `limit` movements from `offset` on, as rows; a table shows a
    // page at a time, so a year's movements are never all made rows at once.
    Rows rows(qsizetype offset, qsizetype limit) const;
};

} // namespace erp
