/*
 * Confirms that a job card was created on the server and lets the user add part and labour lines
 * to it. A part starts with a record picker pushed onto the surrounding page stack, and the chosen
 * record is handed to a dialog; labour opens its dialog directly. Both dialogs go through
 * openDialog, which waits for the dialog to finish and passes the saved line of an accepted one to
 * addRow. That method keeps the line in the list of its kind and appends a visible row, so rows
 * appear in the order they were saved.
 */
#include "pages/server/server_job_card_entries_page.h"

#include "models/server/ostrel_json.h"
#include "models/server/server_value_rules.h"
#include "pages/server/job_card_labour_dialog.h"
#include "pages/server/job_card_part_dialog.h"
#include "pages/server/server_record_picker_page.h"
#include "utils/money_text.h"
#include "widgets/app_bar.h"
#include "widgets/material_icons.h"
#include "widgets/page_stack.h"
#include "widgets/theme_palette.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace erp {

namespace {

using json = nlohmann::ordered_json;

constexpr int kTickPx = 28;

QPushButton *addButton(const char *name, const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setIcon(MaterialIcons::icon(QStringLiteral("add"), ThemePalette::color(ThemeColor::Primary)));
    return button;
}

// The label starts hidden so that no heading stands over an empty section; addRow shows it with
// the first line of its kind.
QLabel *heading(const char *name, const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    ThemePalette::applyFont(label, ThemeFont::CardHeading, true);
    label->hide();
    return label;
}

} // namespace

// Builds the fixed part of the page: the app bar stays on top while the notice, the buttons and
// the two row sections scroll below it. The job card number only goes into the title; the dialogs
// work with the id.
ServerJobCardEntriesPage::ServerJobCardEntriesPage(OstrelServerConfig config, OstrelServerSession session,
                                                   qint64 jobCardId, QString jobCardNumber, OstrelApiClient client,
                                                   ServerJobCardClock clock, QWidget *parent)
    : QWidget(parent), m_config(std::move(config)), m_session(std::move(session)), m_jobCardId(jobCardId),
      m_client(std::move(client)), m_clock(std::move(clock))
{
    setObjectName(QStringLiteral("job-card-entries"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(new AppBar(QStringLiteral("Job Card ") + jobCardNumber, this));
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll, 1);
    // Created without a parent because setWidget at the end hands it to the scroll area, which
    // then owns it.
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(ThemePalette::kPagePadding, ThemePalette::kSpaceMedium, ThemePalette::kPagePadding,
                               ThemePalette::kPagePadding);
    column->setSpacing(ThemePalette::kSpaceMedium);

    auto *created = new QFrame(content);
    created->setObjectName(QStringLiteral("job-card-created"));
    created->setStyleSheet(ThemePalette::cardStyle(QStringLiteral("job-card-created"), ThemeColor::SuccessTint,
                                                   ThemeColor::SuccessBorder));
    auto *createdRow = new QHBoxLayout(created);
    createdRow->setContentsMargins(ThemePalette::kSpaceWide, ThemePalette::kSpaceMedium, ThemePalette::kSpaceWide,
                                   ThemePalette::kSpaceMedium);
    createdRow->setSpacing(ThemePalette::kSpaceWide);
    createdRow->addWidget(MaterialIcons::label(QStringLiteral("check_circle"), ThemePalette::color(ThemeColor::Success),
                                               kTickPx, QStringLiteral("\u2713"), created),
                          0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    auto *title = new QLabel(QStringLiteral("Job Card created on server"), created);
    ThemePalette::applyFont(title, ThemeFont::CardHeading, true);
    texts->addWidget(title);
    auto *note = new QLabel(QStringLiteral("Add Parts/Labour now if required. A company server that keeps job card "
                                           "history can reopen this Job Card later with its full details."),
                            created);
    note->setWordWrap(true);
    texts->addWidget(note);
    createdRow->addLayout(texts, 1);
    column->addWidget(created);

    auto *buttons = new QHBoxLayout;
    auto *part = addButton("job-card-add-part", QStringLiteral("Add Part"), content);
    auto *labour = addButton("job-card-add-labour", QStringLiteral("Add Labour"), content);
    connect(part, &QPushButton::clicked, this, &ServerJobCardEntriesPage::_addPart);
    connect(labour, &QPushButton::clicked, this, &ServerJobCardEntriesPage::_addLabour);
    buttons->addWidget(part);
    buttons->addWidget(labour);
    buttons->addStretch(1);
    column->addLayout(buttons);

    m_partsHeading = heading("job-card-parts-heading", QStringLiteral("Parts added"), content);
    column->addWidget(m_partsHeading);
    // Stays empty until addRow fills it. Its place in the column, directly under its heading, is
    // what keeps part rows above the labour section however the two kinds are added in turn.
    m_partRows = new QVBoxLayout;
    column->addLayout(m_partRows);
    m_labourHeading = heading("job-card-labour-heading", QStringLiteral("Labour added"), content);
    column->addWidget(m_labourHeading);
    m_labourRows = new QVBoxLayout;
    column->addLayout(m_labourRows);
    // Takes up the spare height, so that a short list stays at the top instead of being spread
    // over the page.
    column->addStretch(1);
    scroll->setWidget(content);
}

// Works in two steps, since a part line needs a product record first: the picker's callback
// receives the choice and only then opens the part dialog.
void ServerJobCardEntriesPage::_addPart()
{
    // The page must be a direct child of the page stack. With another parent, or none, the cast
    // gives null and the button does nothing.
    auto *stack = qobject_cast<PageStack *>(parentWidget());
    if (!stack)
        return;
    // The callback runs later, when this page may already be gone; the guarded pointer then reads
    // as null, where a captured this would dangle.
    QPointer<ServerJobCardEntriesPage> self(this);
    stack->push(new ServerRecordPickerPage(m_config, m_session, OstrelServerMaster::products, m_client),
                [self](const std::optional<QVariant> &result) {
                    // An empty result means no product was chosen, so no dialog opens.
                    if (!self || !result)
                        return;
                    self->openDialog(new JobCardPartDialog(self->m_config, self->m_session, self->m_client,
                                                           self->m_jobCardId, ServerRecordPickerPage::recordOf(*result),
                                                           self->m_clock, self),
                                     true);
                });
}

void ServerJobCardEntriesPage::_addLabour()
{
    openDialog(new JobCardLabourDialog(m_config, m_session, m_client, m_jobCardId, m_clock, this), false);
}

// Expects a dialog that has not been opened yet; the part flag decides which list, heading and
// keys addRow uses for its line.
void ServerJobCardEntriesPage::openDialog(JobCardLineDialog *dialog, bool part)
{
    QPointer<ServerJobCardEntriesPage> self(this);
    // Connected before the dialog opens so that its end cannot be missed. A row needs both
    // acceptance and a saved line; a cancelled dialog leaves the page as it was. The raw dialog
    // pointer is usable here because the dialog itself is emitting the signal.
    connect(dialog, &QDialog::finished, this, [self, dialog, part](int result) {
        if (self && result == QDialog::Accepted && dialog->savedLine())
            self->addRow(part, *dialog->savedLine());
    });
    // Returns at once instead of blocking like exec, so the signal below goes out while the dialog
    // is still open and the outcome arrives through the connection above.
    dialog->open();
    Q_EMIT dialogOpened(dialog);
}

// The two kinds of line differ in their keys: a part is read from "product_name" and "amount",
// labour from "description" and "total". Both share "quantity". Changing a key here affects what
// the row shows, not the stored line.
void ServerJobCardEntriesPage::addRow(bool part, const json &line)
{
    (part ? m_parts : m_labour).append(line);
    auto *row = new QFrame(this);
    // The name has to be set before the style, because cardStyle is given the object name on the
    // next line.
    row->setObjectName(part ? QStringLiteral("job-card-part-row") : QStringLiteral("job-card-labour-row"));
    row->setStyleSheet(ThemePalette::cardStyle(row->objectName()));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(ThemePalette::kSpaceWide, ThemePalette::kSpaceSmall, ThemePalette::kSpaceWide,
                               ThemePalette::kSpaceSmall);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(ThemePalette::kSpaceHairline);
    auto *title = new QLabel(OstrelJson::field(line, part ? "product_name" : "description"), row);
    title->setObjectName(QStringLiteral("line-title"));
    // A label otherwise guesses its format, and a name that looks like HTML would be rendered
    // rather than shown as typed.
    title->setTextFormat(Qt::PlainText);
    ThemePalette::applyFont(title, ThemeFont::CardHeading, true);
    texts->addWidget(title);
    auto *quantity = new QLabel(QStringLiteral("Qty ") + OstrelJson::field(line, "quantity"), row);
    quantity->setObjectName(QStringLiteral("line-quantity"));
    quantity->setTextFormat(Qt::PlainText);
    quantity->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextSecondary));
    texts->addWidget(quantity);
    // The stretch gives the texts the spare width and pushes the amount to the right edge.
    layout->addLayout(texts, 1);
    auto *amount = new QLabel(
        MoneyText::screen(ServerValueRules::_doubleOf(OstrelJson::at(line, part ? "amount" : "total"))), row);
    amount->setObjectName(QStringLiteral("line-amount"));
    ThemePalette::applyFont(amount, ThemeFont::CardHeading, true);
    layout->addWidget(amount);
    (part ? m_partRows : m_labourRows)->addWidget(row);
    (part ? m_partsHeading : m_labourHeading)->show();
}

} // namespace erp

#include "moc_server_job_card_entries_page.cpp"
