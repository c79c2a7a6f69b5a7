/*
 * Paints a purchase bill as a card in an item view and turns a left click on it into
 * detailsRequested. The view asks sizeHint() for the height, paint() then fetches the bill from
 * the model's RowRole and draws the texts made by title(), totalText() and lines(). sizeHint() and
 * paint() must use the same padding, fonts and line height, or the text no longer fits the card.
 */
#include "pages/supplier/supplier_ledger_card_delegate.h"

#include "models/purchases/purchase_bill_history_rules.h"
#include "models/purchases/supplier_account_rules.h"
#include "utils/money.h"
#include "utils/money_text.h"
#include "utils/row_value.h"
#include "widgets/card_painter.h"
#include "widgets/paged_table_model.h"
#include "widgets/theme_palette.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace erp {

namespace {

// Pixels used by both the height and the horizontal layout, so a change here affects sizeHint()
// and paint() together.
constexpr int kPad = 12;
constexpr int kBadge = 34;

QVariantMap rowOf(const QModelIndex &index)
{
    return index.data(PagedTableModel::RowRole).toMap();
}

double paidOf(const QVariantMap &bill)
{
    return PurchaseBillHistoryRules::paid(bill);
}

// The bill's balance, else what its total leaves after the paid amount.
double balanceOf(const QVariantMap &bill)
{
    // Takes the first of the two stored balances that is present. Only when both are missing is
    // the balance worked out from the total.
    for (const char *key : {"linked_balance_amount", "balance_amount"}) {
        const QVariant value = bill.value(QString::fromLatin1(key));
        if (Lenient::isPresent(value))
            return Lenient::toDouble(value);
    }
    // A total of 500 with 200 paid leaves 300. With 600 paid the difference is -100 and the result
    // is 0.
    return std::max(0.0,
                    Money::roundPaise(Lenient::toDouble(bill.value(QStringLiteral("grand_total"))) - paidOf(bill)));
}

} // namespace

SupplierLedgerCardDelegate::SupplierLedgerCardDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

QString SupplierLedgerCardDelegate::title(const QVariantMap &bill)
{
    const QVariant number = bill.value(QStringLiteral("purchase_number"));
    return Lenient::isPresent(number) ? number.toString() : QStringLiteral("Purchase");
}

// The paid line comes last and the date first whatever the bill holds. At most four entries come
// back, which is the number sizeHint() leaves room for.
QStringList SupplierLedgerCardDelegate::lines(const QVariantMap &bill)
{
    QStringList result{
        SupplierAccountRules::displayDate(bill.value(QStringLiteral("purchase_date")), QStringLiteral("-"))};
    const QString invoice = RowValue::text(bill, QStringLiteral("supplier_invoice_number"));
    if (!invoice.isEmpty())
        result.append(QStringLiteral("Supplier Invoice: ") + invoice);
    const QString branch = RowValue::text(bill, QStringLiteral("branch"));
    if (!branch.isEmpty())
        result.append(branch);
    result.append(QStringLiteral("Paid: ") + MoneyText::screen(paidOf(bill)) + QStringLiteral("  •  Balance: ") +
                  MoneyText::screen(balanceOf(bill)));
    return result;
}

QString SupplierLedgerCardDelegate::totalText(const QVariantMap &bill)
{
    return MoneyText::screen(Lenient::toDouble(bill.value(QStringLiteral("grand_total"))));
}

QSize SupplierLedgerCardDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    const int line = QFontMetrics(option.font).height() + 3;
    QFont bold = option.font;
    bold.setBold(true);
    // Always reserves four detail lines, even for a bill with fewer, so cards in the same font
    // have the same height. With both fonts 16 pixels high a line takes 19, giving 24 + 16 + 76 =
    // 116 plus the card margin.
    return {option.rect.width(), 2 * kPad + CardPainter::kMargin + QFontMetrics(bold).height() + 4 * line};
}

void SupplierLedgerCardDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                       const QModelIndex &index) const
{
    const QVariantMap bill = rowOf(index);
    // Paired with restore() at the end, because the view shares this painter between items and the
    // font and pen changed here would carry over to the next one.
    painter->save();
    const QRect card = CardPainter::drawCard(painter, option.rect);
    QFont bold = option.font;
    bold.setBold(true);
    CardPainter::drawPositionBadge(painter, card, index.row() + 1, bold);
    const int line = QFontMetrics(option.font).height() + 3;
    const QString total = totalText(bill);
    // The extra padding becomes a gap between title and total, as the total is drawn right-aligned
    // in this wider box.
    const int totalWidth = QFontMetrics(bold).horizontalAdvance(total) + kPad;
    const int left = card.left() + kPad + kBadge + kPad;
    // The text gets what lies between the badge and the total. With a card from 0 to 399 and a
    // total 80 wide, left is 58, totalWidth 92 and width 399 - 12 - 92 - 58 = 237. The floor at
    // zero covers a card too narrow for any text.
    const int width = std::max(0, card.right() - kPad - totalWidth - left);
    int y = card.top() + kPad;
    painter->setFont(bold);
    painter->setPen(option.palette.color(QPalette::Text));
    painter->drawText(QRect(left, y, width, QFontMetrics(bold).height()), Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(bold).elidedText(title(bill), Qt::ElideRight, width));
    painter->drawText(QRect(card.right() - kPad - totalWidth, y, totalWidth, QFontMetrics(bold).height()),
                      Qt::AlignRight | Qt::AlignVCenter, total);
    y += QFontMetrics(bold).height();
    painter->setFont(option.font);
    painter->setPen(ThemePalette::color(ThemeColor::TextSecondary));
    // The detail lines keep the title's width, so long ones are elided before the column of the
    // total.
    for (const QString &text : lines(bill)) {
        painter->drawText(QRect(left, y, width, line), Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(option.font).elidedText(text, Qt::ElideRight, width));
        y += line;
    }
    painter->restore();
}

bool SupplierLedgerCardDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
                                             const QStyleOptionViewItem &option, const QModelIndex &index)
{
    // Acts on the release of the left button within the card rectangle and returns true to mark
    // the event as handled. Releases in the margin, other buttons and other events go on to the
    // base class.
    if (event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton &&
            CardPainter::cardIn(option.rect).contains(mouse->position().toPoint())) {
            CardPainter::afterClick(this, index, [this](const QModelIndex &row) { Q_EMIT detailsRequested(row); });
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

} // namespace erp

#include "moc_supplier_ledger_card_delegate.cpp"
