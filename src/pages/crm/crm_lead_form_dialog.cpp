/*
 * Shows a form for one CRM lead, blank for a new lead or filled from the given row for an edit,
 * and stores it on save. The constructor loads the values and the linked customer's label, then
 * builds the widgets, which hold the entered data from there on. Only the link to a customer lives
 * outside the widgets, as an id and a label that picking a suggestion sets and unlinking clears.
 * Changes to the source, status or lost reason show or hide the dependent rows without touching
 * their contents. Nothing is written until save collects the widgets and the link into one value
 * set, turns it into a row and history, and hands both to the lead store. A failure on the way is
 * shown as an error and leaves the form open.
 */
#include "pages/crm/crm_lead_form_dialog.h"

#include "database/crm/crm_lead_store.h"
#include "database/sqlite/database.h"
#include "models/crm/crm_followup_rules.h"
#include "pages/crm/crm_form_fields.h"
#include "services/session/session_context.h"
#include "utils/app_date.h"
#include "utils/money.h"
#include "utils/timestamp.h"
#include "widgets/crm_colors.h"
#include "widgets/date_field_keys.h"
#include "widgets/date_picker_dialog.h"
#include "widgets/entry/suggestion_popup.h"
#include "widgets/material_icons.h"
#include "widgets/money_field_validator.h"
#include "widgets/screen_failure.h"
#include "widgets/snack_bar.h"
#include "widgets/theme_palette.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QToolButton>
#include <QVBoxLayout>

namespace erp {

namespace {

constexpr int kContentWidth = 620;
constexpr int kPopupWidth = 300;
constexpr int kPopupHeight = 240;
// Holds a suggestion's position in m_suggestions, not the customer's id. The popup's picked
// handler reads it back to find the full row.
const int kCustomerRole = Qt::UserRole + 1;

// Created without a parent, like the other two helpers' widgets, so the caller has to put it in a
// layout or row that takes ownership. The object name also gives the widget a stable handle for
// lookups.
QLineEdit *lineEdit(const char *name, const QString &text, const QString &hint = {})
{
    auto *edit = new QLineEdit(text);
    edit->setObjectName(QLatin1String(name));
    edit->setPlaceholderText(hint);
    return edit;
}

// A multi-line box fixed to a given number of text lines. The height follows the font: with a line
// spacing of 16 pixels and 2 lines it is 32 plus a small space above and below.
QPlainTextEdit *textBox(const char *name, const QString &text, int lines, const QString &hint = {})
{
    auto *edit = new QPlainTextEdit(text);
    edit->setObjectName(QLatin1String(name));
    edit->setPlaceholderText(hint);
    // Without this, Tab would type a tab character and keyboard users could not move on to the
    // next field.
    edit->setTabChangesFocus(true);
    edit->setFixedHeight(edit->fontMetrics().lineSpacing() * lines + 2 * ThemePalette::kSpaceSmall);
    return edit;
}

// The box is not editable, so setCurrentText only selects an entry that is already in the list. A
// value missing from the list leaves the first entry selected, and that entry is then what
// values() reads.
QComboBox *choice(const char *name, const QStringList &values, const QString &current)
{
    auto *box = new QComboBox;
    box->setObjectName(QLatin1String(name));
    box->addItems(values);
    box->setCurrentText(current);
    return box;
}

} // namespace

// The session and database are kept by reference and used again on save and while suggesting, so
// both must outlive the dialog. An empty lead means a new one. For an edit the row is kept in
// m_lead, because save() needs its id, its updated_at and its old values for the history.
CrmLeadFormDialog::CrmLeadFormDialog(SessionContext &session, Database &database,
                                     const std::optional<QVariantMap> &lead, QWidget *parent)
    : QDialog(parent), m_session(session), m_database(database), m_lookup(database), m_lead(lead)
{
    setObjectName(QStringLiteral("crm-lead-form"));
    setWindowTitle(isNewLead() ? QStringLiteral("New CRM Lead") : QStringLiteral("Edit CRM Lead"));
    const CrmLeadFormValues values = CrmLeadFormRules::valuesFor(lead);
    m_customerId = values.customerId;
    if (m_customerId) {
        // The row supplies only the id, so the name and mobile for the label are looked up here.
        // If no such customer is found the link is still kept and shown by number, for example
        // "Customer #42".
        const std::optional<Row> customer = m_lookup.customer(*m_customerId);
        m_customerLabel =
            customer ? CrmLeadFormRules::customerLabel(Lenient::toText(customer->value(QStringLiteral("name"))),
                                                       Lenient::toText(customer->value(QStringLiteral("mobile"))))
                     : QStringLiteral("Customer #") + QString::number(*m_customerId);
    }
    // Must come after the link fields are set, since buildUi ends by showing the link line from
    // m_customerId and m_customerLabel.
    buildUi(values);
}

// Stacks a fixed title, a scrolling column of fields and a fixed button row, so the title and
// buttons stay in reach however long the form gets. The signals are connected and the first update
// run only once all fields exist.
void CrmLeadFormDialog::buildUi(const CrmLeadFormValues &values)
{
    auto *outer = new QVBoxLayout(this);
    // Reuses the window title, which the constructor has to set before calling buildUi.
    auto *title = new QLabel(windowTitle(), this);
    title->setObjectName(QStringLiteral("form-title"));
    ThemePalette::applyFont(title, ThemeFont::DialogTitle, true);
    outer->addWidget(title);

    auto *content = new QWidget;
    content->setMinimumWidth(kContentWidth);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(ThemePalette::kSpaceMedium);

    buildNameFields(layout, values);
    buildLinkLine(layout);
    buildSourceFields(layout, values);
    buildFollowUpFields(layout, values);
    // Rows shown and hidden leave the room below the last one.
    layout->addStretch(1);

    auto *scroll = new QScrollArea(this);
    scroll->setWidget(content);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The horizontal bar is switched off, so content wider than the view would be cut off with no
    // way to reach it. The minimum therefore holds the content, the vertical bar and a little
    // slack: with a bar 16 pixels wide, 620 + 16 + 4 = 640.
    scroll->setMinimumWidth(kContentWidth + scroll->verticalScrollBar()->sizeHint().width() + 4);
    outer->addWidget(scroll, 1);

    buildButtons(outer);
    buildSuggestions();
    // These three boxes decide which rows are visible. updateVisibility reads all of them and the
    // rows they control, so connecting earlier could run it on widgets not yet built.
    connect(m_source, &QComboBox::currentTextChanged, this, &CrmLeadFormDialog::updateVisibility);
    connect(m_status, &QComboBox::currentTextChanged, this, &CrmLeadFormDialog::updateVisibility);
    connect(m_lostReason, &QComboBox::currentTextChanged, this, &CrmLeadFormDialog::updateVisibility);
    // The initial selections were made before the signals were connected, so the starting state
    // has to be applied by hand. The same goes for the link line.
    updateVisibility();
    updateLinkLine();
    resize(kContentWidth + 2 * ThemePalette::kPagePadding + 20, 640);
    m_name->setFocus();
}

// The name (which suggests customers as it is typed) and the mobile.
void CrmLeadFormDialog::buildNameFields(QVBoxLayout *layout, const CrmLeadFormValues &values)
{
    m_name = lineEdit("lead-name", values.name, QStringLiteral("Type first 2 letters for existing customer"));
    m_mobile = lineEdit("lead-mobile", values.mobile);
    layout->addWidget(CrmFormFields::pair(CrmFormFields::field(QStringLiteral("Lead / Customer Name *"), m_name),
                                          CrmFormFields::field(QStringLiteral("Mobile"), m_mobile)));
}

// Either the note that the lead is not a customer's, or the customer it is
// linked to with UNLINK.
void CrmLeadFormDialog::buildLinkLine(QVBoxLayout *layout)
{
    // The note and the link line are both built once and stay in the layout. updateLinkLine shows
    // one and hides the other as the link changes.
    m_linkNote = new QLabel(QStringLiteral(
        "Not linked to Customer Master. Select an existing customer from the name suggestions to include this lead "
        "and its follow-ups in customer history. Saving a lead does not create a customer."));
    m_linkNote->setObjectName(QStringLiteral("link-note"));
    m_linkNote->setWordWrap(true);
    m_linkNote->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextMuted));
    layout->addWidget(m_linkNote);
    m_linkLine = new QWidget;
    m_linkLine->setObjectName(QStringLiteral("link-line"));
    auto *linkLayout = new QHBoxLayout(m_linkLine);
    linkLayout->setContentsMargins(0, 0, 0, 0);
    linkLayout->addWidget(MaterialIcons::label(QStringLiteral("link"), CrmColors::tile(CrmColors::Tile::Green), 24,
                                               QStringLiteral("~"), m_linkLine));
    auto *linkTexts = new QVBoxLayout;
    m_linkTitle = new QLabel;
    m_linkTitle->setObjectName(QStringLiteral("link-title"));
    QFont strong = m_linkTitle->font();
    strong.setBold(true);
    m_linkTitle->setFont(strong);
    auto *linkSubtitle = new QLabel(QStringLiteral(
        "This lead appears in this customer's history. Contact edits here do not change Customer Master. Select "
        "another customer above to change the link."));
    linkSubtitle->setWordWrap(true);
    linkSubtitle->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextSecondary));
    linkTexts->addWidget(m_linkTitle);
    linkTexts->addWidget(linkSubtitle);
    linkLayout->addLayout(linkTexts, 1);
    auto *unlinkButton = new QPushButton(QStringLiteral("Unlink"));
    unlinkButton->setObjectName(QStringLiteral("unlink-button"));
    connect(unlinkButton, &QPushButton::clicked, this, &CrmLeadFormDialog::unlink);
    linkLayout->addWidget(unlinkButton);
    layout->addWidget(m_linkLine);
}

// Contact, department, requirement, source and its detail, who has it and
// how urgent it is.
void CrmLeadFormDialog::buildSourceFields(QVBoxLayout *layout, const CrmLeadFormValues &values)
{
    m_whatsapp = lineEdit("lead-whatsapp", values.whatsapp);
    m_address = lineEdit("lead-address", values.address);
    layout->addWidget(CrmFormFields::pair(CrmFormFields::field(QStringLiteral("WhatsApp"), m_whatsapp),
                                          CrmFormFields::field(QStringLiteral("Location / Address"), m_address)));
    m_department = choice("lead-department", CrmLeadFormRules::departments(), values.department);
    layout->addWidget(CrmFormFields::field(QStringLiteral("Department"), m_department));
    m_requirement =
        textBox("lead-requirement", values.requirement, 2, QStringLiteral("Example: 8 camera CCTV installation"));
    layout->addWidget(CrmFormFields::field(QStringLiteral("Requirement"), m_requirement));
    m_source = choice("lead-source", CrmLeadFormRules::leadSources(), values.leadSource);
    m_expected = lineEdit("lead-expected-value", values.expectedValue);
    MoneyFieldValidator::apply(m_expected);
    m_expected->addAction(
        MaterialIcons::icon(QStringLiteral("currency_rupee"), ThemePalette::color(ThemeColor::TextSecondary)),
        QLineEdit::LeadingPosition);
    layout->addWidget(CrmFormFields::pair(CrmFormFields::field(QStringLiteral("Lead Source"), m_source),
                                          CrmFormFields::field(QStringLiteral("Expected Value"), m_expected)));
    m_sourceDetail = lineEdit("lead-source-detail", values.sourceDetail);
    // Built by hand because its label changes with the lead source, so a pointer to the label is
    // kept. The wrapping widget lets the label and entry be hidden together.
    m_sourceDetailRow = new QWidget;
    auto *detailLayout = new QVBoxLayout(m_sourceDetailRow);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    detailLayout->setSpacing(ThemePalette::kSpaceHairline);
    m_sourceDetailLabel = new QLabel;
    m_sourceDetailLabel->setObjectName(QStringLiteral("source-detail-label"));
    m_sourceDetailLabel->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextSecondary));
    detailLayout->addWidget(m_sourceDetailLabel);
    detailLayout->addWidget(m_sourceDetail);
    layout->addWidget(m_sourceDetailRow);
    m_assignedTo = lineEdit("lead-assigned-to", values.assignedTo);
    m_priority = choice("lead-priority", CrmLeadFormRules::priorities(), values.priority);
    layout->addWidget(CrmFormFields::pair(CrmFormFields::field(QStringLiteral("Assigned To"), m_assignedTo),
                                          CrmFormFields::field(QStringLiteral("Priority"), m_priority)));
}

// Temperature, next action and follow-up, the status with its lost reason,
// and the notes.
void CrmLeadFormDialog::buildFollowUpFields(QVBoxLayout *layout, const CrmLeadFormValues &values)
{
    m_temperature = choice("lead-temperature", CrmLeadFormRules::temperatures(), values.temperature);
    m_nextAction = lineEdit("lead-next-action", values.nextAction, QStringLiteral("Example: Send quotation"));
    layout->addWidget(CrmFormFields::pair(CrmFormFields::field(QStringLiteral("Lead Temperature"), m_temperature),
                                          CrmFormFields::field(QStringLiteral("Next Action"), m_nextAction)));

    auto *dateRow = new QWidget;
    auto *dateLayout = new QHBoxLayout(dateRow);
    dateLayout->setContentsMargins(0, 0, 0, 0);
    m_nextFollowUp = lineEdit("lead-next-follow-up", values.nextFollowUp, QStringLiteral("DD-MM-YYYY"));
    // Typing is blocked, so a changed date comes only from the picker and is written in the
    // display format. The picker opens in three ways: a tap caught by the event filter, the keys
    // set up by DateFieldKeys, and the calendar button.
    m_nextFollowUp->setReadOnly(true);
    m_nextFollowUp->installEventFilter(this);
    DateFieldKeys::opensPicker(m_nextFollowUp, [this] { pickFollowUpDate(); });
    auto *calendar = new QToolButton;
    calendar->setObjectName(QStringLiteral("pick-follow-up-button"));
    calendar->setToolTip(QStringLiteral("Select date"));
    MaterialIcons::setButtonIcon(calendar, QStringLiteral("calendar_month"), ThemePalette::color(ThemeColor::Primary),
                                 QStringLiteral("..."));
    connect(calendar, &QToolButton::clicked, this, &CrmLeadFormDialog::pickFollowUpDate);
    dateLayout->addWidget(m_nextFollowUp, 1);
    dateLayout->addWidget(calendar);
    m_status = choice("lead-status", CrmLeadFormRules::statuses(), values.status);
    layout->addWidget(CrmFormFields::pair(CrmFormFields::field(QStringLiteral("Next Follow-up (DD-MM-YYYY)"), dateRow),
                                          CrmFormFields::field(QStringLiteral("Status"), m_status)));
    m_lostReason = choice("lead-lost-reason", CrmLeadFormRules::lostReasons(), values.lostReason);
    // The row is kept as well as the box, because hiding only the box would leave its label
    // behind. The other reason below is kept in the same way.
    m_lostReasonRow = CrmFormFields::field(QStringLiteral("Lost Reason"), m_lostReason);
    layout->addWidget(m_lostReasonRow);
    m_otherReason = textBox("lead-other-lost-reason", values.otherLostReason, 2,
                            QStringLiteral("Type the reason for losing this lead..."));
    m_otherReasonRow = CrmFormFields::field(QStringLiteral("Other Lost Reason"), m_otherReason);
    layout->addWidget(m_otherReasonRow);
    m_notes = textBox("lead-notes", values.notes, 3);
    layout->addWidget(CrmFormFields::field(QStringLiteral("Notes"), m_notes));
}

// The buttons are connected directly rather than through the box's accepted signal, since only
// save() may decide whether the dialog closes. A failed save must keep the form open with its
// entries.
void CrmLeadFormDialog::buildButtons(QVBoxLayout *outer)
{
    auto *buttons = new QDialogButtonBox(this);
    auto *cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancel-button"));
    auto *saveButton = buttons->addButton(isNewLead() ? QStringLiteral("Save Lead") : QStringLiteral("Update Lead"),
                                          QDialogButtonBox::AcceptRole);
    saveButton->setObjectName(QStringLiteral("save-lead-button"));
    MaterialIcons::setButtonIcon(saveButton, QStringLiteral("save"), ThemePalette::color(ThemeColor::Primary),
                                 QString());
    saveButton->setDefault(false);
    saveButton->setAutoDefault(false);
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(saveButton, &QPushButton::clicked, this, [this] { save(); });
    outer->addWidget(buttons);
}

// Sets up the path from typing to a linked customer: an edit of the name runs suggest(), which
// fills the model and refreshes the popup, and a picked row goes to pickSuggestion().
void CrmLeadFormDialog::buildSuggestions()
{
    m_suggestionModel = new QStandardItemModel(this);
    // The shared in-window list: a separate popup window of its own never
    // showed over the window-modal form on a desktop, and Enter then saved.
    m_popup = new SuggestionPopup(m_name, m_suggestionModel, SuggestionPopup::Enter::PicksHighlighted, this);
    m_popup->setObjectName(QStringLiteral("customer-suggestions"));
    m_popup->setMaximumListSize(kPopupWidth, kPopupHeight);
    m_popup->setHighlightFirst(true);
    // The popup reports a row of the model. The position stored on that item is what leads to the
    // matching entry in m_suggestions.
    connect(m_popup, &SuggestionPopup::picked, this,
            [this](int row) { pickSuggestion(m_suggestionModel->index(row, 0).data(kCustomerRole).toInt()); });
    // textEdited fires for typing only, not for setText. Filling in the name from a picked
    // customer therefore does not start another search; textChanged would.
    connect(m_name, &QLineEdit::textEdited, this, &CrmLeadFormDialog::suggest);
}

// Takes a snapshot of the form as entered, with no trimming or checks. Hidden rows are read too,
// so a lost reason is included even when the status is not "Lost", and the code that receives the
// values has to allow for that.
CrmLeadFormValues CrmLeadFormDialog::values() const
{
    CrmLeadFormValues v;
    v.name = m_name->text();
    v.mobile = m_mobile->text();
    v.whatsapp = m_whatsapp->text();
    v.address = m_address->text();
    v.requirement = m_requirement->toPlainText();
    v.sourceDetail = m_sourceDetail->text();
    v.expectedValue = m_expected->text();
    v.assignedTo = m_assignedTo->text();
    v.nextFollowUp = m_nextFollowUp->text();
    v.notes = m_notes->toPlainText();
    v.nextAction = m_nextAction->text();
    v.otherLostReason = m_otherReason->toPlainText();
    // The link has no widget of its own to read, so it comes from the member that picking and
    // unlinking keep up to date.
    v.customerId = m_customerId;
    v.department = m_department->currentText();
    v.leadSource = m_source->currentText();
    v.priority = m_priority->currentText();
    v.temperature = m_temperature->currentText();
    v.status = m_status->currentText();
    v.lostReason = m_lostReason->currentText();
    return v;
}

// Runs on each edit of the name. It leaves the link alone: changing the name of a linked lead
// keeps m_customerId until another customer is picked or the link is removed.
void CrmLeadFormDialog::suggest(const QString &typed)
{
    try {
        m_suggestions = m_lookup.customerSuggestions(typed);
    } catch (const std::exception &error) {
        // Drops the previous matches, so after a failed search the popup is refreshed with an
        // empty list instead of results for older text.
        m_suggestions.clear();
        showError(ScreenFailure::text(error));
    }
    // The model is rebuilt from m_suggestions in the same order each time. The two must change
    // together, because each item stores only a position: item 2 stands for m_suggestions.at(2).
    m_suggestionModel->clear();
    for (int i = 0; i < m_suggestions.size(); ++i) {
        const Row &customer = m_suggestions.at(i);
        // The name and mobile share one item, on two lines, which helps to tell customers of the
        // same name apart.
        auto *item = new QStandardItem(Lenient::toText(customer.value(QStringLiteral("name"))) + QLatin1Char('\n') +
                                       Lenient::toText(customer.value(QStringLiteral("mobile"))));
        item->setData(i, kCustomerRole);
        item->setEditable(false);
        m_suggestionModel->appendRow(item);
    }
    m_popup->refresh();
}

// Copies the customer's contact details into the form and links the lead to it. The name, mobile,
// WhatsApp and address already entered are replaced; the other fields stay. The link is stored in
// the database only when the lead is saved.
void CrmLeadFormDialog::pickSuggestion(int row)
{
    // A position outside the current matches is ignored, leaving both the fields and the link
    // unchanged.
    if (row < 0 || row >= m_suggestions.size())
        return;
    const Row customer = m_suggestions.at(row);
    const QString name = Lenient::toText(customer.value(QStringLiteral("name")));
    const QString mobile = Lenient::toText(customer.value(QStringLiteral("mobile")));
    m_name->setText(name);
    m_mobile->setText(mobile);
    m_whatsapp->setText(Lenient::toText(customer.value(QStringLiteral("whatsapp"))));
    m_address->setText(Lenient::toText(customer.value(QStringLiteral("address"))));
    m_customerId = Lenient::toInt(customer.value(QStringLiteral("id")));
    // Kept as a separate text, so later edits of the name or mobile on the form do not change
    // which customer the link line shows.
    m_customerLabel = CrmLeadFormRules::customerLabel(name, mobile);
    m_popup->hide();
    updateLinkLine();
}

// Removes only the link. The contact details copied from the customer stay in the form, and an
// existing lead remains linked in the database until it is saved.
void CrmLeadFormDialog::unlink()
{
    m_customerId.reset();
    m_customerLabel.clear();
    updateLinkLine();
}

// Has to be called after every change to m_customerId or m_customerLabel, as nothing else
// refreshes these widgets. Exactly one of the note and the link line is shown.
void CrmLeadFormDialog::updateLinkLine()
{
    m_linkNote->setVisible(!m_customerId);
    m_linkLine->setVisible(m_customerId.has_value());
    m_linkTitle->setText(QStringLiteral("Customer Master: ") + m_customerLabel);
}

// Shows the rows that fit the current choices. Hiding a row does not clear it, so switching the
// source or status away and back brings the entered text back. The compared words must match the
// entries of the choice lists exactly, or the rows would never appear.
void CrmLeadFormDialog::updateVisibility()
{
    const QString source = m_source->currentText();
    const bool detail = source == QLatin1String("Referral") || source == QLatin1String("Existing Customer") ||
                        source == QLatin1String("Other");
    m_sourceDetailRow->setVisible(detail);
    if (source == QLatin1String("Referral")) {
        m_sourceDetailLabel->setText(QStringLiteral("Referred Person Name"));
        m_sourceDetail->setPlaceholderText(QStringLiteral("Enter referred person name"));
    } else if (source == QLatin1String("Existing Customer")) {
        m_sourceDetailLabel->setText(QStringLiteral("Existing Customer Name"));
        m_sourceDetail->setPlaceholderText(QStringLiteral("Enter existing customer name"));
    } else {
        // Also reached for sources that need no detail; the row is hidden then, so the wording
        // does not show.
        m_sourceDetailLabel->setText(QStringLiteral("Other Lead Source"));
        m_sourceDetail->setPlaceholderText(QStringLiteral("Enter lead source"));
    }
    const bool lost = m_status->currentText() == QLatin1String("Lost");
    m_lostReasonRow->setVisible(lost);
    // Needs both conditions, since the lost reason keeps its selection while hidden. With "Lost"
    // and "Other" both rows show; moving the status off "Lost" hides both, although the reason is
    // still "Other".
    m_otherReasonRow->setVisible(lost && m_lostReason->currentText() == QLatin1String("Other"));
}

// Opens the picker on the date in the field if it can be read and lies in range, otherwise on
// today.
void CrmLeadFormDialog::pickFollowUpDate()
{
    const QString text = m_nextFollowUp->text().trimmed();
    QDate initial;
    // The patterns are tried in order and the first that gives a valid date wins. Empty text
    // leaves the date invalid, which leads to today below.
    for (const QString &pattern : {AppDate::kDisplayPattern, QStringLiteral("dd-MM-yy"), AppDate::kStoragePattern}) {
        if (text.isEmpty())
            break;
        initial = QDate::fromString(text, pattern);
        if (initial.isValid())
            break;
    }
    const QDate first(2000, 1, 1);
    const QDate last(2100, 1, 1);
    // The starting date must lie within the picker's limits, both ends included. A readable date
    // such as 31 December 1999 is before the first one allowed, so it is replaced by today, taken
    // from the session's clock.
    if (!initial.isValid() || initial < first || initial > last)
        initial = m_session.now().date();
    const std::optional<QDate> picked =
        DatePickerDialog::pick(this, QStringLiteral("Select Next Follow-up Date"), initial, first, last);
    // No value means that no date was picked, and the field keeps what it had.
    if (picked)
        m_nextFollowUp->setText(AppDate::display(*picked));
}

// Installed on the follow-up date entry alone. Everything except a mouse release there goes on to
// the base class.
bool CrmLeadFormDialog::eventFilter(QObject *watched, QEvent *event)
{
    // A tap on the read-only date entry opens the picker too.
    if (watched == m_nextFollowUp && event->type() == QEvent::MouseButtonRelease) {
        pickFollowUpDate();
        // Marks the release as handled, so the entry does not process it again after the picker
        // has closed.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void CrmLeadFormDialog::showError(const QString &text)
{
    SnackBar::showError(this, text);
}

// Returns true only once the lead is stored and the dialog accepted. After a missing name or an
// error it returns false, and the form stays open with its entries so the user can correct them
// and try again.
bool CrmLeadFormDialog::save()
{
    const CrmLeadFormValues v = values();
    // A name of only spaces counts as missing. This is checked before the store is touched.
    if (v.name.trimmed().isEmpty()) {
        showError(QStringLiteral("Lead name is required."));
        return false;
    }
    try {
        // Read once, so a new lead's created_at and updated_at are identical and the history entry
        // is given the same time.
        const QString now = Timestamp::of(m_session.now());
        QVariantMap row = CrmLeadFormRules::leadRow(v);
        // The store gets the session's clock rather than reading the system time itself. It lives
        // only for this call, so capturing this in the lambda cannot outlast the dialog.
        CrmLeadStore store(m_database, [this] { return m_session.now(); });
        if (isNewLead()) {
            row.insert(QStringLiteral("created_at"), now);
            row.insert(QStringLiteral("updated_at"), now);
            store.insertCrmLead(row, CrmLeadFormRules::createdHistory(v, now));
        } else {
            // The updated_at passed here is the one the lead had when the form was opened, not a
            // fresh read. The history is built from that same old row and the new values, so
            // m_lead must stay as it was loaded.
            store.updateCrmLeadFromForm(Lenient::toInt(m_lead->value(QStringLiteral("id"))), row,
                                        m_lead->value(QStringLiteral("updated_at")),
                                        CrmLeadFormRules::editHistory(*m_lead, v, now));
        }
    } catch (const std::exception &error) {
        showError(ScreenFailure::text(QStringLiteral("Could not save lead: "), error));
        return false;
    }
    // The dialog is accepted before saved is emitted, so receivers of the message run when the
    // form is already closed with an accepted result.
    const QString message = isNewLead() ? QStringLiteral("Lead created.") : QStringLiteral("Lead updated.");
    accept();
    Q_EMIT saved(message);
    return true;
}

} // namespace erp

#include "moc_crm_lead_form_dialog.cpp"
