/*
 * Searches UTF-8 text for a lower-cased needle, byte by byte when both are ASCII, otherwise
 * through QString.
 */
#include "database/sqlite/folded_text.h"

#include <QString>

namespace erp {

namespace {

bool isAscii(QByteArrayView text)
{
    for (const char c : text) {
        // Where char is signed, a byte such as 0xC3 is negative and would pass for ASCII without
        // the cast.
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

char lowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

bool FoldedText::contains(QByteArrayView text, QByteArrayView needle)
{
    if (needle.isEmpty())
        return true;
    if (!isAscii(text))
        return QString::fromUtf8(text).toLower().contains(QString::fromUtf8(needle));
    // Lower-casing ASCII text gives ASCII, which never holds other characters.
    if (!isAscii(needle))
        return false;
    // Negative for a needle longer than the text (3 - 5 = -2), so the loop never runs.
    const qsizetype last = text.size() - needle.size();
    for (qsizetype i = 0; i <= last; ++i) {
        qsizetype k = 0;
        while (k < needle.size() && lowerAscii(text.at(i + k)) == needle.at(k))
            ++k;
        if (k == needle.size())
            return true;
    }
    return false;
}

bool FoldedText::inAnyOther(const QByteArrayView *texts, int count)
{
    // Starts at 1 because texts[0] is the needle.
    for (int i = 1; i < count; ++i) {
        if (contains(texts[i], texts[0]))
            return true;
    }
    return false;
}

} // namespace erp
