#pragma once

#include <QFrame>
#include <QPointer>

class QAbstractItemModel;
class QLineEdit;
class QListView;

namespace erp {

// The floating list of suggestions under a search field. It never takes the
// keyboard focus: the field keeps it, Up and Down move the highlight, Escape
// closes the list and a click picks an entry. Whether Enter picks the
// highlighted entry is the owner's choice; an owner that opens the list
// without a highlight leaves Enter to the field until Up or Down is pressed.
class SuggestionPopup : public QFrame {
    Q_OBJECT

public:
    enum class Enter { PicksHighlighted, PassesToField };

    SuggestionPopup(QLineEdit *field, QAbstractItemModel *model, Enter enter, QWidget *parent = nullptr);

    void setMaximumListSize(int width, int height);
    // Highlights the first entry whenever the list opens.
    void setHighlightFirst(bool highlight) { m_highlightFirst = highlight; }

    // Opens under the field when the model has rows, else closes.
    void refresh();
    QListView *list() const { return m_list; }
    int highlightedRow() const;

Q_SIGNALS:
    void picked(int row);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();
    void moveHighlight(int step);

    QPointer<QLineEdit> m_field;
    QListView *m_list = nullptr;
    Enter m_enter;
    bool m_highlightFirst = false;
    int m_maxWidth = 0;
    int m_maxHeight = 240;
};

} // namespace erp
