#include "utils/qr_matrix.h"

#include "utils/erp_error.h"

#include <qrencode.h>

#include <memory>

namespace erp {

QrMatrix QrMatrix::encode(const QByteArray &text)
{
    // Version 0 asks the encoder for the smallest version that holds the data.
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeData(int(text.size()), reinterpret_cast<const unsigned char *>(text.constData()), 0, QR_ECLEVEL_M),
        &QRcode_free);
    if (!code)
        throw ArgumentError(QStringLiteral("The text does not fit in a QR code."));
    QrMatrix matrix;
    matrix.m_size = code->width;
    matrix.m_version = code->version;
    const int cells = code->width * code->width;
    matrix.m_dark.reserve(cells);
    // The encoder's lowest bit of each byte marks a dark module.
    for (int i = 0; i < cells; ++i)
        matrix.m_dark.append((code->data[i] & 1) != 0);
    return matrix;
}

} // namespace erp
