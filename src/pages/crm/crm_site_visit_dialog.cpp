/*
 * Schedules a site visit for a lead or edits an existing one, and saves it itself. The constructor
 * turns the lead and the optional visit into starting entries and fills the fields from them; a
 * visit also sets the id that is later passed to the store. On save, the fields are read back into
 * the same entries structure, checked for a date, turned into a row together with the lead and
 * written through the store. The dialog is accepted only after that write returns, so an accepted
 * result means the visit was stored. The visit time is the one field filled through a small picker
 * of its own.
 */
#include "pages/crm/crm_site_visit_dialog.h"

#include "database/crm/crm_site_visit_store.h"
#include "pages/crm/crm_date_field.h"
#include "pages/crm/crm_form_fields.h"
#include "utils/money.h"
#include "widgets/entry/default_number_focus.h"
#include "widgets/filled_button.h"
#include "widgets/material_icons.h"
#include "widgets/screen_failure.h"
#include "widgets/snack_bar.h"
#include "widgets/theme_palette.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace erp {

namespace {

// Upper limit for the scroll area's minimum height, not for the dialog: contents 480 high ask for
// 480, contents 800 high ask for 560 and scroll for the rest.
constexpr int kMaxContentHeight = 560;
constexpr int kContentWidth = 650;

// Makes a text box with room for count lines, in which Tab moves to the next field instead of
// inserting a tab. It has no parent yet, so the caller must put it into a layout, which gives it
// an owner.
QPlainTextEdit *lines(const char *name, const QString &text, int count)
{
    auto *edit = new QPlainTextEdit(text);
    edit->setObjectName(QLatin1String(name));
    edit->setTabChangesFocus(true);
    edit->setFixedHeight(edit->fontMetrics().lineSpacing() * count + 2 * ThemePalette::kSpaceSmall);
    return edit;
}

QLineEdit *oneLine(const char *name, const QString &text)
{
    auto *edit = new QLineEdit(text);
    edit->setObjectName(QLatin1String(name));
    return edit;
}

} // namespace

CrmSiteVisitDialog::CrmSiteVisitDialog(Database &database, Clock clock, const QVariantMap &lead,
                                       const std::optional<QVariantMap> &visit, QWidget *parent)
    : QDialog(parent), m_database(database), m_clock(std::move(clock)), m_lead(lead)
{
    setObjectName(QStringLiteral("crm-site-visit-dialog"));
    // Without a visit the id keeps its initial value, and save passes it on like that.
    if (visit)
        m_visitId = Lenient::toInt(visit->value(QStringLiteral("id")));
    const QString title = visit ? QStringLiteral("Site Visit Details") : QStringLiteral("Schedule Site Visit");
    setWindowTitle(title);
    const CrmSiteVisitRules::Entries start = CrmSiteVisitRules::initialEntries(lead, visit);
    // Asks the clock on each call, so a dialog left open past midnight can get the new day. It
    // goes through the member because the clock parameter has already been moved from.
    const auto today = [this] { return m_clock().date(); };

    auto *outer = new QVBoxLayout(this);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget;
    content->setFixedWidth(kContentWidth);
    auto *layout = new QVBoxLayout(content);

    auto *head = new QHBoxLayout;
    head->addWidget(MaterialIcons::label(QStringLiteral("location_on"), ThemePalette::color(ThemeColor::Primary), 22,
                                         QString(), content));
    auto *heading = new QLabel(title, content);
    heading->setObjectName(QStringLiteral("site-visit-title"));
    ThemePalette::applyFont(heading, ThemeFont::DialogTitle, true);
    head->addWidget(heading, 1);
    layout->addLayout(head);
    auto *leadLine = new QLabel(Lenient::toText(lead.value(QStringLiteral("lead_number"))) + QStringLiteral(" • ") +
                                    Lenient::toText(lead.value(QStringLiteral("name"))),
                                content);
    QFont bold = leadLine->font();
    bold.setBold(true);
    leadLine->setFont(bold);
    layout->addWidget(leadLine);

    m_visitDate = new CrmDateField(QStringLiteral("visit-date"), QStringLiteral("Visit Date"), today, false);
    m_visitDate->setRange(QDate(2020, 1, 1), QDate(2100, 1, 1));
    m_visitDate->setOpensOnToday(true);
    m_visitDate->setText(start.visitDate);
    m_visitTime = oneLine("visit-time", start.visitTime);
    // Typing is blocked, so the text comes either from the starting entries or from the picker,
    // which the event filter below opens.
    m_visitTime->setReadOnly(true);
    m_visitTime->addAction(
        MaterialIcons::icon(QStringLiteral("access_time"), ThemePalette::color(ThemeColor::TextSecondary)),
        QLineEdit::LeadingPosition);
    m_visitTime->installEventFilter(this);
    layout->addWidget(CrmFormFields::pair(CrmFormFields::field(QStringLiteral("Visit Date *"), m_visitDate),
                                          CrmFormFields::field(QStringLiteral("Visit Time"), m_visitTime)));

    m_assigned = oneLine("assigned-staff", start.assignedTo);
    m_status = new QComboBox;
    m_status->setObjectName(QStringLiteral("visit-status"));
    m_status->addItems(CrmSiteVisitRules::statuses());
    m_status->setCurrentText(start.status);
    layout->addWidget(CrmFormFields::pair(CrmFormFields::field(QStringLiteral("Assigned Staff"), m_assigned),
                                          CrmFormFields::field(QStringLiteral("Visit Status"), m_status)));
    m_address = lines("site-address", start.siteAddress, 2);
    layout->addWidget(CrmFormFields::field(QStringLiteral("Site Address"), m_address));
    m_requirement = lines("site-requirement", start.requirement, 2);
    layout->addWidget(CrmFormFields::field(QStringLiteral("Site Requirement"), m_requirement));
    m_estimate = oneLine("estimated-value", start.estimatedValue);
    m_estimate->setPlaceholderText(QStringLiteral("0.00"));
    // The currency sign is a separate label, which keeps it out of the text that entries reads
    // from the field.
    auto *rupee = new QLabel(QStringLiteral("₹ "));
    auto *estimateRow = new QWidget;
    auto *estimateLayout = new QHBoxLayout(estimateRow);
    estimateLayout->setContentsMargins(0, 0, 0, 0);
    estimateLayout->addWidget(rupee);
    estimateLayout->addWidget(m_estimate, 1);
    new DefaultNumberFocus(m_estimate, 0);
    layout->addWidget(CrmFormFields::field(QStringLiteral("Estimated Value"), estimateRow));
    m_notes = lines("site-visit-notes", start.notes, 3);
    layout->addWidget(CrmFormFields::field(QStringLiteral("Site Visit Notes"), m_notes));
    m_result = lines("visit-result", start.visitResult, 3);
    layout->addWidget(CrmFormFields::field(QStringLiteral("Visit Result / Findings"), m_result));
    m_nextDate =
        new CrmDateField(QStringLiteral("visit-next-follow-up"), QStringLiteral("Next Follow-up Date"), today, false);
    m_nextDate->setIcon(QStringLiteral("event"));
    // No earliest date is given here, unlike the visit date, whose range starts in 2020.
    m_nextDate->setRange(QDate(), QDate(2100, 1, 1));
    m_nextDate->setOpensOnToday(true);
    m_nextDate->setText(start.nextFollowUpDate);
    layout->addWidget(CrmFormFields::field(QStringLiteral("Next Follow-up Date"), m_nextDate));
    layout->addStretch();
    scroll->setWidget(content);
    // Wide enough for the content and a vertical scroll bar, never a
    // horizontal one.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The horizontal bar is switched off, so a narrower area would cut off the fixed-width content
    // with no way to reach it.
    scroll->setMinimumWidth(kContentWidth + scroll->verticalScrollBar()->sizeHint().width() +
                            2 * ThemePalette::kSpaceSmall);
    // Measured only now because the size hint has to include all the fields added above.
    scroll->setMinimumHeight(std::min(content->sizeHint().height(), kMaxContentHeight));
    outer->addWidget(scroll, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancel-site-visit"));
    // Dialog buttons are auto-default unless told otherwise; with this off on both, Enter in a
    // one-line field presses neither Cancel nor Save.
    cancel->setAutoDefault(false);
    auto *saveButton = new QPushButton(QStringLiteral("Save Site Visit"), this);
    saveButton->setObjectName(QStringLiteral("save-site-visit"));
    saveButton->setAutoDefault(false);
    FilledButton::apply(saveButton, ThemeColor::Primary, QStringLiteral("save"));
    buttons->addWidget(cancel);
    buttons->addWidget(saveButton);
    outer->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(saveButton, &QPushButton::clicked, this, &CrmSiteVisitDialog::save);
}

// Collects the fields as they stand, untrimmed and with the estimate still as text; turning them
// into stored values is left to visitRow.
CrmSiteVisitRules::Entries CrmSiteVisitDialog::entries() const
{
    CrmSiteVisitRules::Entries entries;
    entries.visitDate = m_visitDate->text();
    entries.visitTime = m_visitTime->text();
    entries.assignedTo = m_assigned->text();
    entries.siteAddress = m_address->toPlainText();
    entries.requirement = m_requirement->toPlainText();
    entries.estimatedValue = m_estimate->text();
    entries.status = m_status->currentText();
    entries.notes = m_notes->toPlainText();
    entries.visitResult = m_result->toPlainText();
    entries.nextFollowUpDate = m_nextDate->text();
    return entries;
}

void CrmSiteVisitDialog::save()
{
    const CrmSiteVisitRules::Entries typed = entries();
    // A date of blanks only counts as missing. The dialog stays open, as it does after a failed
    // write, so nothing typed is lost.
    if (typed.visitDate.trimmed().isEmpty()) {
        SnackBar::showError(this, QStringLiteral("Please select Visit Date."));
        return;
    }
    // Building the row is inside the block too, so a standard exception from either step ends up
    // as a message on the dialog.
    try {
        CrmSiteVisitStore(m_database, m_clock)
            .saveCrmLeadSiteVisit(CrmSiteVisitRules::visitRow(m_lead, typed), m_visitId);
    } catch (const std::exception &error) {
        SnackBar::showError(this, ScreenFailure::sentence(QStringLiteral("Failed to save site visit: "), error));
        return;
    }
    accept();
}

// Runs a second modal dialog on top of this one; cancelling it leaves the time field as it was.
void CrmSiteVisitDialog::pickTime()
{
    QDialog picker(this);
    picker.setObjectName(QStringLiteral("visit-time-picker"));
    picker.setWindowTitle(QStringLiteral("Visit Time"));
    auto *time = new QTimeEdit(QTime::currentTime(), &picker);
    time->setObjectName(QStringLiteral("visit-time-edit"));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &picker);
    connect(buttons, &QDialogButtonBox::accepted, &picker, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &picker, &QDialog::reject);
    auto *layout = new QVBoxLayout(&picker);
    layout->addWidget(time);
    layout->addWidget(buttons);
    // The time is kept as text in the short format of the default locale, so 14:30 may be entered
    // as "2:30 PM" or "14:30" depending on that locale.
    if (picker.exec() == QDialog::Accepted)
        m_visitTime->setText(QLocale().toString(time->time(), QLocale::ShortFormat));
}

bool CrmSiteVisitDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_visitTime && event->type() == QEvent::MouseButtonRelease) {
        // Queued so that the mouse event is finished before the picker starts its own event loop;
        // a direct call would hold up the release until the picker closed.
        QMetaObject::invokeMethod(this, &CrmSiteVisitDialog::pickTime, Qt::QueuedConnection);
        // The release is consumed here and doesn't reach the line edit; its other events, the
        // press included, pass through.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace erp

#include "moc_crm_site_visit_dialog.cpp"
