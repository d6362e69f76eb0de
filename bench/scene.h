// The character perched on a virtual desktop, as start-up leaves it, for the
// in-process benchmarks. One scene per process.
#pragma once

#include <pm/pm.h>

namespace bench {

// Desktop 1024x768 with two other windows; the first is active and the
// character sits on it. False when something could not be made.
bool sceneOpen(bool withLanguages = false);
void sceneClose();

// One timer period through the message loop, as the running program spends it.
void tick();
// Sets the animation counter so that the next tick is an idle tick that
// neither closes nor opens the eyes.
void armIdle();
// The next tick closes the eyes (blink) or opens them again.
void armBlinkClose();
void armBlinkOpen();
// Activates the other foreign window: the next tick moves the character.
void switchActive();

// The HPS with the character's resting picture selected, and its header.
HPS characterPS();
const BITMAPINFOHEADER2* characterHeader();

extern HAB hab;

} // namespace bench
