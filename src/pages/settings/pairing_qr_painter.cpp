/*
 * Paints a QR matrix as whole-number squares centred in the given area, or just a white area when
 * there is no matrix.
 */
#include "pages/settings/pairing_qr_painter.h"

#include <QPainter>

#include <cmath>

namespace erp {

// The 8 reserves four modules on each side. With 33 modules in 300, 300 / 41 is 7.3, so a module
// is 7 wide and offset() gives (300 - 231) / 2 = 34.5.
int PairingQrPainter::moduleSize(int modules, double shortestSide)
{
    return int(std::floor(shortestSide / double(modules + 8)));
}

double PairingQrPainter::offset(int modules, double shortestSide)
{
    return (shortestSide - double(modules) * moduleSize(modules, shortestSide)) / 2.0;
}

void PairingQrPainter::paint(QPainter &canvas, const QSizeF &size) const
{
    canvas.save();
    // Source mode replaces what is underneath instead of blending.
    canvas.setCompositionMode(QPainter::CompositionMode_Source);
    canvas.fillRect(QRectF(QPointF(0, 0), size), Qt::white);
    if (m_matrix) {
        const int modules = m_matrix->size();
        const double side = std::min(size.width(), size.height());
        const int module = moduleSize(modules, side);
        const double at = offset(modules, side);
        for (int row = 0; row < modules; ++row) {
            for (int column = 0; column < modules; ++column) {
                if (m_matrix->dark(row, column))
                    canvas.fillRect(QRectF(column * module + at, row * module + at, module, module), Qt::black);
            }
        }
    }
    canvas.restore();
}

} // namespace erp
