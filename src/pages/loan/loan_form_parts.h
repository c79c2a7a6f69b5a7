#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <functional>

class QDialog;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace erp {

// Pieces the loan page and its dialogs share: how a stored value reads on
// screen and how a typed field reads back.
class LoanFormParts {
public:
    // The trimmed text as a decimal number; 0 when it does not parse.
    static double amountOf(const QLineEdit *field);
    // The trimmed text as a whole number; 0 when it does not parse (12.5 too).
    static qint64 wholeOf(const QLineEdit *field);
    // A local date-time as stored: ISO 8601 with milliseconds, no zone.
    static QString isoDateTime(const QDateTime &moment);
    // The caption above the field and, when given, the help line below it.
    static QWidget *captioned(const QString &caption, QWidget *field, const QString &help = QString());
    // A field reading a decimal amount, "₹ " in front.
    static QLineEdit *amountField(const QString &objectName, QWidget *parent);
    // A caption-sized bold line.
    static QLabel *boldLine(const QString &objectName, QWidget *parent);
    // A notes field two to four lines high.
    static QPlainTextEdit *notesField(const QString &objectName, QWidget *parent);
    // A button showing a date with a calendar icon.
    static QPushButton *dateButton(const QString &objectName, QWidget *parent);
    // The dialog's title above a scrolling column `width` wide; answers the
    // column's layout.
    static QVBoxLayout *dialogForm(QDialog *dialog, int width, int minimumHeight);
    // CANCEL (rejects) and the filled save button below the form.
    static QPushButton *dialogButtons(QDialog *dialog, const QString &namePrefix, const QString &saveText,
                                      const QString &saveIcon);
    // Runs `save` once at a time with `button` disabled meanwhile; a refusal
    // is shown on the dialog after `leadIn`, and the dialog stays open as
    // typed. True when it saved.
    static bool saveFromDialog(QDialog *dialog, QPushButton *button, bool &saving, const std::function<void()> &save,
                               const QString &leadIn = QString());
};

} // namespace erp
