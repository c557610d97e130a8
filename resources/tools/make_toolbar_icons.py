# Draws the editor tool bar's 24 px icons (light line art for the dark style sheet, 4x4
# supersampled) into the given folder, each also at twice the size as "<name>@2x.png" for screens
# with two device pixels per pixel: python3 make_toolbar_icons.py resources/icons
import math, struct, sys, zlib
S = 4
def write_png(path, px, n):
    raw = b''.join(b'\0' + bytes(sum((px[y][x] for x in range(n)), ())) for y in range(n))
    c = lambda t, d: struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d) & 0xffffffff)
    open(path, 'wb').write(b'\x89PNG\r\n\x1a\n' + c(b'IHDR', struct.pack('>IIBBBBB', n, n, 8, 6, 0, 0, 0)) + c(b'IDAT', zlib.compress(raw)) + c(b'IEND', b''))
def raster(shape, rgb, z):
    # Shapes are drawn in the 24-unit square; z device pixels per unit.
    n = 24 * z
    out = []
    for y in range(n):
        row = []
        for x in range(n):
            k = sum(1 for j in range(S) for i in range(S) if shape((x + (i + .5) / S) / z, (y + (j + .5) / S) / z))
            row.append(rgb + (round(255 * k / (S * S)),))
        out.append(row)
    return out
def render(shape, rgb):
    return shape, rgb
def png(path, drawing):
    shape, rgb = drawing
    write_png(path, raster(shape, rgb, 1), 24)
    write_png(path[:-4] + '@2x.png', raster(shape, rgb, 2), 48)
def seg(px, py, ax, ay, bx, by, w):
    dx, dy = bx - ax, by - ay; t = max(0, min(1, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - ax - t * dx, py - ay - t * dy) <= w / 2
ring = lambda x, y, cx, cy, r, w: abs(math.hypot(x - cx, y - cy) - r) <= w / 2
disk = lambda x, y, cx, cy, r: math.hypot(x - cx, y - cy) <= r
box = lambda x, y, l, t, r, b: l <= x <= r and t <= y <= b
frame = lambda x, y, l, t, r, b, w: box(x, y, l, t, r, b) and not box(x, y, l + w, t + w, r - w, b - w)
def glass(x, y): return ring(x, y, 10, 10, 6, 2) or seg(x, y, 14.5, 14.5, 20, 20, 3)
def plus(x, y): return glass(x, y) or seg(x, y, 7, 10, 13, 10, 1.6) or seg(x, y, 10, 7, 10, 13, 1.6)
def minus(x, y): return glass(x, y) or seg(x, y, 7, 10, 13, 10, 1.6)
def hand(x, y):
    fingers = any(seg(x, y, fx, top, fx, 13, 2.6) for fx, top in ((7.5, 7), (10.5, 4.5), (13.5, 4.5), (16.5, 6.5)))
    palm = box(x, y, 6.2, 11, 17.8, 17) or disk(x, y, 12, 16.5, 5.8) and y < 21
    thumb = seg(x, y, 4.5, 11, 7.5, 15.5, 2.6)
    return fingers or palm or thumb
# The preview's split modes: 'h' divides it by a horizontal line (top and bottom halves), 'v' by a
# vertical line (left and right halves).
def split(kind):
    def f(x, y):
        if frame(x, y, 3, 5, 21, 19, 1.5): return True
        if kind == 'h': return box(x, y, 3, 11.3, 21, 12.7)
        if kind == 'v': return box(x, y, 11.3, 5, 12.7, 19)
        return False
    return f
def halves(kind, first):
    # The half where the preview shows the unprocessed photograph (first: top or left) is hatched
    # lightly so the two halves read apart.
    def f(x, y):
        if split(kind)(x, y): return True
        if kind == 'h': inside = box(x, y, 4.5, 6.5, 19.5, 11.3) if first else box(x, y, 4.5, 12.7, 19.5, 17.5)
        else: inside = box(x, y, 4.5, 6.5, 11.3, 17.5) if first else box(x, y, 12.7, 6.5, 19.5, 17.5)
        return inside and (int(x + y) % 3 == 0)
    return f
def rss(x, y):
    return disk(x, y, 6, 18, 2) or (ring(x, y, 5, 19, 7, 2.2) or ring(x, y, 5, 19, 12.5, 2.2)) and x > 5 and y < 19
def help_(x, y):
    q = ring(x, y, 12, 9, 4, 2.2) and not (x < 12 and y > 9) or seg(x, y, 12, 13, 12, 15, 2.2) or disk(x, y, 12, 19, 1.4)
    return ring(x, y, 12, 12, 10, 1.5) or q
def share(x, y):
    tray = seg(x, y, 4, 15, 4, 20, 2) or seg(x, y, 4, 20, 20, 20, 2) or seg(x, y, 20, 15, 20, 20, 2)
    return tray or seg(x, y, 12, 4, 12, 16, 2) or seg(x, y, 12, 4, 7.5, 8.5, 2) or seg(x, y, 12, 4, 16.5, 8.5, 2)
def target(x, y):
    return ring(x, y, 12, 12, 6.5, 1.8) or disk(x, y, 12, 12, 1.8) or any(
        seg(x, y, ax, ay, bx, by, 1.8) for ax, ay, bx, by in ((12, 2, 12, 6), (12, 18, 12, 22), (2, 12, 6, 12), (18, 12, 22, 12)))
NORMAL, ACTIVE, ON = (200, 200, 200), (255, 255, 255), (120, 180, 255)
out = sys.argv[1]
for name, shape in (('hand', hand), ('magnifying_glass', glass), ('inpreview', target)):
    for suffix, rgb in (('normal', NORMAL), ('active', ACTIVE), ('activated', ON)):
        png(f'{out}/{name}_24_{suffix}.png', render(shape, rgb))
for name, shape in (('zoom_in', plus), ('zoom_out', minus)):
    for suffix, rgb in (('normal', NORMAL), ('active', ACTIVE)):
        png(f'{out}/magnifying_glass_{name}_24_{suffix}.png', render(shape, rgb))
# In the order of the tool bar's split list, whose entries 0 to 4 choose no split, the horizontal
# divider with the original on top, the vertical one with the original on the left, and the same
# two with the original at the bottom and on the right.
for name, shape in (('none', split('n')), ('horizontal_AB', halves('h', True)), ('vertical_BA', halves('v', True)),
                    ('horizontal_BA', halves('h', False)), ('vertical_AB', halves('v', False))):
    png(f'{out}/split_{name}_24_normal.png', render(shape, NORMAL))
for name, shape in (('rss', rss), ('help', help_)):
    for suffix, rgb in (('normal', NORMAL), ('active', ACTIVE)):
        png(f'{out}/{name}_24_{suffix}.png', render(shape, rgb))
for suffix, rgb in (('inactive', NORMAL), ('active', ACTIVE)):
    png(f'{out}/flickr_24_{suffix}.png', render(share, rgb))
# The batch row's buttons beside OK: next and previous image (disabled dimmed) and select all/none.
DISABLED = (95, 95, 95)
def tri(x, y, ax, ay, bx, by, cx, cy):
    s = lambda px, py, qx, qy: (x - qx) * (py - qy) - (px - qx) * (y - qy)
    d1, d2, d3 = s(ax, ay, bx, by), s(bx, by, cx, cy), s(cx, cy, ax, ay)
    return not ((d1 < 0 or d2 < 0 or d3 < 0) and (d1 > 0 or d2 > 0 or d3 > 0))
def right(x, y): return tri(x, y, 8, 5, 8, 19, 18, 12)
def left(x, y): return tri(x, y, 16, 5, 16, 19, 6, 12)
def select_all(x, y):
    back = frame(x, y, 8, 3, 21, 16, 1.5)
    front = frame(x, y, 3, 8, 16, 21, 1.5)
    tick = seg(x, y, 6, 14.5, 8.7, 17.5, 1.8) or seg(x, y, 8.7, 17.5, 13.2, 11, 1.8)
    return front or tick or back and not box(x, y, 3, 8, 16, 21)
for name, shape in (('RightArrow', right), ('LeftArrow', left)):
    for suffix, rgb in (('Normal', NORMAL), ('Hover', ACTIVE), ('Disabled', DISABLED)):
        png(f'{out}/{name}_{suffix}.png', render(shape, rgb))
for suffix, rgb in (('Normal', NORMAL), ('Hover', ACTIVE)):
    png(f'{out}/SelectAllNone_{suffix}.png', render(select_all, rgb))
