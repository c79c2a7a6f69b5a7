/*
 * Turns clicks on a read-only line edit into a calendar dialog and writes the chosen day back as
 * display text. The event filter and the handler given to DateFieldKeys both end in pick(), and a
 * picked or cleared date goes through setText(), which emits changed(). The text is the only
 * stored value, so text() is where callers read the date. syncClear() has to follow each change of
 * text or editability to keep the clear button right.
 */
#include "pages/crm/crm_date_field.h"

#include "models/crm/crm_followup_rules.h"
#include "utils/app_date.h"
#include "widgets/date_field_keys.h"
#include "widgets/date_picker_dialog.h"
#include "widgets/material_icons.h"
#include "widgets/theme_palette.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

#include <algorithm>

namespace erp {

CrmDateField::CrmDateField(const QString &objectName, const QString &title, Today today, bool clearable,
                           QWidget *parent)
    : QWidget(parent), m_title(title), m_today(std::move(today)), m_first(2000, 1, 1), m_last(2100, 12, 31)
{
    setObjectName(objectName);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(ThemePalette::kSpaceHairline);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(objectName + QStringLiteral("-text"));
    m_edit->setReadOnly(true);
    m_edit->setPlaceholderText(QStringLiteral("DD-MM-YYYY"));
    m_edit->installEventFilter(this);
    DateFieldKeys::opensPicker(m_edit, [this] { pick(); });
    setIcon(QStringLiteral("calendar_today"));
    layout->addWidget(m_edit, 1);
    if (clearable) {
        m_clear = new QToolButton(this);
        m_clear->setObjectName(objectName + QStringLiteral("-clear"));
        m_clear->setToolTip(QStringLiteral("Clear date"));
        MaterialIcons::setButtonIcon(m_clear, QStringLiteral("clear"), ThemePalette::color(ThemeColor::TextMuted),
                                     QStringLiteral("Clear date"));
        connect(m_clear, &QToolButton::clicked, this, [this] { setText(QString()); });
        layout->addWidget(m_clear);
    }
    syncClear();
}

void CrmDateField::setRange(const QDate &first, const QDate &last)
{
    m_first = first;
    m_last = last;
}

void CrmDateField::setIcon(const QString &icon)
{
    // The old icon goes first; otherwise each call would leave one more icon in the entry.
    for (QAction *action : m_edit->actions())
        m_edit->removeAction(action);
    m_edit->addAction(MaterialIcons::icon(icon, ThemePalette::color(ThemeColor::TextSecondary)),
                      QLineEdit::LeadingPosition);
}

QString CrmDateField::text() const
{
    return m_edit->text();
}

// Emits changed() on every call, also when code sets the text or the text stays the same. The text
// is stored as given, without a date check.
void CrmDateField::setText(const QString &text)
{
    m_edit->setText(text);
    syncClear();
    Q_EMIT changed();
}

void CrmDateField::setEditable(bool editable)
{
    m_editable = editable;
    m_edit->setEnabled(editable);
    syncClear();
}

void CrmDateField::syncClear()
{
    if (m_clear) {
        m_clear->setVisible(!m_edit->text().isEmpty());
        m_clear->setEnabled(m_editable);
    }
}

void CrmDateField::pick()
{
    if (!m_editable)
        return;
    const QDate today = m_today();
    // An invalid m_first is resolved at each pick, so the range start follows the clock while the
    // widget lives.
    const QDate first = m_first.isValid() ? m_first : today;
    QDate initial = today;
    if (!m_opensOnToday) {
        if (const std::optional<QDate> own = CrmFollowupRules::parseDate(m_edit->text()))
            initial = *own;
    }
    // With an open start, today 10 May and an entry of 1 May, the calendar opens on 10 May.
    // std::clamp needs first to be no later than m_last.
    initial = std::clamp(initial, first, m_last);
    if (const std::optional<QDate> day = DatePickerDialog::pick(this, m_title, initial, first, m_last))
        setText(AppDate::display(*day));
}

bool CrmDateField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit && event->type() == QEvent::MouseButtonRelease) {
        // The calendar opens once the click has been handled.
        QMetaObject::invokeMethod(this, &CrmDateField::pick, Qt::QueuedConnection);
        // The release ends here, so the line edit does not handle it as well.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace erp

#include "moc_crm_date_field.cpp"
