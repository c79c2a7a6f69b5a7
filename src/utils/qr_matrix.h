#pragma once

#include <QByteArray>
#include <QList>

namespace erp {

// The modules of one QR code (ISO/IEC 18004) for a text in byte mode with
// error correction level M, in the smallest version that holds it. Immutable.
class QrMatrix {
public:
    // Throws ArgumentError when no version holds the text or the encoder fails.
    static QrMatrix encode(const QByteArray &text);

    // Modules per side.
    int size() const { return m_size; }
    int version() const { return m_version; }
    bool dark(int row, int column) const { return m_dark.at(row * m_size + column); }

    bool operator==(const QrMatrix &other) const = default;

private:
    QrMatrix() = default;

    int m_size = 0;
    int m_version = 0;
    QList<bool> m_dark;
};

} // namespace erp
