#pragma once

#include <QList>
#include <QRect>
#include <QString>

class QAbstractItemView;
class QHelpEvent;

namespace erp {

// Tool tips for the icons a delegate paints itself: the item views ask the
// delegate's helpEvent, which answers with the text of the icon under the
// pointer, shown for as long as the pointer stays on that icon.
class IconToolTip {
public:
    struct Spot {
        QRect rect;
        QString text;
    };

    // Answers a tool-tip event of `view`'s viewport from `spots`; false when
    // it is not a tool-tip event or no spot holds its position, so the
    // delegate's own answer follows.
    static bool show(QHelpEvent *event, QAbstractItemView *view, const QList<Spot> &spots);
};

} // namespace erp
