// The six character pictures and the frame buffer that the character window
// shows. The animation changes what is shown by copying a picture, or only
// its face, into the frame buffer.
#pragma once

#include <pm/gpi.h>
#include <pm/win.h>

#include "resources/ids.h" // BMP_IDLE to BMP_BLINK

// pictures[id - BMP_IDLE] holds the picture of resource id.
#define PICTURE_COUNT 6

#define PICTURE(id) (pictures[(id)-BMP_IDLE])

// The face in every picture: columns 12 to 51, rows 65 to 95.
extern const RECTL FACE_RECT;

extern HBITMAP pictures[PICTURE_COUNT];
extern HDC frameDC;
extern HPS framePS;
extern HBITMAP frameBitmap;

HBITMAP loadPicture(HAB hab, ULONG id);
// All six or none.
BOOL loadPictures(HAB hab);
BOOL picturesComplete(void);
void freePictures(void);

// The frame buffer starts out holding BMP_IDLE.
BOOL createFrameBuffer(HAB hab);
void destroyFrameBuffer(void);

// Copy into the frame buffer and repaint the character window where it changed.
void showWhole(HBITMAP hbm);
void showFace(HBITMAP hbm);
