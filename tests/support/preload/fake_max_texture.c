/* Preloaded by tests: answers GL_MAX_TEXTURE_SIZE with QUENMIRA_FAKE_MAX_TEXTURE and passes every
   other query on to the real glGetIntegerv. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdlib.h>

typedef unsigned int GLenum;
typedef int GLint;
#define GL_MAX_TEXTURE_SIZE 0x0D33

void glGetIntegerv(GLenum pname, GLint* data) {
    static void (*real)(GLenum, GLint*) = 0;
    const char* fake = getenv("QUENMIRA_FAKE_MAX_TEXTURE");
    if (pname == GL_MAX_TEXTURE_SIZE && fake) {
        *data = atoi(fake);
        return;
    }
    if (!real) real = (void (*)(GLenum, GLint*))dlsym(RTLD_NEXT, "glGetIntegerv");
    if (real) real(pname, data);
}
