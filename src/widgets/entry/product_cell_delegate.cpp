/*
 * Draws a product cell as a stack of name, unit and warning, and places a unit chooser over the
 * unit line during editing. Painting, size hint and editor geometry each work out the same
 * vertical layout from the padding, the bold name height and the fixed unit height, so a change to
 * one must be made in all three. A picked unit travels from the chooser to the model through a
 * property on the editor widget.
 */
#include "widgets/entry/product_cell_delegate.h"

#include "widgets/entry/product_unit_field.h"
#include "widgets/paged_table_model.h"
#include "widgets/theme_palette.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

namespace erp {

namespace {

QString rowText(const QModelIndex &index, const QString &key)
{
    // The texts beside the name come from the row's whole map; a missing key reads as empty, and
    // the line is then left out.
    return index.data(PagedTableModel::RowRole).toMap().value(key).toString();
}

QFont smaller(QFont font)
{
    font.setPointSizeF(font.pointSizeF() * 0.85);
    return font;
}

} // namespace

void ProductCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem background = option;
    // Fills in the index's own state and colours, so that the panel drawn below shows them.
    initStyleOption(&background, index);
    background.text.clear();
    // Only the cell's own background: the texts are drawn below.
    const QWidget *view = option.widget;
    (view ? view->style() : QApplication::style())
        ->drawPrimitive(QStyle::PE_PanelItemViewItem, &background, painter, view);

    // The view uses the same painter for other cells, so font and pen are put back at the end.
    painter->save();
    QRect area = option.rect.adjusted(kPadding, kPadding, -kPadding, -kPadding);
    QFont bold = option.font;
    bold.setBold(true);
    painter->setFont(bold);
    painter->setPen(option.palette.color(QPalette::Text));
    const int nameHeight = QFontMetrics(bold).height();
    painter->drawText(area.adjusted(0, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                      QFontMetrics(bold).elidedText(index.data().toString(), Qt::ElideRight, area.width()));
    // The top edge moves down past each part drawn, so the next one starts below it.
    area.setTop(area.top() + nameHeight);
    const QString unit = rowText(index, QStringLiteral("unit"));
    if (!unit.isEmpty()) {
        painter->setFont(option.font);
        painter->setPen(ThemePalette::color(ThemeColor::TextSecondary));
        painter->drawText(area, Qt::AlignLeft | Qt::AlignTop, QStringLiteral("Unit: ") + unit);
        // Moves by the fixed unit height, not the text's height, which leaves the chooser room
        // above the warning.
        area.setTop(area.top() + kUnitHeight);
    }
    const QString warning = rowText(index, QStringLiteral("warning"));
    if (!warning.isEmpty()) {
        painter->setFont(smaller(option.font));
        painter->setPen(ThemePalette::color(ThemeColor::Error));
        painter->drawText(area, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, warning);
    }
    painter->restore();
}

QSize ProductCellDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QFont bold = option.font;
    bold.setBold(true);
    // With a bold font 16 pixels high, a bare name needs 8 + 16 = 24 pixels, and a unit line
    // raises that to 54.
    int height = 2 * kPadding + QFontMetrics(bold).height();
    if (!rowText(index, QStringLiteral("unit")).isEmpty())
        height += kUnitHeight;
    const QString warning = rowText(index, QStringLiteral("warning"));
    if (!warning.isEmpty()) {
        // Measured with the font, wrapping and inner width that paint uses, so the wrapped lines
        // agree. The width is kept at 1 or more for cells narrower than their padding; 1000 is
        // just ample height to wrap into.
        const int width = std::max(1, option.rect.width() - 2 * kPadding);
        height += QFontMetrics(smaller(option.font))
                      .boundingRect(QRect(0, 0, width, 1000), Qt::TextWordWrap, warning)
                      .height();
    }
    return {QStyledItemDelegate::sizeHint(option, index).width(), height};
}

QWidget *ProductCellDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                           const QModelIndex &index) const
{
    const QString unit = rowText(index, QStringLiteral("unit"));
    // Returning null means no editor opens: the row needs both a unit and the "unit_editable"
    // flag.
    if (unit.isEmpty() || !index.data(PagedTableModel::RowRole).toMap().value(QStringLiteral("unit_editable")).toBool())
        return nullptr;
    auto *field = new ProductUnitField(unit, true, parent);
    field->setAutoFillBackground(true);
    connect(field, &ProductUnitField::unitChosen, this, [this, field](const QString &chosen) {
        // The property must be set before commitData, which leads the view to call setModelData,
        // where it is read. The cast is needed because createEditor is const and the signals are
        // not.
        field->setProperty("chosen", chosen);
        auto *self = const_cast<ProductCellDelegate *>(this);
        Q_EMIT self->commitData(field);
        Q_EMIT self->closeEditor(field);
    });
    return field;
}

void ProductCellDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    // The cast holds because createEditor makes no other kind of editor. setUnit does not emit
    // unitChosen, so loading the value commits nothing.
    static_cast<ProductUnitField *>(editor)->setUnit(rowText(index, QStringLiteral("unit")));
}

void ProductCellDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    const QVariant chosen = editor->property("chosen");
    // An editor closed without a pick has no such property, and the model is then left untouched.
    if (chosen.isValid())
        model->setData(index, chosen.toString());
}

void ProductCellDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                               const QModelIndex &) const
{
    QFont bold = option.font;
    bold.setBold(true);
    // The same top as the unit line in paint: for a cell starting at 100 with a 16 pixel name, 100
    // + 4 + 16 = 120. The editor is 28 pixels high, two less than the space kept for it.
    const int top = option.rect.top() + kPadding + QFontMetrics(bold).height();
    editor->setGeometry(option.rect.left() + kPadding, top, option.rect.width() - 2 * kPadding, kUnitHeight - 2);
}

} // namespace erp

#include "moc_product_cell_delegate.cpp"
