/*
 * Shows the stored login details of one job card as read-only lines, with secrets hidden behind
 * bullets until their button is pressed. read() fetches the details and turns them into m_lines,
 * rebuild() creates a row of widgets for each line, and showLine() writes the text of one row.
 * Pressing a reveal button changes only the flag of its own line and calls showLine() again, so
 * the store is not read for it.
 */
#include "pages/services/service_job_card_credential_summary.h"

#include "database/service/service_job_card_credential_store.h"
#include "models/service/job_card_credential_rules.h"
#include "services/service/job_card_credential_cipher.h"
#include "widgets/material_icons.h"
#include "widgets/theme_palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

namespace erp {

namespace {

const QString kCctv = QStringLiteral("CCTV");
const QString kComputer = QStringLiteral("Computer & Laptop");

// The list must not be empty, because first() and last() need an element; read() checks this
// before calling. The points 1, 5, 9 give "1 → 5 → 9  (START 1 • END 9)".
QString patternText(const QList<int> &points)
{
    QStringList parts;
    for (int point : points)
        parts.append(QString::number(point));
    return parts.join(QStringLiteral(" → ")) +
           QStringLiteral("  (START %1 • END %2)").arg(points.first()).arg(points.last());
}

} // namespace

ServiceJobCardCredentialSummary::ServiceJobCardCredentialSummary(SessionContext &session, Database &database,
                                                                 qint64 jobCardId, const QString &category,
                                                                 QWidget *parent)
    : QWidget(parent), m_session(session), m_database(database), m_jobCardId(jobCardId), m_category(category.trimmed())
{
    setObjectName(QStringLiteral("job-card-credential-summary"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(ThemePalette::kSpaceTight);
    read();
}

// The category is trimmed before comparing because the stored one is trimmed too. When nothing
// differs the rows stay as they are, including values the user has revealed.
void ServiceJobCardCredentialSummary::setJobCard(qint64 jobCardId, const QString &category)
{
    const QString trimmed = category.trimmed();
    if (jobCardId == m_jobCardId && trimmed == m_category)
        return;
    m_jobCardId = jobCardId;
    m_category = trimmed;
    read();
}

// Starts from an empty list each time, so lines of the previous card cannot remain. rebuild() runs
// on every path, which also removes the old rows when there is nothing to show.
void ServiceJobCardCredentialSummary::read()
{
    m_lines.clear();
    m_read = false;
    if (m_jobCardId > 0 && JobCardCredentialRules::supports(m_category)) {
        // Set before the attempt, so it stays true when the read fails or finds no details; it is
        // false only when no read was due.
        m_read = true;
        try {
            ServiceJobCardCredentialStore store(m_database, JobCardCredentialCipher::instance(m_session));
            const std::optional<ServiceJobCardCredential> details = store.load(m_jobCardId);
            if (details && !details->isEmpty()) {
                // Empty values get no line, so a card with just a user ID shows a single row.
                auto add = [this](const QString &label, const QString &value, bool secret) {
                    if (!value.isEmpty())
                        m_lines.append({label, value, secret});
                };
                if (m_category == kCctv) {
                    add(QStringLiteral("DVR / NVR User ID"), details->username, false);
                    add(QStringLiteral("DVR / NVR Password"), details->password, true);
                    add(QStringLiteral("Video Encryption View Password"), details->videoEncryptionPassword, true);
                    add(QStringLiteral("Mobile Login ID"), details->cctvMobileLoginId, false);
                    add(QStringLiteral("Mobile Login Password"), details->cctvMobileLoginPassword, true);
                } else if (m_category == kComputer) {
                    add(QStringLiteral("Computer / Laptop Login ID"), details->username, false);
                    add(QStringLiteral("Computer / Laptop Password"), details->password, true);
                } else {
                    add(QStringLiteral("Mobile Password / PIN"), details->password, true);
                }
                if (!details->pattern.isEmpty())
                    m_lines.append({QStringLiteral("Pattern"), patternText(details->pattern), true});
            }
        } catch (const std::exception &error) {
            // A history line shows nothing it cannot open; the log says why.
            m_lines.clear();
            qWarning("Job card %lld login summary could not be read: %s", static_cast<long long>(m_jobCardId),
                     error.what());
        }
    }
    rebuild();
}

// Deleting a row also deletes its label and button, so the widget pointers in m_lines are valid
// only for the current rows. The rows can be deleted at once because the reveal button's handler
// does not rebuild them.
void ServiceJobCardCredentialSummary::rebuild()
{
    while (QLayoutItem *item = m_layout->takeAt(0)) {
        if (QWidget *widget = item->widget())
            delete widget;
        delete item;
    }
    for (int i = 0; i < m_lines.size(); ++i) {
        // A reference, so that the label and button created here are stored in the list itself,
        // where showLine() and revealButton() find them.
        Line &line = m_lines[i];
        auto *row = new QWidget(this);
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(ThemePalette::kSpaceTight);
        line.text = new QLabel(row);
        line.text->setObjectName(QStringLiteral("credential-summary-line%1").arg(i));
        layout->addWidget(line.text);
        if (line.secret) {
            line.reveal = new QToolButton(row);
            line.reveal->setAutoRaise(true);
            // The handler keeps the index and not the reference, since read() refills m_lines; the
            // range test covers a list that has become shorter.
            connect(line.reveal, &QToolButton::clicked, this, [this, i] {
                if (i >= m_lines.size())
                    return;
                m_lines[i].revealed = !m_lines.at(i).revealed;
                showLine(m_lines[i]);
            });
            layout->addWidget(line.reveal);
        }
        layout->addStretch(1);
        m_layout->addWidget(row);
        showLine(line);
    }
}

void ServiceJobCardCredentialSummary::showLine(Line &line)
{
    const bool masked = line.secret && !line.revealed;
    // One bullet for each character of the value: "4821" is shown as four bullets.
    const QString value = masked ? QString(line.value.size(), QChar(0x2022)) : line.value;
    line.text->setText(line.label + QStringLiteral(": ") + value);
    // Only a value on show can be selected and copied.
    line.text->setTextInteractionFlags(masked ? Qt::NoTextInteraction : Qt::TextSelectableByMouse);
    // Lines that are not secret have no button, and their value is shown from the start.
    if (line.reveal) {
        const QString tip = masked ? QStringLiteral("Show") : QStringLiteral("Hide");
        MaterialIcons::setButtonIcon(line.reveal,
                                     masked ? QStringLiteral("visibility") : QStringLiteral("visibility_off"),
                                     ThemePalette::color(ThemeColor::TextSecondary), tip);
        line.reveal->setToolTip(tip);
    }
}

// Gives the texts as displayed, so a hidden secret is returned as bullets.
QStringList ServiceJobCardCredentialSummary::lines() const
{
    QStringList texts;
    for (const Line &line : m_lines)
        texts.append(line.text ? line.text->text() : QString());
    return texts;
}

// Null for an index out of range and for a line that has no secret to reveal.
QToolButton *ServiceJobCardCredentialSummary::revealButton(int index) const
{
    return index >= 0 && index < m_lines.size() ? m_lines.at(index).reveal : nullptr;
}

} // namespace erp

#include "moc_service_job_card_credential_summary.cpp"
