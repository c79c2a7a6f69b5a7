#pragma once

#include <QDialog>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace erp {

// "Create ERP User" / "Edit ERP User": names, role, branch access, password
// and the module check boxes. Choosing a role loads that role's recommended
// modules. The save button hands the values to the caller's save step; the
// dialog closes only when that step succeeds, so a refused save keeps what
// was typed. CANCEL closes it unchanged; a click outside does nothing.
class UserFormDialog : public QDialog {
    Q_OBJECT

public:
    struct Values {
        QString username;
        QString fullName;
        QString password;
        QString role;
        QString branch;
        QSet<QString> permissions;
    };
    // True when the values were saved; false keeps the dialog open.
    using Save = std::function<bool(const Values &)>;

    UserFormDialog(const Values &initial, const QStringList &branches, bool editing, Save save,
                   QWidget *parent = nullptr);

    Values values() const;

private:
    void chooseRole(const QString &role);
    void showPermissions();
    void save();

    Save m_save;
    QSet<QString> m_permissions;
    QLineEdit *m_fullName = nullptr;
    QLineEdit *m_username = nullptr;
    QLineEdit *m_password = nullptr;
    QComboBox *m_role = nullptr;
    QComboBox *m_branch = nullptr;
    QMap<QString, QCheckBox *> m_boxes;
};

} // namespace erp
