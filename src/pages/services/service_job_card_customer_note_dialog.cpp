/*
 * Builds a modal form for one customer note on a job card and writes it to the database when the
 * user saves. The constructor lays out the fields and wires the buttons; chooseFollowUp() keeps
 * the chosen day in m_followUpDate, and save() puts the widgets' contents and that day into one
 * row. The dialog is accepted after the insert has returned, so a caller can take acceptance to
 * mean that the row was written. The clock comes from the session, for the date limits as well as
 * for the creation time.
 */
#include "pages/services/service_job_card_customer_note_dialog.h"

#include "database/service/service_job_card_store.h"
#include "services/session/session_context.h"
#include "utils/app_date.h"
#include "utils/timestamp.h"
#include "widgets/button_roles.h"
#include "widgets/date_picker_dialog.h"
#include "widgets/filled_button.h"
#include "widgets/material_icons.h"
#include "widgets/screen_failure.h"
#include "widgets/snack_bar.h"
#include "widgets/theme_palette.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <exception>

namespace erp {

// The combo box is filled in this order and starts on its first entry. The chosen text itself goes
// into note_type, so rewording an entry changes what new rows store.
const QStringList ServiceJobCardCustomerNoteDialog::kTypes{QStringLiteral("Phone"), QStringLiteral("WhatsApp"),
                                                           QStringLiteral("SMS"), QStringLiteral("In Person"),
                                                           QStringLiteral("Other")};

ServiceJobCardCustomerNoteDialog::ServiceJobCardCustomerNoteDialog(SessionContext &session, Database &database,
                                                                   qint64 jobCardId, QWidget *parent)
    : QDialog(parent), m_session(session), m_database(database), m_jobCardId(jobCardId)
{
    setWindowTitle(kTitle);
    setModal(true);
    // The default picker passes the initial day before the limits, unlike the DatePicker
    // signature. It can be replaced after construction because chooseFollowUp() uses whatever the
    // member holds at the time of the click.
    m_datePicker = [this](const QDate &first, const QDate &last, const QDate &initial) {
        return DatePickerDialog::pick(this, QStringLiteral("Follow-up Date"), initial, first, last);
    };

    auto *title = new QLabel(kTitle, this);
    ThemePalette::applyFont(title, ThemeFont::DialogTitle, true);

    auto *content = new QWidget;
    content->setMinimumWidth(550);
    auto *form = new QFormLayout(content);
    const QColor iconColor = ThemePalette::color(ThemeColor::TextSecondary);

    m_type = new QComboBox(content);
    m_type->setObjectName(QStringLiteral("note-type"));
    for (const QString &type : kTypes)
        m_type->addItem(MaterialIcons::icon(QStringLiteral("phone"), iconColor), type);
    form->addRow(QStringLiteral("Communication Type"), m_type);

    m_staff = new QLineEdit(content);
    m_staff->setObjectName(QStringLiteral("note-staff"));
    m_staff->addAction(MaterialIcons::icon(QStringLiteral("person"), iconColor), QLineEdit::LeadingPosition);
    form->addRow(QStringLiteral("Staff Name"), m_staff);

    m_note = new QPlainTextEdit(content);
    m_note->setObjectName(QStringLiteral("note-text"));
    m_note->setPlaceholderText(QStringLiteral("Example: Customer called and asked when the device will be ready."));
    m_note->setFixedHeight(m_note->fontMetrics().lineSpacing() * 5 + 12);
    form->addRow(QStringLiteral("Customer Communication / Note"), m_note);

    m_followUp = new QPushButton(MaterialIcons::icon(QStringLiteral("calendar_today"), iconColor), kNoDate, content);
    m_followUp->setObjectName(QStringLiteral("note-follow-up"));
    form->addRow(QStringLiteral("Follow-up Date"), m_followUp);
    connect(m_followUp, &QPushButton::clicked, this, [this] { chooseFollowUp(); });

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);
    // The minimum follows the form's own size hint plus some room: a hint of 560 by 300 is widened
    // to 570 by 300 and then grows to 590 by 310.
    scroll->setMinimumSize(content->sizeHint().expandedTo(QSize(570, 0)) + QSize(20, 10));

    m_cancel = new QPushButton(QStringLiteral("CANCEL"), this);
    m_save = new QPushButton(QStringLiteral("SAVE NOTE"), this);
    ButtonRoles::set(m_save, ButtonRole::Primary);
    FilledButton::setIcon(m_save, QStringLiteral("save"));
    // Buttons in a dialog are auto-default unless told otherwise, so Enter in the staff field
    // could press SAVE NOTE or CANCEL while the user is still typing.
    m_save->setDefault(false);
    m_save->setAutoDefault(false);
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_save);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addWidget(scroll);
    layout->addLayout(buttons);
}

// Offers today up to 365 days ahead and opens on the day chosen before, or on today. A cancelled
// or invalid pick leaves the earlier day and the button text as they were.
void ServiceJobCardCustomerNoteDialog::chooseFollowUp()
{
    const QDate today = m_session.now().date();
    const std::optional<QDate> picked = m_datePicker(today, today.addDays(365), m_followUpDate.value_or(today));
    if (!picked || !picked->isValid())
        return;
    m_followUpDate = *picked;
    m_followUp->setText(picked->toString(AppDate::kDisplayPattern));
}

void ServiceJobCardCustomerNoteDialog::save()
{
    // A note of nothing but spaces or line breaks counts as empty, and the trimmed text is what
    // gets stored.
    const QString note = m_note->toPlainText().trimmed();
    if (note.isEmpty()) {
        SnackBar::showMessage(this, QStringLiteral("Please enter customer note."));
        return;
    }
    try {
        // The follow-up day is written as text with a midnight time, or as a null value when no
        // day was chosen.
        Row row{{QStringLiteral("job_card_id"), m_jobCardId},
                {QStringLiteral("note_type"), m_type->currentText()},
                {QStringLiteral("note"), note},
                {QStringLiteral("staff_name"), m_staff->text().trimmed()},
                {QStringLiteral("follow_up_date"),
                 m_followUpDate ? QVariant(m_followUpDate->toString(QStringLiteral("yyyy-MM-dd")) +
                                           QStringLiteral("T00:00:00.000"))
                                : QVariant()},
                {QStringLiteral("created_at"), Timestamp::of(m_session.now())}};
        // An exception from here skips accept(). It is caught in this function because Qt does not
        // support exceptions leaving a slot and passing through its event loop.
        ServiceJobCardStore(m_database).insertServiceJobCardCustomerNote(row);
        accept();
    } catch (const std::exception &error) {
        ScreenFailure::show(this, QStringLiteral("Could not save note: "), error);
    }
}

} // namespace erp

#include "moc_service_job_card_customer_note_dialog.cpp"
