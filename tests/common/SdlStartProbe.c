/* Preloaded into the game by a test: it appends one line to the file SKYREACH_SDL_START_PROBE
   names on each SDL_Init (the process's threads at that moment and the compose table Xlib is
   pointed at) and on each SDL_CreateWindow (the compose table then), then lets SDL do as
   asked. "-" stands for an unset XCOMPOSEFILE. */
#define _GNU_SOURCE
#include <dirent.h>
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

typedef int (*InitFn)(uint32_t);
typedef void* (*CreateWindowFn)(const char*, int, int, int, int, uint32_t);

static int CountThreads(void) {
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == NULL) {
        return -1;
    }
    int count = 0;
    for (struct dirent* e = readdir(tasks); e != NULL; e = readdir(tasks)) {
        count += e->d_name[0] != '.';
    }
    closedir(tasks);
    return count;
}

static const char* ComposeFile(void) {
    const char* value = getenv("XCOMPOSEFILE");
    return value != NULL ? value : "-";
}

static void Note(const char* line, int threads) {
    const char* path = getenv("SKYREACH_SDL_START_PROBE");
    FILE* out = path != NULL ? fopen(path, "a") : NULL;
    if (out == NULL) {
        return;
    }
    if (threads >= 0) {
        fprintf(out, "%s threads=%d compose=%s\n", line, threads, ComposeFile());
    } else {
        fprintf(out, "%s compose=%s\n", line, ComposeFile());
    }
    fclose(out);
}

int SDL_Init(uint32_t flags) {
    Note("init", CountThreads());
    InitFn real = (InitFn)dlsym(RTLD_NEXT, "SDL_Init");
    return real != NULL ? real(flags) : -1;
}

void* SDL_CreateWindow(const char* title, int x, int y, int w, int h, uint32_t flags) {
    Note("window", -1);
    CreateWindowFn real = (CreateWindowFn)dlsym(RTLD_NEXT, "SDL_CreateWindow");
    return real != NULL ? real(title, x, y, w, h, flags) : NULL;
}
