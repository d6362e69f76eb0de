// Printing a localised string into the balloon: lines wrapped at spaces to
// the message area's width, scrolling when the area is full.
#include "balloon/balloon.h"

#include "shared/windows.h"
#include "shapewin/shapewin.h"
#include "text/unifont.h"
#include "text/unitext.h"
#include "text/utf8.h"

#include <cstring>

LONG balloonTextWidth(const char* text, LONG len) {
    if (fBalloonUni) return uniTextWidth(hpsBalloon, text, len);
    POINTL box[TXTBOX_COUNT];
    if (!GpiQueryTextBox(hpsBalloon, len, text, TXTBOX_COUNT, box)) return 0;
    return box[TXTBOX_TOPRIGHT].x - box[TXTBOX_TOPLEFT].x;
}

void balloonPutLine(const char* text, LONG len) {
    ptlBalloonPen.x = rclMsgArea.xLeft;
    if (ptlBalloonPen.y - cyBalloonLine < rclMsgArea.yBottom)
        balloonScroll(); // the line takes the place of the one that moved up
    else
        ptlBalloonPen.y -= cyBalloonLine;
    GpiSetColor(hpsBalloon, CLR_BLACK);
    if (fBalloonUni)
        uniDrawText(hpsBalloon, ptlBalloonPen.x, ptlBalloonPen.y, text, len);
    else
        GpiCharStringAt(hpsBalloon, &ptlBalloonPen, len, text);
}

// The first character of a line goes in unmeasured, so every line holds at
// least one; a space is a break point only after it, and only if it fits.
void balloonWrite(const char* text, LONG len) {
    if (!text || len <= 0) return;
    LONG start = 0;
    for (;;) {
        LONG lastSpace = -1;
        LONG pos = start;
        while (pos < len) {
            LONG step = fBalloonUni ? utf8CharLen((UCHAR)text[pos]) : 1;
            if (pos + step > len) step = len - pos;
            if (pos > start && balloonTextWidth(text + start, pos + step - start) > cxBalloonWrap)
                break;
            if (text[pos] == ' ') lastSpace = pos;
            pos += step;
        }
        if (pos >= len) {
            balloonPutLine(text + start, len - start);
            return;
        }
        if (lastSpace > start) {
            balloonPutLine(text + start, lastSpace - start);
            start = lastSpace + 1;
        } else {
            balloonPutLine(text + start, pos - start);
            start = pos;
        }
    }
}

void balloonPrint(StringId id) {
    ULONG savedCp = 0;
    fBalloonUni = uniSelectFont(hpsBalloon, uniFace(), BALLOON_FONT_SIZE, &savedCp);
    const char* text;
    LONG len = 0;
    if (fBalloonUni) {
        text = langText(id, &len);
        cyBalloonLine = uniLineHeight(hpsBalloon);
    } else {
        text = langTextCp(id);
        len = (LONG)std::strlen(text);
        cyBalloonLine = BALLOON_LINE;
    }
    balloonWrite(text, len);
    uniReleaseFont(hpsBalloon, savedCp);
    fBalloonUni = FALSE;
    WinSendMsg(hwndBalloon, SHPM_UPDATE, MPFROMP(&rclMsgArea), 0);
}
