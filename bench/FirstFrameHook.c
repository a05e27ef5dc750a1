// A preloadable hook that notes when a program first shows a picture, for
// bench/startup_compare.py. It works for any X11 program drawn by Mesa's software path, whatever
// GL loader the program uses: that path hands every presented frame to the X server as an image
// upload (Xlib's XPutImage or XShmPutImage, or libxcb's xcb_put_image or xcb_shm_put_image), and
// an upload goes through the dynamic linker, where a preloaded definition comes first. A hook on
// glXSwapBuffers would miss programs that look that entry up with dlsym in a library they
// opened themselves, as SDL does.
//
//   LD_PRELOAD=.../libfirst_frame_hook.so SKYREACH_FRAME_RECORD=FILE program ...
//
// FILE (created by the caller) receives a FrameRecord, written through a shared mapping so that
// it stays whole however the program ends (a measured program is often stopped by a signal):
// the steady-clock moment of the first upload whose pixels are not all black, the process's
// VmHWM then, that upload's size, and the number of uploads so far (the frames presented). Only
// the first process of a tree that uploads writes it; any other leaves it alone.

#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

// The layout bench/startup_compare.py reads (struct "<8sIIdqqIIII", little-endian).
struct FrameRecord {
    char magic[8];          // "SRFRAME1" once the record is written
    uint32_t pid;           // the process that uploads
    uint32_t reserved;      // keeps the fields below aligned
    double firstMs;         // steady clock (CLOCK_MONOTONIC) at the first non-black upload
    int64_t hwmKib;         // VmHWM at that moment, in KiB
    int64_t frames;         // uploads so far, black ones included
    uint32_t firstFrame;    // how many uploads came before the first non-black one
    uint32_t width, height; // the size of the first non-black upload
    uint32_t calls;         // which entry points were seen: bits of enum Call
};

enum Call { kXPutImage = 1, kXShmPutImage = 2, kXcbPutImage = 4, kXcbShmPutImage = 8 };

static struct FrameRecord* record; // null until the first upload maps the file
static int recordState;            // 0 not tried, 1 mapped, -1 no file or another's

static double SteadyMs(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec * 1000.0 + (double)t.tv_nsec / 1.0e6;
}

static int64_t VmHwmKib(void) {
    FILE* f = fopen("/proc/self/status", "r");
    if (f == NULL) {
        return -1;
    }
    char line[256];
    long long kib = -1;
    while (fgets(line, sizeof line, f) != NULL) {
        if (sscanf(line, "VmHWM: %lld", &kib) == 1) {
            break;
        }
    }
    fclose(f);
    return kib;
}

// Maps the record file on the first upload. A file already written by another process (a
// parent that drew a splash, say) is left as it is, and so is a missing one.
static struct FrameRecord* Record(void) {
    if (recordState != 0) {
        return record;
    }
    recordState = -1;
    const char* path = getenv("SKYREACH_FRAME_RECORD");
    if (path == NULL || path[0] == '\0') {
        return NULL;
    }
    const int fd = open(path, O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        return NULL;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || st.st_size != 0 ||
        ftruncate(fd, (off_t)sizeof(struct FrameRecord)) != 0) {
        close(fd);
        return NULL;
    }
    void* map = mmap(NULL, sizeof(struct FrameRecord), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    if (map == MAP_FAILED) {
        return NULL;
    }
    record = map;
    record->pid = (uint32_t)getpid();
    recordState = 1;
    return record;
}

// True when any pixel of the rectangle has a colour bit set (bytes of pixels four bytes wide
// are masked to the colour channels: the fourth byte is padding or alpha).
static int AnyColour(const unsigned char* data, size_t stride, int bitsPerPixel, uint32_t mask,
                     int x, int y, int w, int h) {
    if (data == NULL || w <= 0 || h <= 0) {
        return 0;
    }
    for (int row = 0; row < h; ++row) {
        const unsigned char* line = data + (size_t)(y + row) * stride;
        if (bitsPerPixel == 32) {
            const unsigned char* p = line + (size_t)x * 4;
            for (int i = 0; i < w; ++i) {
                uint32_t pixel;
                memcpy(&pixel, p + (size_t)i * 4, 4);
                if ((pixel & mask) != 0) {
                    return 1;
                }
            }
        } else {
            const size_t from = (size_t)x * (size_t)bitsPerPixel / 8;
            const size_t to = ((size_t)(x + w) * (size_t)bitsPerPixel + 7) / 8;
            for (size_t i = from; i < to; ++i) {
                if (line[i] != 0) {
                    return 1;
                }
            }
        }
    }
    return 0;
}

// Uploads smaller than this on either side are not frames: SDL, for one, sends a program's
// icon or cursor this way. Mesa uploads its whole back buffer, padded to a multiple of 64.
enum { kMinFrameSide = 64 };

// Counts one presented frame; on the first with colour, notes the moment and the memory.
// Until then each frame costs a look at its pixels and at /proc/self/status; after, nothing.
static void Presented(enum Call call, int w, int h, int (*hasColour)(const void*),
                      const void* upload) {
    struct FrameRecord* r = w >= kMinFrameSide && h >= kMinFrameSide ? Record() : NULL;
    if (r == NULL) {
        return;
    }
    r->calls |= (uint32_t)call;
    if (memcmp(r->magic, "SRFRAME1", 8) == 0) {
        __atomic_add_fetch(&r->frames, 1, __ATOMIC_RELAXED);
        return;
    }
    // The moment and the memory are the program's as it hands the frame over: taken before
    // the pixels are looked at, so neither the look nor a segment mapped here for it counts.
    const double now = SteadyMs();
    const int64_t hwm = VmHwmKib();
    if (hasColour(upload)) {
        r->firstMs = now;
        r->hwmKib = hwm;
        r->firstFrame = (uint32_t)r->frames;
        r->width = (uint32_t)w;
        r->height = (uint32_t)h;
        memcpy(r->magic, "SRFRAME1", 8);
    }
    __atomic_add_fetch(&r->frames, 1, __ATOMIC_RELAXED);
}

// The definition after this library's: the next in the global scope, else the library's own
// (SDL opens libX11 without adding it to the global scope, so RTLD_NEXT can miss it).
static void* Next(const char* name, const char* library) {
    void* fn = dlsym(RTLD_NEXT, name);
    if (fn == NULL) {
        void* handle = dlopen(library, RTLD_LAZY | RTLD_NOLOAD);
        if (handle == NULL) {
            handle = dlopen(library, RTLD_LAZY);
        }
        fn = handle != NULL ? dlsym(handle, name) : NULL;
    }
    if (fn == NULL) {
        fprintf(stderr, "first_frame_hook: no %s in %s\n", name, library);
        abort();
    }
    return fn;
}

// --- Xlib ---

struct XUpload {
    const XImage* image;
    const unsigned char* data;
    int x, y, w, h;
};

static int XHasColour(const void* upload) {
    const struct XUpload* u = upload;
    const XImage* im = u->image;
    uint32_t mask = (uint32_t)(im->red_mask | im->green_mask | im->blue_mask);
    if (mask == 0) {
        mask = 0x00ffffff;
    }
    const int bits = im->format == ZPixmap ? im->bits_per_pixel : 8;
    return AnyColour(u->data, (size_t)im->bytes_per_line, bits, mask, u->x, u->y, u->w, u->h);
}

int XPutImage(Display* display, Drawable d, GC gc, XImage* image, int srcX, int srcY, int dstX,
              int dstY, unsigned int w, unsigned int h) {
    static int (*next)(Display*, Drawable, GC, XImage*, int, int, int, int, unsigned int,
                       unsigned int);
    if (next == NULL) {
        next = Next("XPutImage", "libX11.so.6");
    }
    const struct XUpload u = {image, (const unsigned char*)image->data, srcX, srcY, (int)w, (int)h};
    Presented(kXPutImage, (int)w, (int)h, XHasColour, &u);
    return next(display, d, gc, image, srcX, srcY, dstX, dstY, w, h);
}

// An image in shared memory has its data in the segment: the request names it by its offset.
Bool XShmPutImage(Display* display, Drawable d, GC gc, XImage* image, int srcX, int srcY, int dstX,
                  int dstY, unsigned int w, unsigned int h, Bool sendEvent) {
    static Bool (*next)(Display*, Drawable, GC, XImage*, int, int, int, int, unsigned int,
                        unsigned int, Bool);
    if (next == NULL) {
        next = Next("XShmPutImage", "libXext.so.6");
    }
    const struct XUpload u = {image, (const unsigned char*)image->data, srcX, srcY, (int)w, (int)h};
    Presented(kXShmPutImage, (int)w, (int)h, XHasColour, &u);
    return next(display, d, gc, image, srcX, srcY, dstX, dstY, w, h, sendEvent);
}

// --- libxcb (types as its protocol headers define them) ---

typedef struct xcb_connection_t xcb_connection_t;
typedef struct {
    unsigned int sequence;
} xcb_void_cookie_t;

enum { kXcbZPixmap = 2 };

struct XcbUpload {
    const unsigned char* data;
    size_t stride;
    int bits;
    int x, y, w, h;
};

static int XcbHasColour(const void* upload) {
    const struct XcbUpload* u = upload;
    return AnyColour(u->data, u->stride, u->bits, 0x00ffffff, u->x, u->y, u->w, u->h);
}

// Depth 24 and 32 images travel four bytes a pixel in a ZPixmap; any other is checked bytewise.
static int XcbBits(uint8_t format, uint8_t depth) {
    return format == kXcbZPixmap && (depth == 24 || depth == 32) ? 32 : 8;
}

typedef xcb_void_cookie_t (*XcbPutImageFn)(xcb_connection_t*, uint8_t, uint32_t, uint32_t, uint16_t,
                                           uint16_t, int16_t, int16_t, uint8_t, uint8_t, uint32_t,
                                           const uint8_t*);

static void XcbPut(uint8_t format, uint16_t w, uint16_t h, uint8_t depth, uint32_t length,
                   const uint8_t* data) {
    const int bits = XcbBits(format, depth);
    const size_t stride = h != 0 ? length / h : 0;
    const int wide = bits == 32 ? (int)w : (int)stride; // bytes, when checked bytewise
    const struct XcbUpload u = {data, stride, bits, 0, 0, wide, (int)h};
    Presented(kXcbPutImage, w, h, XcbHasColour, &u);
}

xcb_void_cookie_t xcb_put_image(xcb_connection_t* c, uint8_t format, uint32_t drawable, uint32_t gc,
                                uint16_t w, uint16_t h, int16_t dstX, int16_t dstY, uint8_t leftPad,
                                uint8_t depth, uint32_t length, const uint8_t* data) {
    static XcbPutImageFn next;
    if (next == NULL) {
        next = (XcbPutImageFn)Next("xcb_put_image", "libxcb.so.1");
    }
    XcbPut(format, w, h, depth, length, data);
    return next(c, format, drawable, gc, w, h, dstX, dstY, leftPad, depth, length, data);
}

xcb_void_cookie_t xcb_put_image_checked(xcb_connection_t* c, uint8_t format, uint32_t drawable,
                                        uint32_t gc, uint16_t w, uint16_t h, int16_t dstX,
                                        int16_t dstY, uint8_t leftPad, uint8_t depth,
                                        uint32_t length, const uint8_t* data) {
    static XcbPutImageFn next;
    if (next == NULL) {
        next = (XcbPutImageFn)Next("xcb_put_image_checked", "libxcb.so.1");
    }
    XcbPut(format, w, h, depth, length, data);
    return next(c, format, drawable, gc, w, h, dstX, dstY, leftPad, depth, length, data);
}

// A shared-memory upload names its segment by the id the client gave it when attaching, so the
// attachments are noted to find the pixels: System V segments are mapped again read-only here,
// file descriptors mapped from a duplicate.
enum { kSegments = 16 };
static struct {
    uint32_t id;
    const unsigned char* base;
    size_t size;
} segments[kSegments];

static void NoteSegment(uint32_t id, const unsigned char* base, size_t size) {
    for (int i = 0; i < kSegments; ++i) {
        if (segments[i].base == NULL || segments[i].id == id) {
            segments[i].id = id;
            segments[i].base = base;
            segments[i].size = size;
            return;
        }
    }
}

typedef xcb_void_cookie_t (*XcbShmAttachFn)(xcb_connection_t*, uint32_t, uint32_t, uint8_t);
typedef xcb_void_cookie_t (*XcbShmAttachFdFn)(xcb_connection_t*, uint32_t, int32_t, uint8_t);

static void AttachSysV(uint32_t id, uint32_t shmid) {
    void* base = shmat((int)shmid, NULL, SHM_RDONLY);
    struct shmid_ds ds;
    if (base != (void*)-1 && shmctl((int)shmid, IPC_STAT, &ds) == 0) {
        NoteSegment(id, base, ds.shm_segsz);
    }
}

xcb_void_cookie_t xcb_shm_attach(xcb_connection_t* c, uint32_t id, uint32_t shmid,
                                 uint8_t readOnly) {
    static XcbShmAttachFn next;
    if (next == NULL) {
        next = (XcbShmAttachFn)Next("xcb_shm_attach", "libxcb-shm.so.0");
    }
    AttachSysV(id, shmid);
    return next(c, id, shmid, readOnly);
}

xcb_void_cookie_t xcb_shm_attach_checked(xcb_connection_t* c, uint32_t id, uint32_t shmid,
                                         uint8_t readOnly) {
    static XcbShmAttachFn next;
    if (next == NULL) {
        next = (XcbShmAttachFn)Next("xcb_shm_attach_checked", "libxcb-shm.so.0");
    }
    AttachSysV(id, shmid);
    return next(c, id, shmid, readOnly);
}

// The call hands the descriptor to the server and closes it, so it is looked at beforehand.
static void AttachFd(uint32_t id, int fd) {
    struct stat st;
    if (fstat(fd, &st) == 0 && st.st_size > 0) {
        void* base = mmap(NULL, (size_t)st.st_size, PROT_READ, MAP_SHARED, fd, 0);
        if (base != MAP_FAILED) {
            NoteSegment(id, base, (size_t)st.st_size);
        }
    }
}

xcb_void_cookie_t xcb_shm_attach_fd(xcb_connection_t* c, uint32_t id, int32_t fd,
                                    uint8_t readOnly) {
    static XcbShmAttachFdFn next;
    if (next == NULL) {
        next = (XcbShmAttachFdFn)Next("xcb_shm_attach_fd", "libxcb-shm.so.0");
    }
    AttachFd(id, fd);
    return next(c, id, fd, readOnly);
}

xcb_void_cookie_t xcb_shm_attach_fd_checked(xcb_connection_t* c, uint32_t id, int32_t fd,
                                            uint8_t readOnly) {
    static XcbShmAttachFdFn next;
    if (next == NULL) {
        next = (XcbShmAttachFdFn)Next("xcb_shm_attach_fd_checked", "libxcb-shm.so.0");
    }
    AttachFd(id, fd);
    return next(c, id, fd, readOnly);
}

typedef xcb_void_cookie_t (*XcbShmPutImageFn)(xcb_connection_t*, uint32_t, uint32_t, uint16_t,
                                              uint16_t, uint16_t, uint16_t, uint16_t, uint16_t,
                                              int16_t, int16_t, uint8_t, uint8_t, uint8_t, uint32_t,
                                              uint32_t);

static void XcbShmPut(uint16_t totalW, uint16_t totalH, uint16_t srcX, uint16_t srcY, uint16_t w,
                      uint16_t h, uint8_t depth, uint8_t format, uint32_t id, uint32_t offset) {
    const unsigned char* data = NULL;
    const int bits = XcbBits(format, depth);
    const size_t stride = bits == 32 ? (size_t)totalW * 4 : ((size_t)totalW * 8 + 31) / 32 * 4;
    for (int i = 0; i < kSegments; ++i) {
        // Pixels past the end of the segment are not read: the frame counts as black.
        if (segments[i].base != NULL && segments[i].id == id &&
            offset + stride * totalH <= segments[i].size) {
            data = segments[i].base + offset;
        }
    }
    const int x = bits == 32 ? srcX : 0;
    const int wide = bits == 32 ? (int)w : (int)stride;
    const struct XcbUpload u = {data, stride, bits, x, srcY, wide, (int)h};
    Presented(kXcbShmPutImage, w, h, XcbHasColour, &u);
}

xcb_void_cookie_t xcb_shm_put_image(xcb_connection_t* c, uint32_t drawable, uint32_t gc,
                                    uint16_t totalW, uint16_t totalH, uint16_t srcX, uint16_t srcY,
                                    uint16_t w, uint16_t h, int16_t dstX, int16_t dstY,
                                    uint8_t depth, uint8_t format, uint8_t sendEvent, uint32_t id,
                                    uint32_t offset) {
    static XcbShmPutImageFn next;
    if (next == NULL) {
        next = (XcbShmPutImageFn)Next("xcb_shm_put_image", "libxcb-shm.so.0");
    }
    XcbShmPut(totalW, totalH, srcX, srcY, w, h, depth, format, id, offset);
    return next(c, drawable, gc, totalW, totalH, srcX, srcY, w, h, dstX, dstY, depth, format,
                sendEvent, id, offset);
}

xcb_void_cookie_t xcb_shm_put_image_checked(xcb_connection_t* c, uint32_t drawable, uint32_t gc,
                                            uint16_t totalW, uint16_t totalH, uint16_t srcX,
                                            uint16_t srcY, uint16_t w, uint16_t h, int16_t dstX,
                                            int16_t dstY, uint8_t depth, uint8_t format,
                                            uint8_t sendEvent, uint32_t id, uint32_t offset) {
    static XcbShmPutImageFn next;
    if (next == NULL) {
        next = (XcbShmPutImageFn)Next("xcb_shm_put_image_checked", "libxcb-shm.so.0");
    }
    XcbShmPut(totalW, totalH, srcX, srcY, w, h, depth, format, id, offset);
    return next(c, drawable, gc, totalW, totalH, srcX, srcY, w, h, dstX, dstY, depth, format,
                sendEvent, id, offset);
}
