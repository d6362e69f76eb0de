// Stand-in until the dialogs land: Options and About return at once.
#include "app/host.h"

#include "character/perch.h"

void openOptions(void) {
    perch();
}

void openAbout(void) {}
