/*
 * Offers the standard units in a combo box, with a button beside it for a custom one. A choice
 * from either is reported through unitChosen and does not change the stored unit; the owner does
 * that by calling setUnit. Each call to setUnit or setFieldEnabled rebuilds the list from the
 * stored unit and flags.
 */
#include "widgets/entry/product_unit_field.h"

#include "models/products/product_unit.h"
#include "utils/erp_error.h"
#include "widgets/entry/custom_unit_dialog.h"
#include "widgets/material_icons.h"
#include "widgets/theme_palette.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QToolButton>

namespace erp {

ProductUnitField::ProductUnitField(const QString &unit, bool enabled, QWidget *parent) : QWidget(parent)
{
    m_enabled = enabled;
    auto *label = new QLabel(QStringLiteral("Unit"), this);
    label->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextSecondary));
    m_choice = new QComboBox(this);
    m_choice->setObjectName(QStringLiteral("unit-choice"));
    m_choice->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_custom = new QToolButton(this);
    m_custom->setObjectName(QStringLiteral("custom-unit-button"));
    m_custom->setToolTip(QStringLiteral("Custom unit"));
    m_custom->setAutoRaise(true);
    MaterialIcons::setButtonIcon(m_custom, QStringLiteral("edit"), ThemePalette::color(ThemeColor::TextSecondary),
                                 QStringLiteral("…"));

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(ThemePalette::kSpaceTight);
    layout->addWidget(label);
    layout->addWidget(m_choice, 1);
    layout->addWidget(m_custom);

    // activated fires for a user's choice and not for changes made in code, so showing a unit
    // never reports it. The refused unit is recognised as the last item, which is where rebuild
    // puts it.
    connect(m_choice, &QComboBox::activated, this, [this](int index) {
        // The refused unit handed in is shown, never reported.
        if (!(m_refused && index == m_choice->count() - 1))
            Q_EMIT unitChosen(m_choice->itemText(index));
    });
    connect(m_custom, &QToolButton::clicked, this, &ProductUnitField::openCustomUnit);
    setUnit(unit);
}

void ProductUnitField::setUnit(const QString &unit)
{
    try {
        // normalize throws for a unit it does not accept, and the handler then sets both members
        // itself.
        m_current = ProductUnit::normalize(unit);
        m_refused = false;
    } catch (const ErpError &) {
        // Shown as handed in; only a unit the user picks is reported.
        m_current = unit;
        m_refused = true;
    }
    rebuild();
}

void ProductUnitField::setFieldEnabled(bool enabled)
{
    m_enabled = enabled;
    rebuild();
}

QString ProductUnitField::current() const
{
    return m_choice->currentText();
}

QStringList ProductUnitField::options() const
{
    QStringList items;
    for (int i = 0; i < m_choice->count(); ++i)
        items.append(m_choice->itemText(i));
    return items;
}

void ProductUnitField::openCustomUnit()
{
    if (!m_enabled)
        return;
    // The dialog starts from the stored unit; cancelling it emits nothing.
    if (const std::optional<QString> unit = CustomUnitDialog::ask(m_current, this))
        Q_EMIT unitChosen(*unit);
}

void ProductUnitField::rebuild()
{
    // Keeps the combo box from signalling index changes while it is emptied and refilled.
    const QSignalBlocker blocker(m_choice);
    m_choice->clear();
    m_choice->addItems(kStandardUnits);
    // A refused unit is added even if the standard list has the same text, so the last position
    // belongs to it whenever m_refused is set.
    if (m_refused || !kStandardUnits.contains(m_current))
        m_choice->addItem(m_current);
    // Must follow the additions, since a combo box that is not editable can select only text it
    // already holds.
    m_choice->setCurrentText(m_current);
    m_choice->setEnabled(m_enabled);
    m_custom->setVisible(m_enabled);
}

} // namespace erp

#include "moc_product_unit_field.cpp"
