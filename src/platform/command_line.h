#pragma once

#include <string>
#include <vector>

namespace erp {

// The program's arguments as UTF-8 for the application. Windows hands them
// over as UTF-16; everything here is plain conversion so that it can be
// checked on any system.
class CommandLine {
public:
    // The longest argument Windows can pass; longer input is cut to this many
    // UTF-16 units before conversion.
    static constexpr std::size_t kMaxArgumentUnits = 32767;

    // UTF-16 up to the first NUL (at most kMaxArgumentUnits units) as UTF-8.
    // No text, an empty text and text that is not valid UTF-16 (an unpaired
    // surrogate, also one left by the cut) all give an empty result.
    static std::string wideToUtf8(const char16_t *text);

    // The arguments after the program path (arguments[0]), each converted
    // with wideToUtf8. An argument that does not convert stays in its place
    // as an empty text, so positions never shift.
    static std::vector<std::string> commandLineArgumentsUtf8(const std::vector<std::u16string> &arguments);

    // The running process's own arguments, split by the Windows quoting rules
    // (Windows only; defined in command_line_win.cpp).
    static std::vector<std::string> commandLineArgumentsUtf8();
};

} // namespace erp
