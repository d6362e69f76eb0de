// Stand-in until font probing exists: the face stays the default one.
#include "text/unifont.h"

#include "text/utf8.h"

char uniFaceName[UNI_FACE_SIZE] = "Times New Roman MT 30";

void uniChooseFont(void) {}

void uniTerm(void) {
    uconvTerm();
}
