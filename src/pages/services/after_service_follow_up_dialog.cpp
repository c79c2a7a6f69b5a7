/*
 * Asks a yes or no question about future follow-up in a modal dialog and hands the answer back as
 * an optional bool. Each button closes the dialog with a result code of its own, which ask
 * translates after exec returns, so closing the window stays distinct from answering no.
 */
#include "pages/services/after_service_follow_up_dialog.h"

#include "widgets/button_roles.h"
#include "widgets/theme_palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace erp {

namespace {

// Both codes keep clear of QDialog::Rejected (0) and QDialog::Accepted (1). Escape or the window's
// close button ends exec with 0, which must not read as NO.
constexpr int kNo = 2;
constexpr int kYes = 3;

} // namespace

// An empty number gives "For this Job Card, is future follow-up needed?", so the sentence stays
// whole.
QString AfterServiceFollowUpDialog::questionText(const QString &jobCardNumber)
{
    const QString number = jobCardNumber.isEmpty() ? QStringLiteral("this Job Card") : jobCardNumber;
    return QStringLiteral("For %1, is future follow-up needed?\n\nFOLLOW-UP NEEDED:\n3rd Day \u2192 3 Months \u2192 6 "
                          "Months \u2192 1 Year\n\nFOLLOW-UP NOT NEEDED:\nNo future After Service reminders will be "
                          "created.")
        .arg(number);
}

AfterServiceFollowUpDialog::AfterServiceFollowUpDialog(const QString &jobCardNumber, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("after-service-follow-up-dialog"));
    setWindowTitle(QStringLiteral("After Service Follow-up"));
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(QStringLiteral("After Service Follow-up"), this);
    title->setObjectName(QStringLiteral("dialog-title"));
    ThemePalette::applyFont(title, ThemeFont::DialogTitle, true);
    auto *text = new QLabel(questionText(jobCardNumber), this);
    text->setObjectName(QStringLiteral("dialog-text"));
    text->setWordWrap(true);
    layout->addWidget(title);
    layout->addWidget(text);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *no = new QPushButton(QStringLiteral("NO"), this);
    auto *yes = new QPushButton(QStringLiteral("YES"), this);
    ButtonRoles::set(yes, ButtonRole::Primary);
    yes->setDefault(true);
    buttons->addWidget(no);
    buttons->addWidget(yes);
    layout->addLayout(buttons);
    connect(no, &QPushButton::clicked, this, [this] { done(kNo); });
    connect(yes, &QPushButton::clicked, this, [this] { done(kYes); });
    yes->setFocus();
}

std::optional<bool> AfterServiceFollowUpDialog::ask(QWidget *parent, const QString &jobCardNumber)
{
    AfterServiceFollowUpDialog dialog(jobCardNumber, parent);
    const int answer = dialog.exec();
    if (answer == kYes)
        return true;
    if (answer == kNo)
        return false;
    // Neither button was pressed, so the caller can tell a dismissal from a refusal.
    return std::nullopt;
}

} // namespace erp

#include "moc_after_service_follow_up_dialog.cpp"
