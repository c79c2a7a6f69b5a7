#pragma once

#include <QStringList>
#include <QStyledItemDelegate>

namespace erp {

// One purchase bill of the supplier ledger: its position badge, number, the
// date, invoice, branch and paid/balance lines, and the bill's gross total.
// A click anywhere on the card asks for the bill's details.
class SupplierLedgerCardDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit SupplierLedgerCardDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The lines under the bill's number, in order, each only when it has
    // something to say.
    static QStringList lines(const QVariantMap &bill);
    // The bill's gross total as money text (before returns).
    static QString totalText(const QVariantMap &bill);
    static QString title(const QVariantMap &bill);

Q_SIGNALS:
    void detailsRequested(const QModelIndex &index);

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
};

} // namespace erp
