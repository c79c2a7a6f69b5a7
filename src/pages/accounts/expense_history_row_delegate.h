#pragma once

#include <QStringList>
#include <QStyledItemDelegate>
#include <QVariantMap>

namespace erp {

// One row of the expense history. Wide: a receipt sign, the title
// "<category> • <description>" on one line, the amount at the end (red, grey
// when cancelled) and one subtitle line of the details, "Ref: …", the notes
// and "CANCELLED". Compact: the title and amount, the details in grey, then
// "Reference: …", "Notes: …" and a bold red "CANCELLED", each on its own
// line. A cancelled row's title is struck through behind a grey block sign.
class ExpenseHistoryRowDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit ExpenseHistoryRowDelegate(QObject *parent = nullptr) : QStyledItemDelegate(parent) {}

    void setCompact(bool compact) { m_compact = compact; }
    bool isCompact() const { return m_compact; }

    // The lines under the title, as drawn in the current layout.
    QStringList subtitleLines(const QVariantMap &row) const;
    static QString amountText(const QVariantMap &row);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    bool m_compact = false;
};

} // namespace erp
