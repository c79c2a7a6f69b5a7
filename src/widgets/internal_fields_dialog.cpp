/*
 * Builds a modal form from a list of keys and a value map, then turns the edited texts back into a
 * typed map. The constructor decides once for each key whether it is numeric, and keeps the key,
 * its field and that flag at the same index of three parallel lists, which save() walks together.
 * internalFields() runs the dialog and passes the map on only after acceptance, so its caller gets
 * either a complete result or nothing.
 */
#include "widgets/internal_fields_dialog.h"

#include "utils/money.h"
#include "utils/row_value.h"
#include "widgets/button_roles.h"
#include "widgets/snack_bar.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace erp {

namespace {

constexpr int kColumnWidth = 460;

} // namespace

bool InternalFieldsDialog::isNumber(const QVariant &value)
{
    return Lenient::isNumber(value);
}

QString InternalFieldsDialog::labelOf(const QString &key)
{
    if (key == QLatin1String("received_amount"))
        return QStringLiteral("Total Received (including later payments)");
    // Only underscores change, so "paid_amount" reads "paid amount" with its case kept.
    return QString(key).replace(QLatin1Char('_'), QLatin1Char(' '));
}

InternalFieldsDialog::InternalFieldsDialog(QWidget *parent, const QString &title, const QVariantMap &values,
                                           const QStringList &keys)
    : QDialog(parent), m_keys(keys)
{
    setObjectName(QStringLiteral("internal-fields-dialog"));
    setWindowTitle(title);
    setModal(true);

    auto *column = new QWidget;
    column->setFixedWidth(kColumnWidth);
    auto *form = new QFormLayout(column);
    form->setRowWrapPolicy(QFormLayout::WrapAllRows);
    for (const QString &key : keys) {
        const QVariant value = values.value(key);
        auto *field = new QLineEdit(RowValue::plainText(value), column);
        field->setObjectName(QStringLiteral("internal-field-") + key);
        // The kind comes from the incoming value, not from what is typed later, so a key that
        // starts as text is not checked as an amount on save.
        const bool numeric = isNumber(value);
        if (numeric)
            field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        form->addRow(labelOf(key), field);
        m_fields.append(field);
        m_numeric.append(numeric);
    }
    auto *scroll = new QScrollArea(this);
    scroll->setWidget(column);
    scroll->setWidgetResizable(false);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Makes 480 for a column of 460; with no horizontal scroll bar, a narrower view would cut the
    // fields off.
    scroll->setMinimumWidth(kColumnWidth + 20);

    auto *back = new QPushButton(QStringLiteral("Back"), this);
    back->setObjectName(QStringLiteral("internal-fields-back"));
    back->setAutoDefault(false);
    connect(back, &QPushButton::clicked, this, &QDialog::reject);
    auto *saveButton = new QPushButton(QStringLiteral("Save"), this);
    ButtonRoles::set(saveButton, ButtonRole::Primary);
    saveButton->setObjectName(QStringLiteral("internal-fields-save"));
    saveButton->setDefault(true);
    connect(saveButton, &QPushButton::clicked, this, &InternalFieldsDialog::save);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(back);
    buttons->addWidget(saveButton);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(scroll, 1);
    layout->addLayout(buttons);
}

void InternalFieldsDialog::save()
{
    // Filled locally, so a refused save leaves m_result as it was.
    QVariantMap result;
    for (int i = 0; i < m_keys.size(); ++i) {
        const QString text = m_fields.at(i)->text().trimmed();
        if (!m_numeric.at(i)) {
            result.insert(m_keys.at(i), text);
            continue;
        }
        bool ok = false;
        const double number = text.toDouble(&ok);
        if (!ok || !std::isfinite(number) || number < 0.0) {
            SnackBar::showError(this, kInvalidAmounts);
            return;
        }
        result.insert(m_keys.at(i), number);
    }
    m_result = result;
    accept();
}

std::optional<QVariantMap> InternalFieldsDialog::internalFields(QWidget *context, const QString &title,
                                                                const QVariantMap &values, const QStringList &keys)
{
    InternalFieldsDialog dialog(context, title, values, keys);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // This result() is the map of this class; it hides the integer QDialog::result().
    return dialog.result();
}

} // namespace erp

#include "moc_internal_fields_dialog.cpp"
