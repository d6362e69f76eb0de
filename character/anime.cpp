// Reactions and the animation tick. Every change of mode copies a whole
// picture; within a mode only the face changes.
#include "character/anime.h"

#include "balloon/balloon.h"
#include "character/pictures.h"

// Strokes and pokes pick the mode and refill its countdown; the timer tick drains the current
// mode's countdown and returns the character to rest. While the psyu reaction runs both gestures
// are ignored, so only the tick or a reset ends it.
LONG animeMode = MODE_IDLE;
ULONG animeCount = 0;
LONG nadeSkip = 0;
LONG nadeLeft = 0;
LONG funiLeft = 0;
LONG psyuLeft = 0;
LONG funiCount = 0;

void animeReset(void) {
    animeMode = MODE_IDLE;
    animeCount = 0;
    nadeSkip = nadeLeft = funiLeft = psyuLeft = funiCount = 0;
}

void nadeStroke(void) {
    if (animeMode == MODE_PSYU) return;
    if (nadeSkip > 0) {
        --nadeSkip;
        return;
    }
    balloonNade();
    if (animeMode != MODE_NADE) {
        showWhole(PICTURE(BMP_NADE_A));
        animeMode = MODE_NADE;
    }
    // The next three calls only use this up, so the fourth is the next to count.
    nadeSkip = NADE_SKIP;
    nadeLeft = NADE_TIME;
}

void funiPoke(void) {
    if (animeMode == MODE_PSYU) return;
    if (animeMode == MODE_FUNI) {
        ++funiCount;
        // Tested only when already in MODE_FUNI: from a zero count, the 21st poke in a row passes
        // it. Going back to rest keeps the count, so earlier pokes still add up.
        if (funiCount > FUNI_LIMIT) {
            balloonPsyu();
            funiCount = 0;
            showWhole(PICTURE(BMP_FUNI_BLINK));
            animeMode = MODE_PSYU;
            psyuLeft = PSYU_TIME;
            return;
        }
    }
    balloonFuni();
    if (animeMode != MODE_FUNI) {
        showWhole(PICTURE(BMP_FUNI));
        animeMode = MODE_FUNI;
        ++funiCount;
    }
    funiLeft = FUNI_TIME;
}

// Back to rest after a stroking or poking reaction.
static void animeRest(void) {
    balloonReset();
    animeMode = MODE_IDLE;
    showWhole(PICTURE(BMP_IDLE));
}

void animeTimer(void) {
    ULONG t = animeCount;
    ULONG a = t % 20;
    ULONG b = t % 24;
    animeCount = t + 1;
    // Two periods make the blinks uneven: eyes close at ticks 0, 20, 24, 40, 48 and open one tick
    // later.
    BOOL closeEyes = a == 0 || b == 0;
    BOOL openEyes = a == 1 || b == 1;
    switch (animeMode) {
    case MODE_IDLE:
        if (closeEyes)
            showFace(PICTURE(BMP_BLINK));
        else if (openEyes)
            showFace(PICTURE(BMP_IDLE));
        break;
    case MODE_NADE:
        nadeLeft -= TICK_MS;
        // Zero still counts as running, so 8000 lasts until the 41st tick.
        if (nadeLeft < 0)
            animeRest();
        else
            showFace(PICTURE((t % 2 == 0) ? BMP_NADE_B : BMP_NADE_A));
        break;
    case MODE_FUNI:
        funiLeft -= TICK_MS;
        if (funiLeft < 0)
            animeRest();
        else if (closeEyes)
            showFace(PICTURE(BMP_FUNI_BLINK));
        else if (openEyes)
            showFace(PICTURE(BMP_FUNI));
        break;
    case MODE_PSYU: {
        psyuLeft -= TICK_MS;
        BOOL ended = psyuLeft < 0;
        if (ended) animeMode = MODE_IDLE;
        // First true on the 31st tick, at 9800.
        if (psyuLeft < PSYU_TALK) balloonReset();
        if (ended) showWhole(PICTURE(BMP_IDLE));
        break;
    }
    }
}
