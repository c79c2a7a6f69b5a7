/*
 * Builds the widgets the server entry forms have in common, opens the record picker for them and
 * sorts a failed save into certain or uncertain. The builders put their widgets into the caller's
 * layout and hand back pointers, which the form keeps for later updates; the widgets themselves
 * belong to their Qt parents. Picking is asynchronous: pickRecord() returns at once and the choice
 * arrives through a callback when the picker closes.
 */
#include "pages/server/server_entry_parts.h"

#include "data/api/ostrel_api_exception.h"
#include "pages/server/server_record_picker_page.h"
#include "utils/money_text.h"
#include "widgets/filled_button.h"
#include "widgets/page_stack.h"
#include "widgets/screen_failure.h"
#include "widgets/theme_palette.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace erp {

// The field must already have its parent, because the caption label is created under that same
// parent. The buddy and the accessible name tie the caption to the field for keyboard and screen
// reader use.
void ServerEntryParts::addLabelled(QBoxLayout *row, const QString &caption, QWidget *field)
{
    auto *column = new QVBoxLayout;
    column->setSpacing(ThemePalette::kSpaceHairline);
    auto *label = new QLabel(caption, field->parentWidget());
    label->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextSecondary));
    label->setBuddy(field);
    column->addWidget(label);
    column->addWidget(field);
    field->setAccessibleName(caption);
    // Every field added this way gets stretch 1, so fields sharing a row are given equal shares of
    // its width.
    row->addLayout(column, 1);
}

QLineEdit *ServerEntryParts::textField(QWidget *parent, const char *name, const QString &caption, const QString &text)
{
    auto *field = new QLineEdit(text, parent);
    field->setObjectName(QString::fromLatin1(name));
    field->setAccessibleName(caption);
    return field;
}

ServerEntryParts::Items ServerEntryParts::items(QWidget *parent, QVBoxLayout *column, const QString &addName)
{
    auto *head = new QHBoxLayout;
    auto *heading = new QLabel(QStringLiteral("Items"), parent);
    ThemePalette::applyFont(heading, ThemeFont::CardHeading, true);
    head->addWidget(heading, 1);
    Items items;
    items.addProduct = new QPushButton(QStringLiteral("Add Product"), parent);
    items.addProduct->setObjectName(addName);
    head->addWidget(items.addProduct);
    column->addLayout(head);
    // Starts empty. Cards added to this layout later stay below the heading, whatever the form
    // adds to its column afterwards.
    items.lines = new QVBoxLayout;
    items.lines->setSpacing(ThemePalette::kSpaceSmall);
    column->addLayout(items.lines);
    return items;
}

void ServerEntryParts::Totals::show(const ServerDocumentTotals &figures) const
{
    subtotal->setText(QStringLiteral("Subtotal: ") + MoneyText::screen(figures.subtotal));
    gstTotal->setText(QStringLiteral("GST: ") + MoneyText::screen(figures.gstTotal));
    grandTotal->setText(QStringLiteral("Grand total: ") + MoneyText::screen(figures.grandTotal));
}

ServerEntryParts::Totals ServerEntryParts::totals(QWidget *parent, QVBoxLayout *column, const QString &prefix)
{
    auto *separator = new QFrame(parent);
    separator->setFrameShape(QFrame::HLine);
    separator->setStyleSheet(QStringLiteral("color: %1;").arg(ThemePalette::css(ThemeColor::Border)));
    column->addWidget(separator);
    auto *figures = new QVBoxLayout;
    figures->setSpacing(ThemePalette::kSpaceTight);
    column->addLayout(figures);
    // Creates one label, names it and adds it to the block at once, so the order of the calls is
    // the order on screen.
    const auto line = [&](const QString &suffix) {
        auto *label = new QLabel(parent);
        label->setObjectName(prefix + suffix);
        label->setTextFormat(Qt::PlainText);
        figures->addWidget(label);
        return label;
    };
    // Braced initialisers are evaluated from left to right, which puts the subtotal first, GST
    // second and the grand total last, matching the fields of Totals.
    Totals totals{line(QStringLiteral("-subtotal")), line(QStringLiteral("-gst-total")),
                  line(QStringLiteral("-grand-total"))};
    ThemePalette::applyFont(totals.grandTotal, ThemeFont::CardHeading, true);
    // Fills the labels from default figures, so they have their captions before the first line is
    // added.
    totals.show({});
    return totals;
}

QPushButton *ServerEntryParts::saveButton(QWidget *parent, const QString &name, const QString &text)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    FilledButton::apply(button, ThemeColor::Primary, QStringLiteral("cloud_upload"));
    return button;
}

void ServerEntryParts::setSaving(QPushButton *save, const QString &idleText, bool saving)
{
    save->setText(saving ? QStringLiteral("Saving…") : idleText);
}

// Works only for a form that sits directly in a PageStack; otherwise no picker opens and `chosen`
// is never run.
void ServerEntryParts::pickRecord(QWidget *form, const OstrelServerConfig &config, const OstrelServerSession &session,
                                  OstrelServerMaster::Kind kind, const OstrelApiClient &client,
                                  std::function<void(const nlohmann::ordered_json &)> chosen)
{
    auto *stack = qobject_cast<PageStack *>(form->parentWidget());
    if (!stack)
        return;
    // The form can be destroyed while the picker is open, and `chosen` usually refers to it. The
    // guard turns null in that case and the callback is skipped.
    const QPointer<QWidget> guard(form);
    stack->push(new ServerRecordPickerPage(config, session, kind, client),
                [guard, chosen = std::move(chosen)](const std::optional<QVariant> &result) {
                    // An empty result means the picker was left without a choice.
                    if (guard && result)
                        chosen(ServerRecordPickerPage::recordOf(*result));
                });
}

// Needs a non-null exception, since rethrowing a null pointer is undefined. Rethrowing is what
// lets the catch clauses tell the types apart.
ServerEntryParts::Failure ServerEntryParts::failureOf(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const OstrelApiException &failure) {
        // The exception's writing() decides whether the outcome counts as uncertain, and through
        // saveFailed() whether the form locks.
        return {failure.message(), failure.writing()};
    } catch (...) {
        // Raised after the request left: whether it arrived is not known.
        return {ScreenFailure::shown(std::current_exception(),
                                     QStringLiteral("Save result could not be confirmed. Check the tunnel and server "
                                                    "records before saving again.")),
                true};
    }
}

} // namespace erp
