#!/usr/bin/python3
"""Remakes the carried JPEG pictures in this folder.

Writes foto_buyuk.jpg and foto_kucuk.jpg (the panorama, 2048 and 1024 square),
foto_orta_mesaj.jpg and foto_dusuk_mesaj.jpg (the start notices, 610 x 80),
yardim.jpg (the key chart, 650 x 286) and icon.jpg (48 x 48).

Needs only Pillow (Debian: python3-pil) and fonts-liberation.
Run:  /usr/bin/python3 assets/make_pictures.py [--source PANORAMA.png]
"""

import argparse
import sys
from pathlib import Path

from PIL import Image, ImageChops, ImageDraw, ImageFilter, ImageFont, ImageMath, ImageStat

HERE = Path(__file__).resolve().parent
DEFAULT_SOURCE = Path("/work/shared/media/mars-panorama.png")
FONT_DIR = Path("/usr/share/fonts/truetype/liberation")


def font(size, bold=False):
    name = "LiberationSans-Bold.ttf" if bold else "LiberationSans-Regular.ttf"
    return ImageFont.truetype(str(FONT_DIR / name), size)


def save_jpeg(img, name, quality, subsampling="4:4:4"):
    """Baseline JPEG with optimised Huffman tables.

    Text and small drawings keep full colour resolution; the panorama passes
    4:2:0, which keeps it small.
    """
    path = HERE / name
    img.convert("RGB").save(path, "JPEG", quality=quality, subsampling=subsampling,
                            progressive=False, optimize=True)
    print(f"{name}: {img.size[0]} x {img.size[1]}, {path.stat().st_size} bytes")


# ---------------------------------------------------------------- panorama

# Sky colour by elevation (0 = horizon, 1 = zenith): pale butterscotch at the
# horizon, a deeper dusty tan-pink overhead, as the Martian daytime sky looks.
SKY_STOPS = [
    (0.00, (224, 188, 148)),
    (0.06, (216, 176, 136)),
    (0.25, (198, 152, 114)),
    (0.60, (168, 120, 92)),
    (1.00, (136, 94, 76)),
]
# Dusty dark soil that the unseen nadir fades into.
NADIR_TONE = (70, 54, 40)


def sky_colour(e):
    e = min(max(e, 0.0), 1.0)
    for (e0, c0), (e1, c1) in zip(SKY_STOPS, SKY_STOPS[1:]):
        if e <= e1:
            t = (e - e0) / (e1 - e0)
            t = t * t * (3 - 2 * t)  # smooth joins between the stops
            return tuple(round(a + (b - a) * t) for a, b in zip(c0, c1))
    return SKY_STOPS[-1][1]


def make_sky(w, h):
    # One colour per row: nothing varies around the horizon, so the wrap stays clean.
    column = Image.new("RGB", (1, h))
    px = column.load()
    half = h / 2
    for y in range(h):
        px[0, y] = sky_colour((half - (y + 0.5)) / half)
    return column.resize((w, h), Image.NEAREST)


def wrap_pad(img, pad):
    """The image with `pad` columns of the other edge added on each side."""
    w, h = img.size
    out = Image.new(img.mode, (w + 2 * pad, h))
    out.paste(img, (pad, 0))
    out.paste(img.crop((w - pad, 0, w, h)), (0, 0))
    out.paste(img.crop((0, 0, pad, h)), (w + pad, 0))
    return out


def missing_nadir(rgba, darkest=8):
    """Mask (255 = no data) of the black area that rises from the bottom row.

    The source leaves the ground under the camera black, speckled with a few
    almost-black pixels, so the flood takes everything this dark that joins
    the bottom row.
    """
    w, h = rgba.size
    px = rgba.load()
    mask = Image.new("L", (w, h), 0)
    mp = mask.load()
    stack = [(x, h - 1) for x in range(w)]
    while stack:
        x, y = stack.pop()
        x %= w  # the area runs on across the wrap
        if y < h // 2 or y >= h or mp[x, y] or max(px[x, y][:3]) > darkest:
            continue
        mp[x, y] = 255
        stack += [(x + 1, y), (x - 1, y), (x, y + 1), (x, y - 1)]
    # The cut edge carries a dark fringe; let the fill take it over too.
    return mask.filter(ImageFilter.MaxFilter(5))


def pull_push_fill(rgb, known):
    """Fills unknown pixels smoothly from the known ones around them.

    `known` is an L mask, 255 where rgb holds data. Known pixels come back
    unchanged. A two-way image pyramid: average down, then fill each level's
    holes from the level above it.
    """
    m = ImageMath.eval("float(k) / 255.0", k=known)
    bands = [ImageMath.eval("float(c) * m", c=b, m=m) for b in rgb.split()]
    levels = [(bands, m)]
    while max(m.size) > 1:
        size = (max(1, m.size[0] // 2), max(1, m.size[1] // 2))
        bands = [b.resize(size, Image.BOX) for b in bands]
        m = m.resize(size, Image.BOX)
        levels.append((bands, m))

    bands, m = levels[-1]
    colour = [ImageMath.eval("p / max(m, 0.000001)", p=b, m=m) for b in bands]
    for bands, m in reversed(levels[:-1]):
        up = [c.resize(m.size, Image.BILINEAR) for c in colour]
        colour = [ImageMath.eval("p + (1.0 - m) * u", p=b, m=m, u=u)
                  for b, u in zip(bands, up)]
    return Image.merge("RGB", [c.convert("L") for c in colour])


def fill_nadir(rgba):
    w, h = rgba.size
    rgb = rgba.convert("RGB")
    missing = missing_nadir(rgba)
    if missing.getbbox() is None:
        return rgb
    opaque = rgba.getchannel("A").point(lambda a: 255 if a == 255 else 0)
    known = ImageChops.multiply(ImageChops.invert(missing), opaque)

    pad = 256  # fill across the wrap as well
    filled = pull_push_fill(wrap_pad(rgb, pad), wrap_pad(known, pad))
    filled = filled.crop((pad, 0, pad + w, h))
    out = Image.composite(filled, rgb, missing)

    # Rows with no data at all fade to one soil tone, so the pole of the sphere
    # is a clean point and not a pinwheel.
    mp = missing.load()
    first_empty = next((y for y in range(h) if all(mp[x, y] for x in range(w))), h)
    last = out.crop((0, h - 1, w, h))
    mean = ImageStat.Stat(last).mean
    tone = tuple(round(0.5 * a + 0.5 * b) for a, b in zip(mean, NADIR_TONE))
    span = max(1, h - 1 - first_empty)
    for y in range(first_empty, h):
        t = (y - first_empty) / span
        t = t * t * (3 - 2 * t)
        row = out.crop((0, y, w, y + 1))
        out.paste(Image.blend(row, Image.new("RGB", (w, 1), tone), t), (0, y))
    return out


def neighbour_diffs(img):
    """Mean difference of each column from the next, the last from the first."""
    w, h = img.size
    diff = ImageChops.difference(img, ImageChops.offset(img, -1, 0))
    cols = diff.resize((w, 1), Image.BOX).load()
    return [sum(cols[x, 0]) / 3 for x in range(w)]


def close_seam(img, band=12):
    """Evens out the wrap in a narrow band if the edges differ more than usual.

    Measured on the ground only (the sky is the same on both sides). Adds a
    fading offset rather than a cross-fade, so nothing is seen twice.
    """
    w, h = img.size
    ground = (0, h // 2, w, h - h // 16)  # below the horizon, above the filled pole
    diffs = neighbour_diffs(img.crop(ground))
    wrap, usual = diffs[-1], sorted(diffs[:-1])
    p95 = usual[int(0.95 * len(usual))]
    print(f"panorama wrap: edge difference {wrap:.2f}, neighbouring columns "
          f"median {usual[len(usual) // 2]:.2f}, 95th percentile {p95:.2f}")
    if wrap <= p95:
        return img
    px = img.load()
    for y in range(h):
        left, right = px[0, y], px[w - 1, y]
        meet = tuple((a + b) / 2 for a, b in zip(left, right))
        for k in range(band):
            t = 1 - (k + 0.5) / band  # strongest at the edge
            for x, edge in ((k, left), (w - 1 - k, right)):
                c = px[x, y]
                px[x, y] = tuple(round(ci + (mi - ei) * t)
                                 for ci, mi, ei in zip(c, meet, edge))
    print(f"panorama wrap after blending: {neighbour_diffs(img.crop(ground))[-1]:.2f}")
    return img


def make_panorama(source):
    src = Image.open(source).convert("RGBA")
    w, h = src.size
    if (w, h) != (2 * h, h):
        sys.exit(f"{source}: expected a 2:1 equirectangular picture, got {w} x {h}")
    ground = fill_nadir(src)
    scene = Image.alpha_composite(make_sky(w, h).convert("RGBA"),
                                  Image.merge("RGBA", (*ground.split(), src.getchannel("A"))))
    scene = close_seam(scene.convert("RGB"))

    for name, side in (("foto_buyuk.jpg", 2048), ("foto_kucuk.jpg", 1024)):
        # Resample with the wrap at hand so the edge columns see their true neighbours.
        pad = 16
        scale = side / w
        padded = wrap_pad(scene, pad)
        resized = padded.resize((round(padded.size[0] * scale), side), Image.LANCZOS)
        p = round(pad * scale)
        save_jpeg(resized.crop((p, 0, p + side, side)), name, quality=89,
                  subsampling="4:2:0")


# ---------------------------------------------------------------- notices

def make_notice(name, title):
    w, h = 610, 80
    img = Image.new("RGB", (w, h), (14, 14, 18))
    d = ImageDraw.Draw(img)
    # Soft top-to-bottom shading keeps the panel from looking flat.
    for y in range(h):
        v = round(26 - 14 * y / (h - 1))
        d.line([(0, y), (w, y)], fill=(v, v, v + 4))
    d.rectangle([0, 0, w - 1, h - 1], outline=(70, 70, 78))
    d.rectangle([3, 3, w - 4, h - 4], outline=(196, 196, 204))
    f1, f2 = font(20, bold=True), font(16)
    d.text((w / 2, 30), title, font=f1, fill=(248, 248, 248), anchor="mm")
    d.text((w / 2, 56), "Yardım için F1 tuşuna basınız", font=f2,
           fill=(200, 200, 206), anchor="mm")
    save_jpeg(img, name, quality=92)


# ---------------------------------------------------------------- help chart

INK = (28, 30, 36)
SOFT_INK = (84, 88, 98)
CAP_FILL = (246, 246, 248)
CAP_EDGE = (120, 124, 134)
ACCENT = (150, 92, 52)


def key_cap(d, x, y, label, f, fill=CAP_FILL, text=INK, min_w=26, h=19):
    """Draws a key cap with its top-left at x, y; returns its right edge."""
    tw = d.textlength(label, font=f) if label else 0
    w = max(min_w, round(tw) + 12)
    d.rounded_rectangle([x, y + 1, x + w, y + h + 1], radius=4, fill=(196, 198, 204))
    d.rounded_rectangle([x, y, x + w, y + h], radius=4, fill=fill, outline=CAP_EDGE)
    if label:
        d.text((x + w / 2, y + h / 2), label, font=f, fill=text, anchor="mm")
    return x + w


def arrow_cap(d, x, y, direction, size=19):
    end = key_cap(d, x, y, "", None, min_w=size, h=size)
    cx, cy, r = x + size / 2, y + size / 2, 4.5
    tri = {
        "up": [(cx, cy - r), (cx - r, cy + r - 1), (cx + r, cy + r - 1)],
        "down": [(cx, cy + r), (cx - r, cy - r + 1), (cx + r, cy - r + 1)],
        "left": [(cx - r, cy), (cx + r - 1, cy - r), (cx + r - 1, cy + r)],
        "right": [(cx + r, cy), (cx - r + 1, cy - r), (cx - r + 1, cy + r)],
    }[direction]
    d.polygon(tri, fill=INK)
    return end


def group_title(d, x, y, w, text, f):
    d.text((x, y), text, font=f, fill=ACCENT)
    d.line([(x, y + 17), (x + w, y + 17)], fill=(214, 200, 186))


def make_help():
    w, h = 650, 286
    img = Image.new("RGB", (w, h), (252, 251, 248))
    d = ImageDraw.Draw(img)
    d.rectangle([0, 0, w - 1, h - 1], outline=(150, 140, 130))

    ft = font(13, bold=True)   # group titles
    fk = font(11, bold=True)   # key caps
    fl = font(12)              # labels
    flb = font(12, bold=True)
    fs = font(11)
    row, gap = 22, 6
    label_dx = 84  # labels line up at this distance from the column's left edge

    def label(x, y, text):
        d.text((x, y + 10), text, font=fl, fill=INK, anchor="lm")

    # Left column: other keys, direction keys, mouse and wheel.
    x0, cw = 16, 296
    y = 10
    group_title(d, x0, y, cw, "Diğer tuşlar", ft)
    y += row
    entries = [
        (["F1"], "Yardım"),
        (["F9"], "Yardımı gizle"),
        (["F10", "Esc"], "Çıkış (Esc: yardım açıkken)"),
        (["F2"], "En geniş görüş (en küçük ölçek)"),
    ]
    for keys, text in entries:
        x = x0
        for i, k in enumerate(keys):
            if i:
                d.text((x + 4, y + 9), "/", font=fl, fill=SOFT_INK, anchor="lm")
                x += 12
            x = key_cap(d, x, y, k, fk) + 2
        label(x0 + label_dx, y, text)
        y += row

    y += gap
    group_title(d, x0, y, cw, "Yön tuşları", ft)
    y += row
    x = x0
    for direction in ("left", "up", "down", "right"):
        x = arrow_cap(d, x, y, direction) + 2
    label(x + 8, y, "Görüşü çevirir")
    y += row

    y += gap
    group_title(d, x0, y, cw, "Fare ve tekerlek", ft)
    y += row
    for head, text in (("Fare:", "bakış yönünü çevirir"),
                       ("Tekerlek:", "yakınlaştırır / uzaklaştırır")):
        d.text((x0, y + 10), head, font=flb, fill=INK, anchor="lm")
        label(x0 + 4 + round(d.textlength(head, font=flb)), y, text)
        y += row

    # Right column: colour keys, zoom keys.
    x0, cw = 340, 294
    y = 10
    group_title(d, x0, y, cw, "Renk tuşları", ft)
    y += row
    key_cap(d, x0, y, "F3", fk)
    label(x0 + label_dx, y, "Fotoğrafın kendi renkleri (ışık kapalı)")
    y += row
    x = x0
    colours = [
        ("F4", (64, 168, 76), (255, 255, 255), "yeşil"),
        ("F5", (206, 56, 48), (255, 255, 255), "kırmızı"),
        ("F6", (52, 96, 206), (255, 255, 255), "mavi"),
        ("F7", (242, 204, 48), INK, "sarı"),
    ]
    for key, fill, text, word in colours:
        end = key_cap(d, x, y, key, fk, fill=fill, text=text)
        d.text((end + 4, y + 10), word, font=fl, fill=INK, anchor="lm")
        x = end + 4 + round(d.textlength(word, font=fl)) + 12
    y += row
    key_cap(d, x0, y, "F8", fk)
    label(x0 + label_dx, y, "Loş ışık")
    y += row

    y += gap
    group_title(d, x0, y, cw, "Yakınlaştırma tuşları", ft)
    y += row
    zoom = [
        ("Page Up", "Yakınlaştırır (görüşü daraltır)"),
        ("Page Down", "Uzaklaştırır (görüşü genişletir)"),
        ("Home", "Küreyi büyütür"),
        ("End", "Küreyi küçültür"),
    ]
    for key, text in zoom:
        key_cap(d, x0, y, key, fk)
        label(x0 + label_dx, y, text)
        y += row

    # Caption band at the foot; the chart itself stays in the upper rows.
    d.rectangle([1, h - 30, w - 2, h - 2], fill=(58, 44, 36))
    d.text((16, h - 16), "Yardım", font=font(13, bold=True), fill=(250, 240, 226), anchor="lm")
    d.text((w - 16, h - 16), "Mars panoraması — tuşlar ve fare", font=fs,
           fill=(226, 206, 184), anchor="rm")
    save_jpeg(img, "yardim.jpg", quality=92)


# ---------------------------------------------------------------- icon

def make_icon():
    n, s = 48, 8  # drawn large, then scaled down for clean edges
    big = n * s
    img = Image.new("RGB", (big, big), (24, 22, 30))
    d = ImageDraw.Draw(img)
    # Faint backdrop glow.
    for r in range(big // 2, 0, -s):
        v = round(24 + 22 * (1 - r / (big / 2)))
        d.ellipse([big / 2 - r, big / 2 - r, big / 2 + r, big / 2 + r], fill=(v, v - 2, v + 6))

    m = 4 * s
    box = [m, m, big - m, big - m]
    sphere = Image.new("RGB", (big, big))
    sd = ImageDraw.Draw(sphere)
    horizon = big * 0.55
    for y in range(big):
        if y < horizon:
            sd.line([(0, y), (big, y)], fill=sky_colour((horizon - y) / (horizon - m)))
        else:
            t = (y - horizon) / (big - m - horizon)
            c0, c1 = (198, 112, 60), (120, 60, 32)
            sd.line([(0, y), (big, y)],
                    fill=tuple(round(a + (b - a) * t) for a, b in zip(c0, c1)))
    # A line of hills on the horizon.
    hills = [(0, horizon)]
    for i in range(0, big + 1, s * 2):
        bump = 5 * s * max(0.0, 1 - abs(i - big * 0.36) / (big * 0.20))
        bump += 3 * s * max(0.0, 1 - abs(i - big * 0.72) / (big * 0.14))
        hills.append((i, horizon - bump))
    hills.append((big, horizon))
    sd.polygon(hills, fill=(112, 58, 34))
    sd.line([(0, horizon), (big, horizon)], fill=(250, 226, 190), width=s)

    # Shading towards the lower right gives the ball its roundness.
    shade = Image.new("L", (big, big), 0)
    hd = ImageDraw.Draw(shade)
    for r in range(big // 2, 0, -s // 2):
        v = round(110 * (r / (big / 2)) ** 2)
        cx, cy = big * 0.40, big * 0.36
        hd.ellipse([cx - r * 1.5, cy - r * 1.5, cx + r * 1.5, cy + r * 1.5], fill=v)
    sphere = Image.composite(Image.new("RGB", (big, big), (20, 12, 10)), sphere, shade)

    disc = Image.new("L", (big, big), 0)
    ImageDraw.Draw(disc).ellipse(box, fill=255)
    img = Image.composite(sphere, img, disc)
    d = ImageDraw.Draw(img)
    d.ellipse(box, outline=(236, 214, 186), width=round(1.6 * s))
    save_jpeg(img.resize((n, n), Image.LANCZOS), "icon.jpg", quality=95)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--source", type=Path, default=DEFAULT_SOURCE,
                    help="equirectangular 2:1 RGBA panorama, sky transparent")
    args = ap.parse_args()
    make_panorama(args.source)
    make_notice("foto_orta_mesaj.jpg", "Yüksek çözünürlüklü fotoğraf (2048 x 2048) gösteriliyor")
    make_notice("foto_dusuk_mesaj.jpg", "Düşük çözünürlüklü fotoğraf (1024 x 1024) gösteriliyor")
    make_help()
    make_icon()


if __name__ == "__main__":
    main()
