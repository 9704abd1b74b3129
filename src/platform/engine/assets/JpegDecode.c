/*
 * Decodes a JPEG held in memory into a malloc'ed RGBA buffer through libjpeg. Errors and warnings
 * of the library both end in Refuse, which formats the text into the caller's message buffer and
 * jumps back to the setjmp in TorvexJpegDecode, where pixels and decoder are released. The calls
 * keep the order the library needs: error manager, create, source, header, start, scanlines,
 * finish, destroy.
 */
#include "platform/engine/assets/JpegDecode.h"

#include <setjmp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <jpeglib.h>

_Static_assert(sizeof(size_t) <= sizeof(unsigned long), "the memory source takes an unsigned long length");

// `base` has to stay the first member: the library hands back only cinfo->err, and Refuse casts
// that pointer to the whole struct.
typedef struct Refusal {
    struct jpeg_error_mgr base;
    jmp_buf back;
    char* message;
} Refusal;

static void Refuse(j_common_ptr cinfo) {
    Refusal* r = (Refusal*)cinfo->err;
    (*cinfo->err->format_message)(cinfo, r->message);
    // An error_exit handler must not return into the library, so control leaves its frames here.
    longjmp(r->back, 1);
}

// Warnings (level -1) mean damaged data that the library would paper over; trace messages
// (levels 0 and up) are dropped.
static void OnMessage(j_common_ptr cinfo, int level) {
    if (level < 0) Refuse(cinfo);
}

static void Quiet(j_common_ptr cinfo) { (void)cinfo; }

int TorvexJpegDecode(const unsigned char* data, size_t size, unsigned maxSide, TorvexJpegImage* out) {
    struct jpeg_decompress_struct cinfo;
    Refusal err;
    // Set before setjmp and only read after it: what longjmp may leave behind.
    unsigned char* volatile pixels = NULL;

    memset(out, 0, sizeof *out);
    if (size == 0) {
        snprintf(out->message, sizeof out->message, "no JPEG data");
        return 0;
    }
    // jpeg_std_error fills in every handler, so the replacements have to come after it.
    cinfo.err = jpeg_std_error(&err.base);
    err.base.error_exit = Refuse;
    err.base.emit_message = OnMessage;
    err.base.output_message = Quiet;
    err.message = out->message;
    if (setjmp(err.back)) {
        // Still NULL when the failure came before the allocation, which free accepts.
        free(pixels);
        jpeg_destroy_decompress(&cinfo);
        out->width = out->height = 0;
        out->rgba = NULL;
        return 0;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, (unsigned long)size);
    jpeg_read_header(&cinfo, TRUE);
    if (cinfo.image_width == 0 || cinfo.image_height == 0 || cinfo.image_width > maxSide ||
        cinfo.image_height > maxSide) {
        snprintf(out->message, sizeof out->message, "a JPEG of %ux%u pixels is outside 1..%u per side",
                 (unsigned)cinfo.image_width, (unsigned)cinfo.image_height, maxSide);
        jpeg_destroy_decompress(&cinfo);
        return 0;
    }
    // Takes effect only between reading the header and starting; it gives four bytes per pixel, so
    // a row of 3 pixels takes 12 bytes.
    cinfo.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&cinfo);
    {
        const size_t stride = (size_t)cinfo.output_width * 4;
        pixels = (unsigned char*)malloc(stride * cinfo.output_height);
        if (!pixels) {
            snprintf(out->message, sizeof out->message, "no memory for a %ux%u image", (unsigned)cinfo.output_width,
                     (unsigned)cinfo.output_height);
            jpeg_destroy_decompress(&cinfo);
            return 0;
        }
        while (cinfo.output_scanline < cinfo.output_height) {
            JSAMPROW row = pixels + stride * cinfo.output_scanline;
            jpeg_read_scanlines(&cinfo, &row, 1);
        }
    }
    // Finishing can still raise a warning and jump back, so `out` receives the pixels only
    // afterwards.
    jpeg_finish_decompress(&cinfo);
    out->width = cinfo.output_width;
    out->height = cinfo.output_height;
    out->rgba = pixels;
    jpeg_destroy_decompress(&cinfo);
    return 1;
}
