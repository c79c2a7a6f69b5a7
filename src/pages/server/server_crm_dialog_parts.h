#pragma once

#include <QString>

class QDialog;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace erp {

// The pieces the server CRM activity dialogs are built of: the dialog's
// column, captioned fields, a red line under a field that says why the
// dialog did not close, and the Cancel / confirm buttons.
class ServerCrmDialogParts {
public:
    static QVBoxLayout *column(QDialog *dialog, const char *name, const QString &title);
    // Adds a captioned one-line field; answers it.
    static QLineEdit *line(QVBoxLayout *column, const char *name, const QString &caption, const QString &text);
    static QPlainTextEdit *lines(QVBoxLayout *column, const char *name, const QString &caption, const QString &text,
                                 int shownLines);
    // A hidden error line named `name`, added to the column.
    static QLabel *error(QVBoxLayout *column, const char *name);
    static void showError(QLabel *label, const QString &message);
    // "Cancel" rejects; the confirming button is answered for the caller.
    static QPushButton *buttons(QDialog *dialog, QVBoxLayout *column, const QString &confirmLabel);
};

} // namespace erp
