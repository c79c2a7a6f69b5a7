#pragma once

#include <QString>
#include <QStringList>

#include <exception>
#include <functional>

class QBoxLayout;
class QDialog;
class QLabel;
class QListView;
class QProgressBar;
class QToolButton;
class QWidget;

namespace erp {

class AccessCardModel;

// The pieces the mobile and cloud staff access pages and their dialogs share.
class AccessPageParts {
public:
    // Lays `page` out: its title bar with a refresh button (answered), then
    // the padded column `body` for the page's lines; the card list goes below.
    static QToolButton *frame(QWidget *page, const QString &title, const QString &refreshName, QBoxLayout *&body);
    // The thin bar shown while the page works.
    static QProgressBar *progressBar(const QString &name, QWidget *parent);
    // The red line of the last failure, hidden while empty.
    static QLabel *errorLabel(const QString &name, QWidget *parent);
    // The card list over `model`, added to `layout` to fill the rest of the
    // page: each card's bold title over its subtitle lines and the buttons of
    // `labels` it offers, in that order, greyed while disabled. A click on an
    // enabled button reaches `clicked` once the click's event has returned
    // (the action opens a dialog); the rest of the card does nothing. Return
    // on the current card offers the same buttons in a menu.
    static QListView *cardList(const QString &name, AccessCardModel *model, const QStringList &labels, QWidget *parent,
                               QBoxLayout *layout, const std::function<void(int, const QString &)> &clicked);
    // "Cancel" (rejects) and "Confirm" (runs `confirm`) at the dialog's foot.
    static void dialogButtons(QDialog *dialog, QBoxLayout *layout, const std::function<void()> &confirm);
    // The failure as a screen shows it: its kind and sentence; a server
    // failure's sentence alone.
    static QString failureText(const std::exception_ptr &error);
};

} // namespace erp
