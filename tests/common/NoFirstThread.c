/* Preloaded into the game by a test: the process's first pthread_create fails with EAGAIN, as
   under a limit on threads, and every later one goes through. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <pthread.h>

typedef int (*CreateFn)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*),
                   void* arg) {
    static int refused = 0;
    static CreateFn real = 0;
    if (!refused) {
        refused = 1;
        return EAGAIN;
    }
    if (!real) {
        real = (CreateFn)dlsym(RTLD_NEXT, "pthread_create");
    }
    return real(thread, attr, start, arg);
}
