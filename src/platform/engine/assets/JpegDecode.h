#pragma once
// JPEG decoding into RGBA bytes over libjpeg-turbo. The library reports errors by longjmp, so
// the decoder is plain C: no C++ object lives in the frame that calls setjmp.

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct TorvexJpegImage {
    unsigned width;
    unsigned height;
    // width * height * 4 bytes, top row first; release with free().
    unsigned char* rgba;
    // Why decoding stopped, when it failed.
    char message[200];
} TorvexJpegImage;

// Decodes `size` bytes. Returns 1 with `out->rgba` set, or 0 with `out->message` set and
// nothing to release. Images with a side above `maxSide` are refused before any pixel is
// decoded; a warning of the library (truncated or damaged data) is a refusal as well.
int TorvexJpegDecode(const unsigned char* data, size_t size, unsigned maxSide, TorvexJpegImage* out);

#ifdef __cplusplus
}
#endif
