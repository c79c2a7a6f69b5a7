#pragma once

namespace erp {

// Qt's PDF writer deflates every page's stream at zlib's default level, and a
// year's GST register is some 130 MB of page streams: deflating them so took
// about 1.4 s of its 3.4 s on two cores. Level 1 takes a third of that for a
// file about a third larger (9.5 MB instead of 6.9), read by every viewer
// alike. While a Scope lives, the streams its thread's PDF writer starts are
// deflated at the fastest level; every other deflate in the program keeps
// the level its caller asks for.
class PdfDeflateLevel {
public:
    class Scope {
    public:
        Scope();
        ~Scope();
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;

    private:
        bool m_outer;
    };

    // The level a stream asked at `level` is deflated at on this thread.
    static int levelFor(int level);
};

} // namespace erp
