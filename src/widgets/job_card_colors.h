#pragma once

#include <QColor>
#include <QString>

namespace erp {

// The colours every job card screen gives statuses, categories and badges,
// looked up by the exact stored text.
class JobCardColors {
public:
    // "New / Received" blue, "Site Visit" and "Work in Process" teal, the
    // waiting statuses orange, purple and indigo, "Out Source" dark orange,
    // "Completed" green, "Invoiced" dark blue, "Delivered" near-black,
    // "Cancelled" red, any other text grey.
    static QColor status(const QString &status);
    // "CCTV" blue, "Computer & Laptop" deep purple, "Mobile" orange, "App & Web
    // Development" green, any other category grey.
    static QColor category(const QString &category);
    static QColor jobType();       // indigo
    static QColor invoice();       // dark blue
    static QColor workInProcess(); // the stage cards: blue
    static QColor waiting();       // orange
    static QColor ready();         // green
    static QColor delivery();      // deep purple
    static QColor teal();
    static QColor deepOrange();
    static QColor lockBorder();     // orange
    static QColor lockBackground(); // light orange
    // `color` at `percent` opacity over white, for the light tints of badges
    // and selected cards.
    static QColor tint(const QColor &color, int percent);
};

} // namespace erp
