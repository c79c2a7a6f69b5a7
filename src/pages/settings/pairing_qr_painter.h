#pragma once

#include "utils/qr_matrix.h"

#include <QSizeF>

#include <memory>

class QPainter;

namespace erp {

// Draws one QR matrix: white everywhere, then a black square per dark
// module, with a quiet zone of at least four modules on each side and the
// code centred on both axes by the same offset.
class PairingQrPainter {
public:
    explicit PairingQrPainter(std::shared_ptr<const QrMatrix> matrix) : m_matrix(std::move(matrix)) {}

    // floor(shortest side / (modules + 8)).
    static int moduleSize(int modules, double shortestSide);
    // (shortest side - modules x module size) / 2.
    static double offset(int modules, double shortestSide);

    void paint(QPainter &canvas, const QSizeF &size) const;
    // True when the old painter holds another matrix object.
    bool shouldRepaint(const PairingQrPainter &old) const { return old.m_matrix != m_matrix; }
    const std::shared_ptr<const QrMatrix> &matrix() const { return m_matrix; }

private:
    std::shared_ptr<const QrMatrix> m_matrix;
};

} // namespace erp
