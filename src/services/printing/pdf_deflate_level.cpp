#include "services/printing/pdf_deflate_level.h"

#include <zlib.h>

namespace erp {

namespace {

thread_local bool t_fastest = false;

} // namespace

PdfDeflateLevel::Scope::Scope() : m_outer(t_fastest)
{
    t_fastest = true;
}

PdfDeflateLevel::Scope::~Scope()
{
    t_fastest = m_outer;
}

int PdfDeflateLevel::levelFor(int level)
{
    return t_fastest ? Z_BEST_SPEED : level;
}

} // namespace erp

// Qt's PDF writer starts its page streams with zlib's deflateInit, which has
// no level of its own to choose: the program's definition takes its place and
// does exactly what zlib's does (deflateInit2 with zlib's default window,
// memory and strategy), at the level above. Outside a Scope every caller
// gets the level it asked for; the zip writer calls deflateInit2 itself.
extern "C" __attribute__((visibility("default"))) int deflateInit_(z_streamp stream, int level, const char *version,
                                                                   int streamSize)
{
    constexpr int kDefaultMemLevel = 8;
    return deflateInit2_(stream, erp::PdfDeflateLevel::levelFor(level), Z_DEFLATED, MAX_WBITS, kDefaultMemLevel,
                         Z_DEFAULT_STRATEGY, version, streamSize);
}
