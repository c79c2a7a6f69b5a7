/*
 * Builds the shared widgets of the accounts entry forms. A page takes the layout from centredCard,
 * creates its fields and error lines as children of that card, and wraps them with captioned.
 * Error lines start hidden and are switched by showError alone, where empty text means no error.
 */
#include "pages/accounts/account_form_parts.h"

#include "widgets/money_field_validator.h"
#include "widgets/theme_palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace erp {

QWidget *AccountFormParts::captioned(const QString &caption, QWidget *field, QLabel *error)
{
    // The box starts under the field's present parent, so the field needs its parent first; adding
    // the field to the layout then moves it into the box.
    auto *box = new QWidget(field->parentWidget());
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(ThemePalette::kSpaceTight);
    auto *label = new QLabel(caption, box);
    label->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextSecondary));
    label->setBuddy(field);
    layout->addWidget(label);
    layout->addWidget(field);
    if (error)
        layout->addWidget(error);
    return box;
}

QLabel *AccountFormParts::errorLine(const QString &objectName, QWidget *parent)
{
    auto *line = new QLabel(parent);
    line->setObjectName(objectName);
    line->setStyleSheet(ThemePalette::textStyle(ThemeColor::Error));
    line->setVisible(false);
    return line;
}

void AccountFormParts::showError(QLabel *line, const QString &text)
{
    line->setText(text);
    line->setVisible(!text.isEmpty());
}

QVBoxLayout *AccountFormParts::centredCard(QVBoxLayout *column, int maxWidth)
{
    auto *row = new QHBoxLayout;
    auto *card = new QWidget;
    card->setObjectName(QStringLiteral("account-form-card"));
    card->setMaximumWidth(maxWidth);
    card->setStyleSheet(ThemePalette::cardStyle(QStringLiteral("account-form-card")));
    // Stretches of 1, 100 and 1 give the card nearly the whole row, about 392 of 400 pixels. Once
    // it reaches maxWidth, the two sides share the remainder equally, which centres it.
    row->addStretch(1);
    row->addWidget(card, 100);
    row->addStretch(1);
    column->addLayout(row);
    column->addStretch(1);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(ThemePalette::kSpaceWide, ThemePalette::kSpaceWide, ThemePalette::kSpaceWide,
                               ThemePalette::kSpaceWide);
    layout->setSpacing(ThemePalette::kSpaceMedium);
    return layout;
}

QLineEdit *AccountFormParts::amountField(const QString &objectName, QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(objectName);
    MoneyFieldValidator::apply(field);
    // The prefix stays in front of whatever is typed.
    auto *prefix = new QLabel(QStringLiteral("₹ "), field);
    prefix->setObjectName(objectName + QStringLiteral("-prefix"));
    // The prefix is a label lying over the field, not part of its text, so text() holds the bare
    // amount. The left margin keeps typed digits clear of it.
    field->setTextMargins(prefix->sizeHint().width() + ThemePalette::kSpaceTight, 0, 0, 0);
    prefix->move(ThemePalette::kSpaceTight, 0);
    prefix->setFixedHeight(field->sizeHint().height());
    return field;
}

} // namespace erp
