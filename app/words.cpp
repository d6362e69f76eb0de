#include "app/words.h"

LONG fullRedraw = 1;
