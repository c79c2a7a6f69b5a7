/*
 * Shows a modal list of status buttons for one job card and reports which was clicked. The
 * constructor picks the entries from the card's invoice status and builds them through addEntry(),
 * which ties each button to a status name. A click stores that name and accepts the dialog, and
 * choose() wraps the whole run into one call that returns the name or nothing.
 */
#include "pages/services/service_job_card_status_menu.h"

#include "models/service/service_job_card_display.h"
#include "models/service/service_job_card_status_rules.h"
#include "utils/row_value.h"
#include "widgets/job_card_colors.h"
#include "widgets/material_icons.h"
#include "widgets/theme_palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace erp {

namespace {

// Object name shared by the status buttons and the "Waiting" button; entry() finds them by it.
const QString kEntry = QStringLiteral("status-entry");

} // namespace

// m_current is set in the initialiser list because the heading and addEntry() read it while the
// menu is being built.
ServiceJobCardStatusMenu::ServiceJobCardStatusMenu(const QVariantMap &jobCard, QWidget *parent)
    : QDialog(parent), m_current(RowValue::text(jobCard, QStringLiteral("job_status")))
{
    setObjectName(QStringLiteral("status-menu"));
    setWindowTitle(QStringLiteral("Status"));
    setModal(true);
    auto *outer = new QVBoxLayout(this);
    auto *body = new QWidget;
    auto *layout = new QVBoxLayout(body);
    layout->setSpacing(ThemePalette::kSpaceTight);

    // Decided by the invoice status and not by job_status, so the two may differ on the same card.
    const bool invoiced = ServiceJobCardDisplay::invoiceStatus(jobCard) == QLatin1String("Invoiced");
    if (invoiced) {
        layout->addWidget(addEntry(QStringLiteral("Delivery / Done"), QStringLiteral("Delivered"), true, false));
    } else {
        auto *heading = new QLabel(QStringLiteral("Status: ") + ServiceJobCardStatusRules::label(m_current), body);
        heading->setObjectName(QStringLiteral("status-menu-heading"));
        ThemePalette::applyFont(heading, ThemeFont::CardHeading, true);
        layout->addWidget(heading);
        layout->addWidget(addEntry(QStringLiteral("New / Received"), QStringLiteral("New / Received"), true, false));
        layout->addWidget(addEntry(QStringLiteral("Site Visit"), QStringLiteral("Site Visit"), true, false));
        layout->addWidget(addEntry(QStringLiteral("Work in Process"), QStringLiteral("Work in Process"), true, false));

        // Built by hand and not through addEntry(): it has no status of its own, and a click must
        // unfold the group instead of closing the dialog.
        auto *waiting = new QPushButton(QStringLiteral("Waiting"), body);
        waiting->setObjectName(kEntry);
        waiting->setFlat(true);
        waiting->setStyleSheet(QStringLiteral("text-align: left; padding: 6px;"));
        MaterialIcons::setButtonIcon(waiting, QStringLiteral("schedule"),
                                     JobCardColors::status(QStringLiteral("Waiting")), QString());
        layout->addWidget(waiting);
        m_waitingGroup = new QWidget(body);
        auto *group = new QVBoxLayout(m_waitingGroup);
        group->setContentsMargins(0, 0, 0, 0);
        // These labels are also the status names, so one string serves as both.
        for (const char *name : {"Waiting for Parts", "Waiting for Customer Approval", "Waiting for Warranty"})
            group->addWidget(addEntry(QString::fromUtf8(name), QString::fromUtf8(name), true, true));
        m_waitingGroup->hide();
        layout->addWidget(m_waitingGroup);
        // Toggles from the group's present visibility: the first click shows the three entries,
        // the second hides them again.
        connect(waiting, &QPushButton::clicked, this,
                [this] { m_waitingGroup->setVisible(!m_waitingGroup->isVisible()); });

        layout->addWidget(addEntry(QStringLiteral("Out Source"), QStringLiteral("Out Source"), true, false));
        // Label and status differ here: the button reads "Complete" but the dialog returns
        // "Completed".
        layout->addWidget(addEntry(QStringLiteral("Complete"), QStringLiteral("Completed"), true, false));
        layout->addWidget(addEntry(QStringLiteral("Invoiced"), QStringLiteral("Invoiced"), false, false));
        layout->addWidget(addEntry(QStringLiteral("Delivery / Done"), QStringLiteral("Delivered"), false, false));
    }
    layout->addStretch();
    auto *scroller = new QScrollArea(this);
    scroller->setWidget(body);
    scroller->setWidgetResizable(true);
    scroller->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroller);
    // The invoiced menu holds a single entry, so it opens 140 pixels high instead of 520.
    resize(420, invoiced ? 140 : 520);
}

// Creates the button without a parent; the caller must add it to a layout, which gives it one.
// `label` is what the user reads and entry() searches, `status` is what chosen() returns. The
// current status is found by exact comparison, case included.
QPushButton *ServiceJobCardStatusMenu::addEntry(const QString &label, const QString &status, bool enabled,
                                                bool indented)
{
    auto *button = new QPushButton(label);
    button->setObjectName(kEntry);
    button->setFlat(true);
    button->setEnabled(enabled);
    button->setProperty("status", status);
    // The dot in the status colour; a green check mark on the current status.
    const QColor dot = JobCardColors::status(status);
    button->setIcon(MaterialIcons::icon(m_current == status ? QStringLiteral("check_circle") : QStringLiteral("circle"),
                                        m_current == status ? JobCardColors::ready() : dot));
    button->setProperty("current", m_current == status);
    button->setStyleSheet(QStringLiteral("text-align: left; padding: 6px 6px 6px %1px;").arg(indented ? 34 : 6));
    // The status is captured by value because the reference ends with this call. It is stored
    // before accept(), so it is in place when exec() returns.
    connect(button, &QPushButton::clicked, this, [this, status] {
        m_chosen = status;
        accept();
    });
    return button;
}

// The search goes through nested children, so the waiting entries are found even while their group
// is folded. An unknown label gives null.
QPushButton *ServiceJobCardStatusMenu::entry(const QString &label) const
{
    for (QPushButton *button : findChildren<QPushButton *>(kEntry)) {
        if (button->text() == label)
            return button;
    }
    return nullptr;
}

std::optional<QString> ServiceJobCardStatusMenu::choose(QWidget *parent, const QVariantMap &jobCard)
{
    ServiceJobCardStatusMenu menu(jobCard, parent);
    if (menu.exec() != QDialog::Accepted)
        return std::nullopt;
    // Copied into the result before the local menu is destroyed.
    return menu.chosen();
}

} // namespace erp

#include "moc_service_job_card_status_menu.cpp"
