// The built-in font's files, taken from the system's DejaVu fonts when the engine is built.

#include "platform/engine/gui/BuiltinFontData.h"

#ifndef VASK_BUILTIN_FONT_REGULAR
#error "VASK_BUILTIN_FONT_REGULAR (the path of DejaVuSans.ttf) is set by the engine's build"
#endif

// Assembles the file's bytes into read-only data between two labels, sym and sym_end. The zero
// byte lies after the end label and is not counted. The closing .previous returns to the section
// in use before, so later code does not land in .rodata.
#define VASK_INCBIN(sym, path)                       \
    __asm__(".section .rodata\n"                     \
            ".balign 16\n"                           \
            ".global " #sym "\n" #sym ":\n"          \
            ".incbin \"" path "\"\n"                 \
            ".global " #sym "_end\n" #sym "_end:\n"  \
            ".byte 0\n"                              \
            ".previous\n")

VASK_INCBIN(vask_font_regular, VASK_BUILTIN_FONT_REGULAR);
VASK_INCBIN(vask_font_bold, VASK_BUILTIN_FONT_BOLD);

// C linkage keeps the names unmangled, so they match the assembler labels; the distance between
// each pair is the file's size.
extern "C" const unsigned char vask_font_regular[], vask_font_regular_end[];
extern "C" const unsigned char vask_font_bold[], vask_font_bold_end[];

namespace torvex::detail {

std::span<const std::uint8_t> BuiltinFontRegular() {
    return {vask_font_regular, static_cast<std::size_t>(vask_font_regular_end - vask_font_regular)};
}

std::span<const std::uint8_t> BuiltinFontBold() {
    return {vask_font_bold, static_cast<std::size_t>(vask_font_bold_end - vask_font_bold)};
}

}  // namespace torvex::detail
