// The character's reactions: resting, stroked (nade), poked (funi) and the
// long psyu reaction after too many pokes; the timer tick counts them down
// and animates the face.
#pragma once

#include <pm/base.h>

#define MODE_IDLE 0
#define MODE_NADE 1
#define MODE_FUNI 2
#define MODE_PSYU 3

#define TICK_MS 200     // the timer period; every countdown loses this per tick
#define NADE_TIME 8000  // nadeLeft after each counted stroke
#define FUNI_TIME 8000  // funiLeft after each poke
#define PSYU_TIME 16000 // psyuLeft when MODE_PSYU starts
#define PSYU_TALK 10000 // below this the balloon is reset on every psyu tick
#define FUNI_LIMIT 20   // a poke that raises funiCount above this starts MODE_PSYU
#define NADE_SKIP 3     // stroking steps skipped after each counted one

extern LONG animeMode;
extern ULONG animeCount;
extern LONG nadeSkip;
extern LONG nadeLeft;
extern LONG funiLeft;
extern LONG psyuLeft;
extern LONG funiCount;
// At rest, nothing counted.
void animeReset(void);

void nadeStroke(void);
void funiPoke(void);
void animeTimer(void);
