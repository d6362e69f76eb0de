#!/usr/bin/env python3
"""Draws Perchkin's pictures, hand pointers and icon into the .art files
beside this script. The .art files are the sources the build reads; run this
again after changing the drawing here and commit both.

The six pictures share every line outside the face: each is built from the
same body, with one of two arm poses, and then a face stamped inside the
face rectangle. That keeps the outline identical and the pairs equal outside
the face by construction; the build's tests check it on the result.
"""
import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))

# One character per colour. '.' is the background: the key colour in a
# picture, transparent in a pointer.
PALETTE = [
    ('o', (40, 30, 50), 'outline'),
    ('s', (255, 220, 190), 'skin'),
    ('S', (236, 178, 146), 'skin shadow'),
    ('z', (255, 241, 226), 'skin highlight'),
    ('h', (140, 90, 200), 'hair'),
    ('H', (98, 58, 150), 'hair shadow'),
    ('y', (190, 150, 240), 'hair highlight'),
    ('i', (56, 92, 176), 'iris'),
    ('j', (110, 170, 236), 'iris light'),
    ('w', (255, 255, 255), 'white'),
    ('b', (255, 150, 164), 'blush'),
    ('m', (190, 60, 80), 'mouth'),
    ('t', (255, 128, 140), 'tongue'),
    ('c', (252, 196, 64), 'hoodie'),
    ('C', (214, 144, 36), 'hoodie shadow'),
    ('k', (255, 232, 150), 'hoodie highlight'),
    ('r', (222, 76, 70), 'shoe'),
    ('R', (160, 44, 52), 'shoe shadow'),
    ('g', (196, 204, 222), 'sock and glove shadow'),
    ('e', (232, 96, 120), 'heart'),
]
COLOURS = {ch: rgb for ch, rgb, _ in PALETTE}

W, H = 64, 120
FACE = (12, 65, 52, 96)  # left, bottom inclusive; right, top exclusive


class Canvas:
    """Pixels addressed (x, y) from the lower-left corner."""

    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = {}

    def get(self, x, y):
        return self.px.get((x, y), '.')

    def set(self, x, y, ch):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[(x, y)] = ch

    def copy(self):
        c = Canvas(self.w, self.h)
        c.px = dict(self.px)
        return c

    def stamp(self, x0, ytop, rows):
        """Draws text rows (top row first) with their top-left at (x0, ytop);
        ' ' leaves the pixel as it is."""
        for dy, row in enumerate(rows):
            for dx, ch in enumerate(row):
                if ch != ' ':
                    self.set(x0 + dx, ytop - dy, ch)


# --- shapes: sets of pixels -------------------------------------------------

def blob(cx, cy, rx, ry, n=2.0, w=W, h=H):
    """A superellipse: n = 2 is an ellipse, larger n a rounder box."""
    out = set()
    for y in range(h):
        for x in range(w):
            if abs(x - cx) ** n / rx ** n + abs(y - cy) ** n / ry ** n <= 1.0:
                out.add((x, y))
    return out


def capsule(x0, y0, x1, y1, r, w=W, h=H):
    out = set()
    dx, dy = x1 - x0, y1 - y0
    ll = dx * dx + dy * dy
    for y in range(h):
        for x in range(w):
            t = 0.0 if ll == 0 else max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / ll))
            px, py = x0 + t * dx, y0 + t * dy
            if (x - px) ** 2 + (y - py) ** 2 <= r * r:
                out.add((x, y))
    return out


def mirror(mask, w=W):
    return {(w - 1 - x, y) for x, y in mask}


def paint(cv, mask, base, light=None, dark=None, outline='o', rim=1, shadow=2, joined=frozenset()):
    """Fills a shape with a 1-pixel outline, a highlight along its upper-left
    edge and a shadow along its lower-right edge (light from the upper left).
    No outline is drawn where the shape meets the pixels in joined."""
    for (x, y) in mask:
        if any(n not in mask and n not in joined for n in ((x + 1, y), (x - 1, y), (x, y + 1), (x, y - 1))):
            ch = outline
        elif dark and any((x + k, y - k) not in mask for k in range(1, shadow + 1)):
            ch = dark
        elif light and any((x - k, y + k) not in mask for k in range(1, rim + 1)):
            ch = light
        else:
            ch = base
        cv.set(x, y, ch)


def outline_only(cv, mask, outline='o'):
    for (x, y) in mask:
        if any(n not in mask for n in ((x + 1, y), (x - 1, y), (x, y + 1), (x, y - 1))):
            cv.set(x, y, outline)


# --- the character ----------------------------------------------------------

def legs(cv):
    for leg, shoe in ((capsule(24, 30, 23.5, 11, 3.6), blob(22.5, 6, 5.6, 4.2)),
                      (capsule(39, 30, 40.5, 13, 3.6), blob(41.5, 8, 5.6, 4.2))):
        paint(cv, leg, 's', 'z', 'S')
        (lx, ly) = min(shoe, key=lambda p: (-p[1], p[0]))
        sock = {(x, y) for (x, y) in leg if ly - 2 <= y <= ly + 2}
        paint(cv, sock, 'w', None, 'g', shadow=1)
        paint(cv, shoe, 'r', 'w', 'R')


def torso():
    return blob(31.5, 44.5, 16.5, 16.5, n=3.2)


def body(cv, fill):
    t = torso() | fill
    paint(cv, t, 'c', 'k', 'C')
    # the heart on the chest, where a poke lands
    cv.stamp(28, 55, [' ee ee ',
                      'eeeeeee',
                      'eeeeeee',
                      ' eeeee ',
                      '  eee  ',
                      '   e   '])
    # a pocket seam low on the front
    for x in range(24, 40):
        cv.set(x, 37, 'C')


def hand(cv, cx, cy, r=3.8, thumb_left=True, fingers_up=True):
    m = blob(cx, cy, r, r)
    tx = cx + (r - 0.5 if thumb_left else -r + 0.5)
    m |= blob(tx, cy - 0.5, 1.8, 1.8)
    paint(cv, m, 's', 'z', 'S')
    # two short seams between the fingers, from the fingertips inwards
    edge = max(y for (_, y) in m) if fingers_up else min(y for (_, y) in m)
    step = -1 if fingers_up else 1
    for sx in (round(cx - 1.5), round(cx + 1.5)):
        for k, ch in ((1, 'o'), (2, 'S')):
            if (sx, edge + step * k) in m:
                cv.set(sx, edge + step * k, ch)


def arms_idle(cv):
    for side in (0, 1):
        sleeve = capsule(20.5, 55, 18.5, 38, 3.4)
        if side:
            sleeve = mirror(sleeve)
        paint(cv, sleeve, 'c', 'k', 'C')
    hand(cv, 21.5, 34.5, thumb_left=True, fingers_up=False)
    hand(cv, 41.5, 34.5, thumb_left=False, fingers_up=False)


def arms_raised(cv, hands_at):
    """Upper arms down the sides; the forearms come up the front to the
    hands, over the chin when the hands are at the cheeks."""
    for side in (0, 1):
        upper = capsule(20.5, 55, 18, 45, 3.4)
        if side:
            upper = mirror(upper)
        paint(cv, upper, 'c', 'k', 'C')
    return [forearm(side, hands_at) for side in (0, 1)]


def forearm(side, hands_at):
    fore = capsule(18, 45, hands_at[0] - 0.5, hands_at[1] - 4, 3.1)
    return mirror(fore) if side else fore


def head(cv):
    face = blob(31.5, 83, 24.5, 25.5, n=2.3)
    paint(cv, face, 's', None, 'S', shadow=1)
    # hair: a cap over the top with a scalloped fringe, and locks at the sides
    cap = blob(31.5, 87, 26.4, 29.5, n=2.05)
    hair = set()
    for (x, y) in cap:
        d = abs(x - 31.5)
        fringe = 98 - 4.5 * abs(math.sin((x - 31.5) * math.pi / 10.0))
        lock = 70 + 3.2 * (26 - d)
        if y >= fringe or (d > 20.5 and y >= lock):
            hair.add((x, y))
    # a curl on top
    hair |= capsule(31, 114, 33.5, 118, 1.6)
    hair |= capsule(33.5, 118, 37, 117.5, 1.6)
    paint(cv, hair, 'h', 'y', 'H', rim=2)
    # a shine across the hair
    for (x, y) in hair:
        if cv.get(x, y) == 'h' and 104 <= y - 0.45 * x <= 105 and 12 < x < 30:
            cv.set(x, y, 'y')


def body_with(pose, fill=frozenset()):
    """Draws a pose; fill adds pixels to the hoodie so that every pose covers
    the same silhouette."""
    cv = Canvas(W, H)
    legs(cv)
    body(cv, fill)
    if pose == 'idle':
        arms_idle(cv)
        head(cv)
    elif pose == 'funi':
        fore = arms_raised(cv, (20.5, 66))
        head(cv)
        for f in fore:
            paint(cv, f, 'c', 'k', 'C')
        hand(cv, 20.5, 66, r=3.8, thumb_left=False)
        hand(cv, 42.5, 66, r=3.8, thumb_left=True)
    else:  # nade: hands together under the chin
        for f in arms_raised(cv, (27.5, 60)):
            paint(cv, f, 'c', 'k', 'C')
        head(cv)
        hand(cv, 27.5, 60, r=3.8, thumb_left=False)
        hand(cv, 35.5, 60, r=3.8, thumb_left=True)
    return cv


# --- faces ------------------------------------------------------------------
# Each eye is 9 x 12, left eye at columns 16-24, right eye at 39-47, top row 86.

EYE_OPEN = ['  ooooo  ',
            ' ooooooo ',
            'ooiiiiioo',
            'owwiiiiio',
            'owwoooiio',
            'oiioooiio',
            'oiioooiio',
            'oiiiiiiwo',
            'ojjjjjjjo',
            'ojjjjjjjo',
            ' ojjjjjo ',
            '  ooooo  ']

EYE_CLOSED = ['', '', '', '', '', '', '',
              'o       o',
              'oo     oo',
              ' ooooooo ']

EYE_SHUT_LEFT = ['', '', '',
                 'oo       ',
                 ' ooo     ',
                 '   ooo   ',
                 '     ooo ',
                 '   ooo   ',
                 ' ooo     ',
                 'oo       ']

EYE_HAPPY = ['', '', '', '',
             '  ooooo  ',
             ' ooooooo ',
             'oo     oo',
             'o       o']


def eyes(cv, left, right=None, lashes=False):
    right = right if right is not None else left
    cv.stamp(16, 86, left)
    cv.stamp(39, 86, right)
    if lashes:  # a flick at the outer corners
        cv.set(15, 85, 'o')
        cv.set(48, 85, 'o')


def blush(cv, strong=False):
    for x0 in (14, 44):
        for dx in range(6):
            for dy in range(2):
                if strong or not (dy == 0 and dx in (0, 5)):
                    cv.set(x0 + dx, 73 + dy, 'b')
        if strong:
            for dx in (1, 3, 5):
                cv.set(x0 + dx - 1, 74, 'e')


def surprise(cv):
    """Raised brows and a drop of sweat at the temple."""
    cv.stamp(17, 91, [' ooooo ', 'o     o'])
    cv.stamp(40, 91, [' ooooo ', 'o     o'])
    cv.stamp(48, 93, [' o  ', ' oo ', 'ojjo', 'owjo', ' oo '])


def face(cv, kind):
    if kind == 'idle':
        eyes(cv, EYE_OPEN, lashes=True)
        blush(cv)
        cv.stamp(29, 70, ['o    o', ' oooo '])
    elif kind == 'blink':
        eyes(cv, EYE_CLOSED)
        blush(cv)
        cv.stamp(29, 70, ['o    o', ' oooo '])
    elif kind == 'funi':
        eyes(cv, EYE_OPEN, lashes=True)
        surprise(cv)
        blush(cv)
        cv.stamp(30, 71, [' oo ', 'ommo', 'ommo', ' oo '])
    elif kind == 'funi-blink':
        eyes(cv, EYE_SHUT_LEFT, [row[::-1] for row in EYE_SHUT_LEFT])
        surprise(cv)
        blush(cv)
        cv.stamp(30, 71, [' oo ', 'ommo', 'ommo', ' oo '])
    elif kind == 'nade-a':
        eyes(cv, EYE_HAPPY)
        blush(cv)
        cv.stamp(28, 71, ['oooooooo', 'ommmmmmo', ' omttmo ', '  oooo  '])
    elif kind == 'nade-b':
        eyes(cv, EYE_HAPPY)
        blush(cv, strong=True)
        cv.stamp(28, 71, ['o  oo  o', ' oo  oo '])


def faces_only(base, kind):
    """Redraws only the face rectangle: skin and hair there come from the pose."""
    cv = base.copy()
    face(cv, kind)
    return cv


PICTURES = [  # resource order 20..25
    ('idle', 'idle', 'idle'),
    ('funi', 'funi', 'funi'),
    ('funi-blink', 'funi', 'funi-blink'),
    ('nade-a', 'nade', 'nade-a'),
    ('nade-b', 'nade', 'nade-b'),
    ('blink', 'idle', 'blink'),
]


# --- pointers and icon --------------------------------------------------------

def hand_stroke():
    """An open flat hand seen from above, fingers to the left."""
    cv = Canvas(32, 32)
    # four fingers, bottom to top, each outlined so that they read apart;
    # the longest fingertip is at x = 6
    fingers = set()
    for (y, tip) in ((11.5, 9), (14.5, 6.6), (17.5, 7.0), (20.5, 9.5)):
        f = capsule(tip, y, 17, y, 2.0, 32, 32)
        paint(cv, f, 'w', None, 'g', shadow=1)
        fingers |= f
    palm = blob(21, 16.5, 7.0, 7.8, 2.4, 32, 32) | capsule(19, 23.5, 12.5, 25.5, 1.9, 32, 32)
    paint(cv, palm - fingers, 'w', None, 'g', shadow=1, joined=fingers)
    paint(cv, blob(29.5, 16.5, 3.5, 8.0, 4, 32, 32), 'c', 'k', 'C')
    return cv


def hand_poke():
    """A fist with the index finger pointing left, tip at (6, 17)."""
    cv = Canvas(32, 32)
    finger = capsule(7.5, 17, 17, 17, 2.0, 32, 32)
    fist = blob(20.5, 14.5, 6.5, 7.0, 2.6, 32, 32)
    thumb = capsule(15, 12.5, 21, 12.5, 2.0, 32, 32)
    paint(cv, finger | fist, 'w', None, 'g', shadow=1)
    paint(cv, thumb, 'w', None, 'g', shadow=1)
    for x in range(17, 24):
        cv.set(x, 15, 'g')
    cuff = blob(28.5, 14.5, 3.5, 7.5, 4, 32, 32)
    paint(cv, cuff, 'c', 'k', 'C')
    return cv


def icon():
    """The head, simplified to read at 32 and at 16 pixels."""
    cv = Canvas(32, 32)
    face = blob(15.5, 13.5, 13.5, 12.5, 2.6, 32, 32)
    paint(cv, face, 's', None, 'S', shadow=1)
    cap = blob(15.5, 16, 15, 15, 2.4, 32, 32)
    hair = set()
    for (x, y) in cap:
        fringe = 20 + 1.5 * abs(math.sin((x - 1) * math.pi / 6.0))
        if y >= fringe or (abs(x - 15.5) > 11 and y >= 6 + 1.5 * (15 - abs(x - 15.5))):
            hair.add((x, y))
    paint(cv, hair, 'h', 'y', 'H')
    for x0 in (8, 19):
        cv.stamp(x0, 17, [' oo ', 'owio', 'oiio', 'ojjo', ' oo '])
        cv.set(x0 - 1 if x0 == 8 else x0 + 4, 11, 'b')
    cv.stamp(14, 9, ['o  o', ' oo '])
    return cv


# --- writing ------------------------------------------------------------------

def write_art(name, cv, title, hotspot=None):
    used = sorted({ch for ch in cv.px.values()}, key=lambda c: [p[0] for p in PALETTE].index(c))
    lines = ['# ' + title, 'size %d %d' % (cv.w, cv.h)]
    if hotspot:
        lines.append('hotspot %d %d' % hotspot)
    for ch in used:
        r, g, b = COLOURS[ch]
        lines.append('%s = #%02x%02x%02x' % (ch, r, g, b))
    lines.append('pixels')
    for y in range(cv.h - 1, -1, -1):
        lines.append(''.join(cv.get(x, y) for x in range(cv.w)))
    with open(os.path.join(HERE, name), 'w') as f:
        f.write('\n'.join(lines) + '\n')


def main():
    names = ('idle', 'funi', 'nade')
    shapes = {p: set(body_with(p).px) for p in names}
    everything = set().union(*shapes.values())
    poses = {p: body_with(p, frozenset(everything - shapes[p])) for p in names}
    for n, (name, pose, kind) in enumerate(PICTURES):
        write_art('%s.art' % name, faces_only(poses[pose], kind),
                  'Perchkin, picture %d: %s' % (20 + n, name))
    write_art('poke.art', hand_poke(), 'Pointer 10: poking hand', (6, 17))
    write_art('stroke.art', hand_stroke(), 'Pointer 11: open hand', (6, 16))
    write_art('icon.art', icon(), 'Pointer 1: program icon', (16, 16))


if __name__ == '__main__':
    main()
