/*
 * Supplies the pieces that document pages share: buttons, error labels, total lines, table heights
 * and the answer to a failed save. Nothing is kept between calls; the widgets belong to the parent
 * given, and the caller gets them as return values or through pointers it passes in.
 */
#include "widgets/entry/document_form.h"

#include "database/customers/customer_selection_required.h"
#include "widgets/entry/customer_entry_controller.h"
#include "widgets/filled_button.h"
#include "widgets/material_icons.h"
#include "widgets/screen_failure.h"
#include "widgets/theme_palette.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

namespace erp {

QPushButton *DocumentForm::saveButton(const QString &objectName, const QString &text, const QString &iconName,
                                      QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    button->setMinimumHeight(44);
    FilledButton::apply(button, ThemeColor::Primary, iconName);
    return button;
}

QLabel *DocumentForm::errorLabel(const QString &objectName, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setStyleSheet(ThemePalette::textStyle(ThemeColor::Error));
    // CustomerEntryFields reads a hidden label as "no error".
    label->hide();
    return label;
}

void DocumentForm::fitTablesToRows(std::initializer_list<QWidget *> tables)
{
    for (QWidget *table : tables) {
        // Searches all levels below the table, but not the table itself. The height is worked out
        // from the present content, so call this again after rows change. Content of 200 pixels
        // and a scroll bar of 15 give a minimum of 215, which leaves the last row clear of the
        // bar.
        for (QScrollArea *area : table->findChildren<QScrollArea *>()) {
            if (area->widget() != nullptr) {
                area->widget()->adjustSize();
                area->setMinimumHeight(area->widget()->sizeHint().height() +
                                       area->horizontalScrollBar()->sizeHint().height());
            }
        }
    }
}

// Both pointers are written without a test, so neither may be null. The labels start empty for the
// caller to fill.
void DocumentForm::taxHeadLines(QBoxLayout *layout, QWidget *parent, QLabel **heads, QLabel **placeOfSupply)
{
    *heads = new QLabel(parent);
    (*heads)->setObjectName(QStringLiteral("tax-heads"));
    *placeOfSupply = new QLabel(parent);
    (*placeOfSupply)->setObjectName(QStringLiteral("place-of-supply"));
    (*placeOfSupply)->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextMuted));
    layout->addWidget(*heads);
    layout->addWidget(*placeOfSupply);
}

QWidget *DocumentForm::totalRow(QBoxLayout *layout, QWidget *parent, const QString &name, const QString &amount,
                                bool strong, QLabel **value)
{
    auto *line = new QWidget(parent);
    auto *rowLayout = new QHBoxLayout(line);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    auto *label = new QLabel(name, line);
    auto *figure = new QLabel(amount, line);
    // The row's caption doubles as the object name of its figure, so captions must differ where
    // figures are found by name.
    figure->setObjectName(name);
    figure->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (strong) {
        ThemePalette::applyFont(label, ThemeFont::CardHeading, true);
        ThemePalette::applyFont(figure, ThemeFont::CardHeading, true);
    }
    rowLayout->addWidget(label);
    rowLayout->addStretch(1);
    rowLayout->addWidget(figure);
    layout->addWidget(line);
    // Optional: a row whose amount stays fixed can pass null.
    if (value)
        *value = figure;
    return line;
}

void DocumentForm::saveFailed(QWidget *page, CustomerEntryController &customer, const std::exception &error,
                              const QString &leadIn, const std::function<void(const QString &)> &show)
{
    // The cast looks at the exception's real type, so callers must catch by reference; a copy as
    // std::exception would lose the matches. In this case `show` is not called, as the user gets a
    // choice and not a message.
    if (const auto *required = dynamic_cast<const CustomerSelectionRequired *>(&error)) {
        customer.chooseExisting(page, required->matches());
        return;
    }
    show(ScreenFailure::text(leadIn, error));
}

} // namespace erp
