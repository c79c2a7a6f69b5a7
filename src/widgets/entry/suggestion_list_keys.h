#pragma once

#include <QObject>

#include <functional>

class QLineEdit;
class QListWidget;

namespace erp {

// The keys of a search field over a list of suggestions shown in the form
// under it (not floating): while the list shows, Down and Up move its
// highlight and Enter picks the highlighted entry instead of reaching the
// form; Enter in the list itself picks too.
class SuggestionListKeys : public QObject {
    Q_OBJECT

public:
    static void attach(QLineEdit *field, QListWidget *list, std::function<void(int)> pick);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    SuggestionListKeys(QLineEdit *field, QListWidget *list, std::function<void(int)> pick);

    QLineEdit *m_field;
    QListWidget *m_list;
    std::function<void(int)> m_pick;
};

} // namespace erp
