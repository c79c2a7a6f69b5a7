#pragma once

#include "database/sqlite/database.h"

#include <QDialog>

class QAbstractButton;

namespace erp {

class SessionContext;

// Every job card of one mobile number, each opening its own details. Shown
// as a sheet over the workspace; a row chosen closes it with that card.
class ServiceJobCardServiceHistory : public QDialog {
    Q_OBJECT

public:
    static inline const QString kTitle = QStringLiteral("CUSTOMER SERVICE HISTORY");
    static inline const QString kEmpty = QStringLiteral("No service history found.");

    // `cards` are the job cards of the customer's mobile number, in order.
    ServiceJobCardServiceHistory(SessionContext &session, Database &database, const QString &customerName,
                                 const QString &mobileNumber, const Rows &cards, QWidget *parent = nullptr);

    // The texts shown above the list, top to bottom.
    QStringList headerLines() const { return m_header; }
    // Each row's title and subtitle as shown.
    QList<QStringList> shownRows() const { return m_rows; }
    QAbstractButton *rowButton(int index) const { return m_buttons.value(index); }
    // The card chosen by a tap, once closed that way.
    const Row &chosen() const { return m_chosen; }

private:
    QWidget *cardRow(SessionContext &session, Database &database, const Row &card, int index);

    QStringList m_header;
    QList<QStringList> m_rows;
    QList<QAbstractButton *> m_buttons;
    Rows m_cards;
    Row m_chosen;
};

} // namespace erp
