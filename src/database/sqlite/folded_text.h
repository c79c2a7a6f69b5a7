#pragma once

#include <QByteArrayView>

namespace erp {

// Case-insensitive containment on UTF-8 texts as SQL text functions receive
// them, folding case the way QString::toLower does; plain ASCII, the usual
// case, is compared in place without building strings.
class FoldedText {
public:
    // Whether `text`, lower-cased, contains the already lower-cased `needle`.
    static bool contains(QByteArrayView text, QByteArrayView needle);
    // A search predicate's body: whether the first text (the lower-cased
    // needle) is inside any of the others.
    static bool inAnyOther(const QByteArrayView *texts, int count);
};

} // namespace erp
