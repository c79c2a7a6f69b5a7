#pragma once

#include <QString>

class QBoxLayout;
class QDialog;
class QPushButton;

namespace erp {

// The pieces every product dialog shares: the title line with its icon, and
// the cancel/save row at the bottom (cancel rejects the dialog; neither
// button is a default, so Enter in a field never saves by accident).
class InventoryDialogParts {
public:
    struct Actions {
        QPushButton *cancel = nullptr;
        QPushButton *save = nullptr;
    };

    // Also the dialog's window title.
    static void addHeading(QDialog *dialog, QBoxLayout *layout, const QString &iconName, const QString &title);
    // `saveIcon` empty for a button without icon.
    static Actions addActions(QDialog *dialog, QBoxLayout *layout, const QString &cancelText, const char *cancelName,
                              const QString &saveText, const char *saveName, const QString &saveIcon = QString());
};

} // namespace erp
