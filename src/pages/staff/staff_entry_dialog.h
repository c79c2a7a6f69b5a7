#pragma once

#include <QDate>
#include <QDialog>
#include <QHash>
#include <QList>
#include <QStringList>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace erp {

// One entry dialog of the staff workspace: a title, a scrolling column of
// captioned fields and CANCEL beside the save button. It saves from inside:
// while the store works its buttons are off; a refusal shows the action's
// lead-in and the store's text on the dialog, which stays open as typed.
class StaffEntryDialog : public QDialog {
    Q_OBJECT

public:
    // Throws with the reason when the store refuses.
    using Save = std::function<void()>;

    StaffEntryDialog(const QString &title, int width, const QString &leadIn, QWidget *parent = nullptr);

    // Fields, added top to bottom; `name` is the field's object name.
    QLabel *addLine(const QString &name, const QString &text, bool bold = false);
    QLineEdit *addText(const QString &name, const QString &caption, const QString &initial = QString(),
                       const QString &hint = QString());
    QLineEdit *addAmount(const QString &name, const QString &caption, const QString &initial = QString(),
                         const QString &hint = QString());
    QComboBox *addChoice(const QString &name, const QString &caption, const QStringList &choices,
                         const QString &initial);
    QPlainTextEdit *addNotes(const QString &name, const QString &caption, const QString &initial = QString());
    // A button showing the day; a tap opens the calendar (2020 to 2100).
    void addDate(const QString &name, const QString &caption, const QDate &initial);
    // The last `count` fields side by side.
    void pairLast(int count = 2);

    QDate date(const QString &name) const { return m_dates.value(name); }
    void setDate(const QString &name, const QDate &date);

    // The save button and what it runs; a run that returns closes the dialog.
    void setSaveAction(const QString &label, const QString &icon, Save save);

    // The trimmed text of an amount field as a number; -1 when it is not one,
    // so that the store refuses it with its own sentence.
    static double amountOrRefused(const QLineEdit *field);

private:
    void save();
    void add(QWidget *field);

    QString m_leadIn;
    bool m_saving = false;
    Save m_save;
    QVBoxLayout *m_column = nullptr;
    QList<QWidget *> m_boxes;
    QHash<QString, QDate> m_dates;
    QHash<QString, QPushButton *> m_dateButtons;
    QPushButton *m_saveButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
};

} // namespace erp
