/* Preloaded into the game by a test: on each SDL_Init it appends the number of the process's
   threads at that moment, one line each, to the file SKYREACH_THREADS_AT_SDL_INIT names, then
   starts SDL as asked. */
#define _GNU_SOURCE
#include <dirent.h>
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

typedef int (*InitFn)(uint32_t);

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

int SDL_Init(uint32_t flags) {
    const int threads = CountThreads();
    const char* path = getenv("SKYREACH_THREADS_AT_SDL_INIT");
    FILE* out = path != NULL ? fopen(path, "a") : NULL;
    if (out != NULL) {
        fprintf(out, "%d\n", threads);
        fclose(out);
    }
    InitFn real = (InitFn)dlsym(RTLD_NEXT, "SDL_Init");
    return real != NULL ? real(flags) : -1;
}
