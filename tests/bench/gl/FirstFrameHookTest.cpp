// The first-frame hook of bench/startup_compare.py, handed images as Mesa's software path hands
// its frames to the X server: the record names the first upload that has colour, the frames
// counted, and that upload's size, whichever of Xlib's two upload calls carried it.

// gtest before Xlib, whose macros (None, Bool) would rename gtest's own names.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <dlfcn.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The hook's FrameRecord.
struct Record {
    char magic[8];
    uint32_t pid;
    uint32_t reserved;
    double firstMs;
    int64_t hwmKib;
    int64_t frames;
    uint32_t firstFrame;
    uint32_t width, height;
    uint32_t calls;
};
static_assert(sizeof(Record) == 56);

enum class Path { Plain, Shared };

// A w x h image, black but for one pixel (none when pixel is 0), uploaded from (srcX, srcY) on.
struct Upload {
    int w, h;
    uint32_t pixel;
    int px, py;
    int srcX = 0, srcY = 0;
};

using PutImageFn = int (*)(Display*, Drawable, GC, XImage*, int, int, int, int, unsigned int,
                           unsigned int);
using ShmPutImageFn = Bool (*)(Display*, Drawable, GC, XImage*, int, int, int, int, unsigned int,
                               unsigned int, Bool);

// The child's side: uploads through the hook's own definitions, as the dynamic linker would
// bind a driver's calls to them. Returns the exit status.
int UploadAll(Path path, const std::vector<Upload>& uploads) {
    void* hook = dlopen(SKYREACH_FIRST_FRAME_HOOK, RTLD_NOW | RTLD_LOCAL);
    Display* display = XOpenDisplay(nullptr);
    if (hook == nullptr || display == nullptr) {
        return 2;
    }
    auto put = reinterpret_cast<PutImageFn>(dlsym(hook, "XPutImage"));
    auto shmPut = reinterpret_cast<ShmPutImageFn>(dlsym(hook, "XShmPutImage"));
    const int screen = DefaultScreen(display);
    Visual* visual = DefaultVisual(display, screen);
    const Window window =
        XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, 1280, 768, 0, 0, 0);
    GC gc = DefaultGC(display, screen);
    for (const Upload& u : uploads) {
        XShmSegmentInfo segment{};
        XImage* image = nullptr;
        std::vector<char> plain;
        char* pixels = nullptr;
        if (path == Path::Plain) {
            plain.assign(static_cast<size_t>(u.w) * u.h * 4, 0);
            pixels = plain.data();
            image = XCreateImage(display, visual, 24, ZPixmap, 0, pixels, u.w, u.h, 32, 0);
        } else {
            image = XShmCreateImage(display, visual, 24, ZPixmap, nullptr, &segment, u.w, u.h);
            segment.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(image->bytes_per_line) * u.h,
                                   IPC_CREAT | 0600);
            segment.shmaddr = static_cast<char*>(shmat(segment.shmid, nullptr, 0));
            shmctl(segment.shmid, IPC_RMID, nullptr);
            XShmAttach(display, &segment);
            pixels = segment.shmaddr;
            std::memset(pixels, 0, static_cast<size_t>(image->bytes_per_line) * u.h);
            // The request names the pixels by their offset from the segment's start.
            image->data = segment.shmaddr;
        }
        if (u.pixel != 0) {
            std::memcpy(pixels + static_cast<size_t>(u.py) * image->bytes_per_line + u.px * 4,
                        &u.pixel, 4);
        }
        const unsigned w = static_cast<unsigned>(u.w - u.srcX);
        const unsigned h = static_cast<unsigned>(u.h - u.srcY);
        if (path == Path::Plain) {
            put(display, window, gc, image, u.srcX, u.srcY, 0, 0, w, h);
            image->data = nullptr; // the vector owns the pixels
        } else {
            shmPut(display, window, gc, image, u.srcX, u.srcY, 0, 0, w, h, False);
            XSync(display, False);
            XShmDetach(display, &segment);
            shmdt(segment.shmaddr);
        }
        XDestroyImage(image);
    }
    XSync(display, False);
    XCloseDisplay(display);
    return 0;
}

// Runs the uploads in a child process (the hook keeps one record a process) and gives back
// what it wrote: nothing when the record file stayed empty.
std::string UploadInChild(Path path, const std::vector<Upload>& uploads, bool named = true) {
    char file[] = "/tmp/first-frame-record-XXXXXX";
    const int fd = mkstemp(file);
    EXPECT_GE(fd, 0);
    close(fd);
    const pid_t child = fork();
    if (child == 0) {
        if (named) {
            setenv("SKYREACH_FRAME_RECORD", file, 1);
        } else {
            unsetenv("SKYREACH_FRAME_RECORD");
        }
        _exit(UploadAll(path, uploads));
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "no display or no hook";
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(file);
    return bytes;
}

Record Parse(const std::string& bytes) {
    Record r{};
    EXPECT_EQ(bytes.size(), sizeof r);
    std::memcpy(&r, bytes.data(), std::min(bytes.size(), sizeof r));
    return r;
}

struct Case {
    const char* name;
    Path path;
    std::vector<Upload> uploads;
    bool coloured;       // a frame with colour was seen
    uint32_t firstFrame; // uploads before it
    int64_t frames;      // frames counted
    uint32_t w, h;       // its size
};

TEST(FirstFrameHook, NotesTheFirstUploadWithColourAndCountsTheFrames) {
    constexpr uint32_t kBlue = 0x00000001;
    constexpr uint32_t kAlphaOnly = 0xff000000;
    const std::vector<Case> cases = {
        {"black frames, then one whose fourth byte alone is set, count as black",
         Path::Plain,
         {{1280, 768, 0, 0, 0},
          {1280, 768, kAlphaOnly, 5, 5},
          {1280, 768, kBlue, 1279, 767},
          {1280, 768, 0, 0, 0}},
         true,
         2,
         4,
         1280,
         768},
        {"a shared-memory image is read from the segment",
         Path::Shared,
         {{832, 640, 0, 0, 0}, {832, 640, 0x00010000, 400, 300}},
         true,
         1,
         2,
         832,
         640},
        {"a shared-memory upload from an offset row is read from that row",
         Path::Shared,
         {{256, 128, 0x00000100, 10, 3, 0, 3}},
         true,
         0,
         1,
         256,
         125},
        {"colour outside the uploaded rectangle is not seen; inside it is",
         Path::Plain,
         {{256, 128, kBlue, 2, 2, 8, 4}, {256, 128, kBlue, 8, 4, 8, 4}},
         true,
         1,
         2,
         248,
         124},
        {"an icon-sized upload is no frame",
         Path::Plain,
         {{16, 16, kBlue, 1, 1}, {128, 128, kBlue, 1, 1}},
         true,
         0,
         1,
         128,
         128},
        {"black frames only leave the moment unwritten",
         Path::Shared,
         {{128, 128, 0, 0, 0}, {128, 128, kAlphaOnly, 0, 0}},
         false,
         0,
         2,
         0,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Record r = Parse(UploadInChild(c.path, c.uploads));
        EXPECT_EQ(std::memcmp(r.magic, "SRFRAME1", 8) == 0, c.coloured);
        EXPECT_EQ(r.frames, c.frames);
        if (c.coloured) {
            EXPECT_EQ(r.firstFrame, c.firstFrame);
            EXPECT_EQ(r.width, c.w);
            EXPECT_EQ(r.height, c.h);
            EXPECT_GT(r.firstMs, 0.0);
            EXPECT_GT(r.hwmKib, 0);
        }
        EXPECT_EQ(r.calls, c.path == Path::Plain ? 1u : 2u);
    }
}

TEST(FirstFrameHook, WithoutARecordFileTheUploadsStillReachTheServer) {
    // The child ends normally (its uploads were passed on) and nothing is written anywhere.
    EXPECT_EQ(UploadInChild(Path::Plain, {{128, 128, 0x00000001, 1, 1}}, false), "");
}

} // namespace
