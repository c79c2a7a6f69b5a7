/*
 * Builds the checklist dialog that closes a job card and runs its save. m_items is the one source
 * of truth: adding, marking and removing change that list and then call rebuildItems(), which
 * throws away the shown rows and draws them again from it. saveCompletion() checks for recorded
 * work and for unconfirmed items, hands the trimmed note and the list to the caller's save
 * function, and closes with accept() only when that function returns without throwing. m_saving,
 * switched by setSaving(), makes marking, removing and a second save do nothing while a save is
 * running.
 */
#include "pages/services/service_job_card_completion_dialog.h"

#include "pages/services/not_done_reason_dialog.h"
#include "widgets/job_card_colors.h"
#include "widgets/material_icons.h"
#include "widgets/screen_failure.h"
#include "widgets/snack_bar.h"
#include "widgets/theme_palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace erp {

// Takes over the item list and both callbacks, builds the fixed widgets once, and leaves the
// changing rows to rebuildItems(), called last because it needs m_itemBox and m_itemLayout to
// exist.
ServiceJobCardCompletionDialog::ServiceJobCardCompletionDialog(QWidget *parent, const QString &jobCardNumber,
                                                               QList<ServiceJobCardChecklistItem> items,
                                                               WorkCheck hasWork, Save save)
    : QDialog(parent), m_items(std::move(items)), m_hasWork(std::move(hasWork)), m_save(std::move(save))
{
    setObjectName(QStringLiteral("completion-dialog"));
    setModal(true);
    resize(700, 600);
    // With a number such as "JC-7" the title reads "COMPLETE JC-7"; an empty number gives
    // "COMPLETE JOB CARD".
    const QString titleText =
        QStringLiteral("COMPLETE ") + (jobCardNumber.isEmpty() ? QStringLiteral("JOB CARD") : jobCardNumber);
    setWindowTitle(titleText);
    auto *layout = new QVBoxLayout(this);

    auto *titleRow = new QHBoxLayout;
    titleRow->addWidget(MaterialIcons::label(QStringLiteral("checklist"), JobCardColors::ready(), 24, QString(), this));
    auto *title = new QLabel(titleText, this);
    title->setObjectName(QStringLiteral("dialog-title"));
    ThemePalette::applyFont(title, ThemeFont::DialogTitle, true);
    titleRow->addWidget(title, 1);
    layout->addLayout(titleRow);

    auto *instruction = new QLabel(kInstruction, this);
    instruction->setObjectName(QStringLiteral("completion-instruction"));
    instruction->setWordWrap(true);
    instruction->setStyleSheet(
        QStringLiteral("background: %1; border: 1px solid %2; border-radius: 8px; padding: 8px;")
            .arg(ThemePalette::css(ThemeColor::InfoTint), ThemePalette::css(ThemeColor::InfoBorder)));
    layout->addWidget(instruction);

    auto *addRow = new QHBoxLayout;
    m_itemField = new QLineEdit(this);
    m_itemField->setObjectName(QStringLiteral("checklist-item-field"));
    m_itemField->setPlaceholderText(QStringLiteral("Example: Check Camera 1 Network"));
    m_itemField->setToolTip(QStringLiteral("Service Checklist Item"));
    // Return in the field adds the item. The dialog's push buttons turn off autoDefault because
    // QDialog would otherwise also click one of them on Return, which could cancel or complete the
    // card while the user is still typing items.
    connect(m_itemField, &QLineEdit::returnPressed, this, &ServiceJobCardCompletionDialog::addItem);
    auto *add = new QPushButton(QStringLiteral("ADD"), this);
    add->setAutoDefault(false);
    connect(add, &QPushButton::clicked, this, &ServiceJobCardCompletionDialog::addItem);
    addRow->addWidget(new QLabel(QStringLiteral("Service Checklist Item"), this));
    addRow->addWidget(m_itemField, 1);
    addRow->addWidget(add);
    layout->addLayout(addRow);

    // Created without a parent because setWidget() below makes the scroll area its owner.
    m_itemBox = new QWidget;
    m_itemLayout = new QVBoxLayout(m_itemBox);
    m_itemLayout->setContentsMargins(0, 0, 0, 0);
    auto *scroller = new QScrollArea(this);
    scroller->setWidget(m_itemBox);
    scroller->setWidgetResizable(true);
    layout->addWidget(scroller, 1);

    layout->addWidget(new QLabel(QStringLiteral("Technician Completion Note"), this));
    m_note = new QPlainTextEdit(this);
    m_note->setObjectName(QStringLiteral("completion-note-field"));
    m_note->setPlaceholderText(QStringLiteral("Enter final work / technician note"));
    // Room for three lines of text plus 16 pixels for frame and margins: a line spacing of 15
    // gives 3 * 15 + 16 = 61.
    m_note->setFixedHeight(m_note->fontMetrics().lineSpacing() * 3 + 16);
    layout->addWidget(m_note);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_cancel = new QPushButton(QStringLiteral("CANCEL"), this);
    m_cancel->setAutoDefault(false);
    m_complete = new QPushButton(QStringLiteral("COMPLETE JOB CARD"), this);
    m_complete->setAutoDefault(false);
    m_complete->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; padding: 6px 14px; }")
                                  .arg(JobCardColors::status(QStringLiteral("Completed")).name()));
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_complete, &QPushButton::clicked, this, &ServiceJobCardCompletionDialog::saveCompletion);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_complete);
    layout->addLayout(buttons);
    rebuildItems();
}

// A new item has an empty done value, which means it is still to be confirmed. Blank input changes
// nothing, and duplicate texts are accepted as separate items.
void ServiceJobCardCompletionDialog::addItem()
{
    const QString text = m_itemField->text().trimmed();
    if (text.isEmpty()) {
        SnackBar::showMessage(this, QStringLiteral("Please enter a checklist item."));
        return;
    }
    m_items.append({text, std::nullopt, QString()});
    m_itemField->clear();
    rebuildItems();
}

// Marking an item Done drops any reason given earlier, so a reason never stays behind on a
// finished item.
void ServiceJobCardCompletionDialog::markDone(int index)
{
    if (m_saving || index < 0 || index >= m_items.size())
        return;
    m_items[index].done = true;
    m_items[index].reason.clear();
    rebuildItems();
}

void ServiceJobCardCompletionDialog::markNotDone(int index)
{
    if (m_saving || index < 0 || index >= m_items.size())
        return;
    // The earlier reason is passed along to the question. The item is changed only after a usable
    // answer, so cancelling or giving a blank reason keeps its previous state.
    const std::optional<QString> reason = NotDoneReasonDialog::ask(this, m_items.at(index).reason);
    // The index is tested again because the list may have become shorter while the question was
    // open.
    if (!reason || reason->trimmed().isEmpty() || index >= m_items.size())
        return;
    m_items[index].done = false;
    m_items[index].reason = reason->trimmed();
    rebuildItems();
}

void ServiceJobCardCompletionDialog::removeItem(int index)
{
    if (m_saving || index < 0 || index >= m_items.size())
        return;
    // Later items move down by one. Removing index 1 of three turns index 2 into index 1, so the
    // rows must be rebuilt to renew their numbers and the indexes their buttons hold.
    m_items.removeAt(index);
    rebuildItems();
}

// The checks run from cheapest to last: a running save, recorded work, then the checklist. Each
// failed check returns before setSaving(true), so the dialog stays usable with its items and note
// intact.
void ServiceJobCardCompletionDialog::saveCompletion()
{
    if (m_saving)
        return;
    // Asked at the moment of saving, so work entered since the dialog opened counts. An empty
    // callback skips this check.
    if (m_hasWork && !m_hasWork()) {
        SnackBar::showMessage(
            this, QStringLiteral("Add at least one Parts or Labour entry before completing this Job Card."));
        return;
    }
    // An item typed but not added is kept; it still has to be confirmed.
    if (const QString typed = m_itemField->text().trimmed(); !typed.isEmpty()) {
        m_items.append({typed, std::nullopt, QString()});
        m_itemField->clear();
        rebuildItems();
    }
    // Runs after the typed text has joined the list, so that item is checked with the others. A
    // returned text is the message to show; no value means the list may be saved.
    if (const std::optional<QString> problem = ServiceJobCardNotes::firstCompletionProblem(m_items)) {
        SnackBar::showMessage(this, *problem);
        return;
    }
    setSaving(true);
    try {
        m_save(m_note->toPlainText().trimmed(), m_items);
    } catch (const std::exception &error) {
        // The controls are released before the failure is shown, so the user can correct the
        // entries and try again. m_items and the note are untouched by the failure.
        setSaving(false);
        ScreenFailure::show(this, QStringLiteral("Could not complete Job Card: "), error);
        return;
    }
    setSaving(false);
    accept();
}

void ServiceJobCardCompletionDialog::setSaving(bool saving)
{
    m_saving = saving;
    m_complete->setText(saving ? QStringLiteral("SAVING...") : QStringLiteral("COMPLETE JOB CARD"));
    m_complete->setEnabled(!saving);
    m_cancel->setEnabled(!saving);
    // Disabling the container disables the buttons of every row in it, so rows need no handling of
    // their own.
    m_itemBox->setEnabled(!saving);
}

// Empties the layout and creates one card per item in list order, followed by a stretch that keeps
// the cards at the top.
void ServiceJobCardCompletionDialog::rebuildItems()
{
    // takeAt() returns null once the layout is empty, which ends the loop. It also hands over
    // ownership of the layout item, which must be deleted separately from its widget; the closing
    // stretch is an item with no widget.
    while (QLayoutItem *item = m_itemLayout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // The button being handled may be inside: it goes once its click is done.
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete item;
    }
    if (m_items.isEmpty()) {
        auto *empty = new QLabel(kNoItems, m_itemBox);
        empty->setObjectName(QStringLiteral("empty-checklist"));
        empty->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextMuted));
        m_itemLayout->addWidget(empty);
    }
    for (int i = 0; i < m_items.size(); ++i) {
        const ServiceJobCardChecklistItem &item = m_items.at(i);
        auto *card = new QFrame(m_itemBox);
        card->setObjectName(QStringLiteral("checklist-item"));
        card->setStyleSheet(ThemePalette::cardStyle(QStringLiteral("checklist-item")));
        auto *column = new QVBoxLayout(card);
        auto *row = new QHBoxLayout;
        // The number is filled in first and the user's text last, so a text containing something
        // like "%1" is shown as typed and not taken for a place marker.
        auto *text = new QLabel(QStringLiteral("%1. %2").arg(i + 1).arg(item.text), card);
        text->setObjectName(QStringLiteral("item-text"));
        text->setWordWrap(true);
        row->addWidget(text, 1);
        auto *remove = new QToolButton(card);
        remove->setObjectName(QStringLiteral("remove-item"));
        remove->setToolTip(QStringLiteral("Remove"));
        MaterialIcons::setButtonIcon(remove, QStringLiteral("delete"), ThemePalette::color(ThemeColor::Error),
                                     QStringLiteral("Remove"));
        // The index is captured by value and is right only for this build of the rows, which is
        // why each change to the list has to be followed by a rebuild.
        connect(remove, &QToolButton::clicked, this, [this, i] { removeItem(i); });
        auto *done = new QPushButton(QStringLiteral("Done"), card);
        done->setObjectName(QStringLiteral("done-chip"));
        done->setCheckable(true);
        // done has three states. An empty value equals neither true nor false, so a pending item
        // leaves both chips unchecked and gets the "Pending" marker instead.
        done->setChecked(item.done == true);
        done->setAutoDefault(false);
        connect(done, &QPushButton::clicked, this, [this, i] { markDone(i); });
        auto *notDone = new QPushButton(QStringLiteral("Not Done"), card);
        notDone->setObjectName(QStringLiteral("not-done-chip"));
        notDone->setCheckable(true);
        notDone->setChecked(item.done == false);
        notDone->setAutoDefault(false);
        connect(notDone, &QPushButton::clicked, this, [this, i] { markNotDone(i); });
        row->addWidget(remove);
        row->addWidget(done);
        row->addWidget(notDone);
        if (!item.done.has_value()) {
            auto *pending = new QLabel(QStringLiteral("Pending"), card);
            pending->setObjectName(QStringLiteral("pending-marker"));
            row->addWidget(pending);
        }
        column->addLayout(row);
        if (item.done == false && !item.reason.trimmed().isEmpty()) {
            auto *reason = new QLabel(QStringLiteral("Reason: ") + item.reason, card);
            reason->setObjectName(QStringLiteral("item-reason"));
            reason->setWordWrap(true);
            reason->setStyleSheet(ThemePalette::textStyle(ThemeColor::Error));
            column->addWidget(reason);
        }
        m_itemLayout->addWidget(card);
    }
    m_itemLayout->addStretch();
}

} // namespace erp

#include "moc_service_job_card_completion_dialog.cpp"
