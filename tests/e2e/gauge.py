#!/usr/bin/env python3
"""Names the tray gauge shown in a picture, from the gauge's own description.

  gauge.py png FILE    a screenshot (e.g. of the XEmbed icon window): finds the 16 x 16
                       gauge anywhere in it and prints its name, e.g. LEVEL070
  gauge.py sni FILE    busctl --json=short output of a StatusNotifierItem's IconPixmap:
                       prints the name of the 16 x 16 image and "sharp" when every other
                       size is that image copied at the largest whole multiple, centred
                       ("blurred" otherwise)
  gauge.py theme DIR NAME FILE
                       DIR/hicolor/NxN/gauge/NAME.png for each N x N image in FILE (as for
                       sni): prints the name of the 16 x 16 one when every file is exactly
                       that image, pixel for pixel
  gauge.py panel FILE SIZE [SCALE [TOLERANCE]]
                       a screenshot of a panel that draws the icon at SIZE x SIZE: finds
                       the gauge, checks that the rest of the SIZE x SIZE box centred on
                       it is one colour, the panel's background next to the box (nothing
                       smeared or resampled), and prints the name and the box's centre,
                       e.g. "LEVEL070 412 14". With SCALE k, the gauge is looked for at
                       16k x 16k, each of its pixels a k x k block (a host drawing at
                       scale k). With TOLERANCE t, the rest of the box may differ from
                       the background by up to t per channel (a dithered panel); the
                       gauge itself never.
Prints "none" and exits 1 when no gauge matches (or, for panel, the box is not clean).
"""
import json
import subprocess
import sys

BLACK, WHITE = (0, 0, 0), (255, 255, 255)
DARK_GREEN, LIME, YELLOW, RED = (0, 128, 0), (0, 255, 0), (255, 255, 0), (255, 0, 0)
BLUE, CYAN = (0, 0, 255), (0, 255, 255)
LIT_ROWS = {0: 0, 10: 1, 20: 2, 30: 4, 40: 5, 50: 6, 60: 7, 70: 8, 80: 10, 90: 11, 100: 12}


def lit_colour(letter, y):
    if letter == "L":
        return LIME
    if letter == "R":
        return CYAN
    return LIME if y >= 10 else YELLOW if y >= 6 else RED


def expected(letter, level):
    """16 x 16 rows of (r, g, b) or None for transparent."""
    img = [[None] * 16 for _ in range(16)]
    for i in range(1, 14):
        img[1][i] = BLACK
        img[i][1] = BLACK
    for i in range(1, 15):
        img[14][i] = WHITE
        img[i][14] = WHITE
    unlit = BLUE if letter == "R" else DARK_GREEN
    for y in range(2, 14):
        colour = lit_colour(letter, y) if y >= 14 - LIT_ROWS[level] else unlit
        for x in range(2, 14):
            img[y][x] = colour
    return img


GAUGES = {f"{l}EVEL{lvl:03d}": expected(l, lvl) for l in "LRS" for lvl in LIT_ROWS}


def scaled(img, k):
    """The image with each pixel a k x k block."""
    return [[row[x // k] for x in range(len(row) * k)] for row in img for _ in range(k)]


def match_at(pixels, w, h, ox, oy, exact_border, gauges=GAUGES):
    """Name of the gauge at (ox, oy), or None. pixels[y][x] = (r, g, b, a)."""
    n = len(next(iter(gauges.values())))
    if ox + n > w or oy + n > h:
        return None
    for name, img in gauges.items():
        ok = True
        for y in range(n):
            for x in range(n):
                want = img[y][x]
                r, g, b, a = pixels[oy + y][ox + x]
                if want is None:
                    if exact_border and a != 0:
                        ok = False
                        break
                    continue
                if a != 255 or (r, g, b) != want:
                    ok = False
                    break
            if not ok:
                break
        if ok:
            return name
    return None


def read_png(path):
    w, h = map(int, subprocess.check_output(["identify", "-format", "%w %h", path]).split())
    raw = subprocess.check_output(["convert", path, "-depth", "8", "rgba:-"])
    pixels = [[tuple(raw[(y * w + x) * 4:(y * w + x) * 4 + 4]) for x in range(w)] for y in range(h)]
    return w, h, pixels


def find_gauge(w, h, pixels, gauges=GAUGES):
    """(name, x, y) of the first gauge found, or None."""
    n = len(next(iter(gauges.values())))
    k = n // 16
    for oy in range(h - n + 1):
        for ox in range(w - n + 1):
            # Corners of the black and white frames, a coloured inside: cheap to test, and
            # rare together on a panel (a black one would otherwise match everywhere).
            if (pixels[oy + k][ox + k][:3] == BLACK and pixels[oy + 14 * k][ox + 14 * k][:3] == WHITE
                    and pixels[oy + 2 * k][ox + 2 * k][:3] not in (BLACK, WHITE)):
                name = match_at(pixels, w, h, ox, oy, False, gauges)
                if name:
                    return name, ox, oy
    return None


def from_png(path):
    found = find_gauge(*read_png(path))
    return found[0] if found else None


def from_panel(path, size, scale=1, tolerance=0):
    w, h, pixels = read_png(path)
    gauges = {name: scaled(img, scale) for name, img in GAUGES.items()}
    n = 16 * scale
    found = find_gauge(w, h, pixels, gauges)
    if not found:
        return None
    name, ox, oy = found
    bx, by = ox - (size - n) // 2, oy - (size - n) // 2
    if bx < 1 or by < 0 or bx + size + 1 > w or by + size > h:
        return None
    img = gauges[name]
    others = set()
    for y in range(by, by + size):
        for x in range(bx, bx + size):
            gx, gy = x - ox, y - oy
            if 0 <= gx < n and 0 <= gy < n and img[gy][gx] is not None:
                continue
            others.add(pixels[y][x])
    beside = {pixels[by + size // 2][bx - 1], pixels[by + size // 2][bx + size]}

    def near(a, b):
        return a[3] == b[3] and all(abs(a[i] - b[i]) <= tolerance for i in range(3))

    if not any(all(near(o, b) for o in others) for b in beside):
        print("unclean box at %d,%d: %d other colours %s, beside %s"
              % (bx, by, len(others), sorted(others)[:4], sorted(beside)), file=sys.stderr)
        return None
    return "%s %d %d" % (name, bx + size // 2, by + size // 2)


def from_sni(path):
    data = json.load(open(path))["data"]
    images = {}
    for w, h, argb in data:
        pixels = [[(argb[i + 1], argb[i + 2], argb[i + 3], argb[i])
                   for i in range(y * w * 4, (y + 1) * w * 4, 4)] for y in range(h)]
        images[(w, h)] = pixels
    if (16, 16) not in images:
        return None
    base = images[(16, 16)]
    name = match_at(base, 16, 16, 0, 0, True)
    if not name:
        return None
    sharp = True
    for (w, h), pixels in images.items():
        k = min(w, h) // 16
        if k < 1:
            continue
        ox, oy = (w - 16 * k) // 2, (h - 16 * k) // 2
        for y in range(h):
            for x in range(w):
                sx, sy = x - ox, y - oy
                inside = 0 <= sx < 16 * k and 0 <= sy < 16 * k
                want = base[sy // k][sx // k] if inside else (0, 0, 0, 0)
                got = pixels[y][x]
                if got[3] == 0 and want[3] == 0:
                    continue
                if got != want:
                    sharp = False
    return name + (" sharp" if sharp else " blurred")


def from_theme(folder, name, path):
    data = json.load(open(path))["data"]
    found = None
    for w, h, argb in data:
        fw, fh, pixels = read_png("%s/hicolor/%dx%d/gauge/%s.png" % (folder, w, h, name))
        if (fw, fh) != (w, h):
            return None
        for y in range(h):
            for x in range(w):
                i = (y * w + x) * 4
                want = (argb[i + 1], argb[i + 2], argb[i + 3], argb[i])
                got = pixels[y][x]
                if got != want and not (got[3] == 0 and want[3] == 0):
                    return None
        if (w, h) == (16, 16):
            found = match_at(pixels, 16, 16, 0, 0, True)
    return found


def main():
    mode = sys.argv[1] if len(sys.argv) > 1 else ""
    if (mode, len(sys.argv)) not in (("png", 3), ("sni", 3), ("theme", 5), ("panel", 4),
                                      ("panel", 5), ("panel", 6)):
        print(__doc__, file=sys.stderr)
        return 2
    try:
        if mode == "png":
            result = from_png(sys.argv[2])
        elif mode == "sni":
            result = from_sni(sys.argv[2])
        elif mode == "theme":
            result = from_theme(sys.argv[2], sys.argv[3], sys.argv[4])
        else:
            result = from_panel(sys.argv[2], int(sys.argv[3]),
                                *(int(a) for a in sys.argv[4:]))
    except (OSError, ValueError, KeyError, subprocess.CalledProcessError):
        result = None
    print(result or "none")
    return 0 if result else 1


if __name__ == "__main__":
    sys.exit(main())
