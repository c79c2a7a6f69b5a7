/*
 * Asks for one unit name and hands back its normalized form. The button and the Return key both
 * lead to useUnit, which accepts the dialog only when ProductUnit::normalize returns; if that
 * throws, a message appears under the field and the dialog stays open for another try. The static
 * ask wraps the whole run and turns a cancel into nullopt.
 */
#include "widgets/entry/custom_unit_dialog.h"

#include "models/products/product_unit.h"
#include "utils/erp_error.h"
#include "widgets/button_roles.h"
#include "widgets/theme_palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace erp {

CustomUnitDialog::CustomUnitDialog(const QString &initialUnit, QWidget *parent) : QDialog(parent)
{
    setModal(true);
    setWindowTitle(QStringLiteral("Custom Unit"));
    auto *title = new QLabel(QStringLiteral("Custom Unit"), this);
    ThemePalette::applyFont(title, ThemeFont::DialogTitle, true);

    m_input = new QLineEdit(initialUnit, this);
    m_input->setObjectName(QStringLiteral("custom-unit-input"));
    m_input->setPlaceholderText(QStringLiteral("Example: ROLL"));
    m_input->setMaxLength(kMaxLength);
    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("custom-unit-error"));
    m_error->setStyleSheet(ThemePalette::textStyle(ThemeColor::Error));
    m_error->hide();
    m_counter = new QLabel(this);
    m_counter->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextMuted));
    auto updateCounter = [this] {
        m_counter->setText(QStringLiteral("%1/%2").arg(m_input->text().size()).arg(kMaxLength));
    };
    // The initial text was set before textChanged is connected, so the counter is filled once by
    // hand; "ROLL" shows "4/24".
    updateCounter();
    connect(m_input, &QLineEdit::textChanged, this, updateCounter);

    auto *under = new QHBoxLayout;
    under->addWidget(m_error, 1);
    under->addWidget(m_counter, 0, Qt::AlignRight);

    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    auto *use = new QPushButton(QStringLiteral("Use Unit"), this);
    ButtonRoles::set(use, ButtonRole::Primary);
    use->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(use);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addWidget(m_input);
    layout->addLayout(under);
    layout->addLayout(buttons);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(use, &QPushButton::clicked, this, &CustomUnitDialog::useUnit);
    connect(m_input, &QLineEdit::returnPressed, this, &CustomUnitDialog::useUnit);
    m_input->setFocus();
}

QString CustomUnitDialog::errorText() const
{
    // isHidden reports only whether the label itself was hidden. isVisible would also be false
    // while the dialog is not on screen, and the message would be lost to the caller.
    return m_error->isHidden() ? QString() : m_error->text();
}

std::optional<QString> CustomUnitDialog::ask(const QString &initialUnit, QWidget *parent)
{
    CustomUnitDialog dialog(initialUnit, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.unit();
}

void CustomUnitDialog::useUnit()
{
    // Handlers are tried in order, so a refused unit gets the fixed text and other program errors
    // show their own. When normalize throws, the assignment does not happen and m_unit keeps its
    // earlier value.
    try {
        m_unit = ProductUnit::normalize(m_input->text());
    } catch (const ArgumentError &) {
        m_error->setText(kInvalidUnit);
        m_error->show();
        return;
    } catch (const ErpError &error) {
        // Not a refused unit: say what failed rather than end the program.
        m_error->setText(error.toString());
        m_error->show();
        return;
    }
    accept();
}

} // namespace erp

#include "moc_custom_unit_dialog.cpp"
