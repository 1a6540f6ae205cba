/* Preloaded by tests: a display on which no X input method opens, as where none is installed. */
#include <X11/Xlib.h>

XIM XOpenIM(Display* display, struct _XrmHashBucketRec* database, char* res_name, char* res_class) {
    (void)display;
    (void)database;
    (void)res_name;
    (void)res_class;
    return 0;
}
