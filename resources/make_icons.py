#!/usr/bin/env python3
"""Draws every icon of the program.

Each icon is written as a small SVG and rasterised with rsvg-convert
(Debian package librsvg2-bin); the divider dot is assembled into a GIF with
ImageMagick's convert.  The generated files are committed, so this only has
to run when an icon changes:

    python3 resources/make_icons.py            # writes into resources/
    python3 resources/make_icons.py --keep-svg # also leaves the SVGs in svg/

Only the standard library is used.
"""

import math
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


class Icon:
    """One SVG document: a view box, gradients and shapes."""

    def __init__(self, box):
        self.box = box
        self.defs = []
        self.body = []

    def linear(self, gid, top, bottom, x2=0, y2=1):
        self.defs.append(
            f'<linearGradient id="{gid}" x1="0" y1="0" x2="{x2}" y2="{y2}">'
            f'<stop offset="0" stop-color="{top}"/><stop offset="1" stop-color="{bottom}"/>'
            '</linearGradient>')
        return f"url(#{gid})"

    def radial(self, gid, inner, outer, cx=0.5, cy=0.5, r=0.5, fx=None, fy=None):
        fx = cx if fx is None else fx
        fy = cy if fy is None else fy
        self.defs.append(
            f'<radialGradient id="{gid}" cx="{cx}" cy="{cy}" r="{r}" fx="{fx}" fy="{fy}">'
            f'<stop offset="0" stop-color="{inner}"/><stop offset="1" stop-color="{outer}"/>'
            '</radialGradient>')
        return f"url(#{gid})"

    def add(self, svg):
        self.body.append(svg)

    def svg(self):
        return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{self.box}" height="{self.box}" '
                f'viewBox="0 0 {self.box} {self.box}"><defs>{"".join(self.defs)}</defs>'
                f'{"".join(self.body)}</svg>')


# ---------------------------------------------------------------- parts, 48 units

def folder(icon, p="f"):
    back = icon.linear(p + "b", "#f4c54f", "#d99a1e")
    front = icon.linear(p + "f", "#fee69a", "#f2b93a")
    icon.add(f'<path d="M4 13 a3 3 0 0 1 3 -3 h11 l4 4 h19 a3 3 0 0 1 3 3 v21 a3 3 0 0 1 -3 3 '
             f'h-34 a3 3 0 0 1 -3 -3 z" fill="{back}" stroke="#a3731a" stroke-width="1.5" '
             'stroke-linejoin="round"/>')
    icon.add(f'<path d="M3 20 a2 2 0 0 1 2 -2 h38 a2 2 0 0 1 2 2 l-1 18 a3 3 0 0 1 -3 3 h-34 '
             f'a3 3 0 0 1 -3 -3 z" fill="{front}" stroke="#a3731a" stroke-width="1.5" '
             'stroke-linejoin="round"/>')
    icon.add('<path d="M5.5 21 h37" stroke="#fff7d6" stroke-width="1.2" stroke-linecap="round"/>')


def padlock(icon, p="l", open_=False):
    shackle = icon.linear(p + "s", "#d5dae1", "#7d8591", x2=1, y2=0)
    body = icon.linear(p + "b", "#f8d670", "#cf9423")
    if open_:
        path = "M33 23 V12.5 a8.5 8.5 0 0 0 -17 0 V15.5"
    else:
        path = "M32.5 23 V16 a8.5 8.5 0 0 0 -17 0 V23"
    icon.add(f'<path d="{path}" fill="none" stroke="#5f6670" stroke-width="6.5" '
             'stroke-linecap="round"/>')
    icon.add(f'<path d="{path}" fill="none" stroke="{shackle}" stroke-width="4" '
             'stroke-linecap="round"/>')
    icon.add(f'<rect x="9.5" y="21.5" width="29" height="22" rx="4" fill="{body}" '
             'stroke="#94661a" stroke-width="1.5"/>')
    icon.add('<path d="M12.5 24.5 h23" stroke="#fff1c2" stroke-width="1.3" stroke-linecap="round"/>')
    icon.add('<path d="M24 28.2 a3.4 3.4 0 0 1 1.9 6.2 l0.9 5.2 h-5.6 l0.9 -5.2 '
             'a3.4 3.4 0 0 1 1.9 -6.2 z" fill="#5b3c0c"/>')


def badge(icon, kind, p="g", cx=37, cy=37, r=9.5):
    if kind == "plus":
        fill = icon.linear(p, "#7ad56b", "#2f9a2a")
        edge = "#1f6e1b"
        mark = f"M{cx - 5} {cy} h10 M{cx} {cy - 5} v10"
    else:
        fill = icon.linear(p, "#ff7a6b", "#c92a1e")
        edge = "#8e1b12"
        mark = f"M{cx - 3.8} {cy - 3.8} l7.6 7.6 M{cx + 3.8} {cy - 3.8} l-7.6 7.6"
    icon.add(f'<circle cx="{cx}" cy="{cy}" r="{r}" fill="{fill}" stroke="{edge}" '
             'stroke-width="1.5"/>')
    icon.add(f'<path d="{mark}" stroke="#ffffff" stroke-width="3.4" stroke-linecap="round"/>')


def key(icon, p="k", transform=""):
    gold = icon.linear(p, "#fbe08a", "#d19a26")
    icon.add(f'<g transform="{transform}">'
             # shaft and teeth, then the bow with its hole
             f'<path d="M20 21 h23 a1.5 1.5 0 0 1 1.5 1.5 v3 h-2.5 v5 h-4 v-5 h-2.5 v4 h-4 v-4 '
             f'h-11.5 z" fill="{gold}" stroke="#8f6414" stroke-width="1.5" '
             'stroke-linejoin="round"/>'
             f'<path d="M13 12 a11 11 0 1 1 0 22 a11 11 0 1 1 0 -22 z '
             f'M10 19.5 a3.5 3.5 0 1 0 0 7 a3.5 3.5 0 1 0 0 -7 z" fill="{gold}" '
             'fill-rule="evenodd" stroke="#8f6414" stroke-width="1.5"/>'
             '<path d="M6 17 a9 9 0 0 1 9 -3" fill="none" stroke="#fff4c8" stroke-width="1.4" '
             'stroke-linecap="round"/>'
             '</g>')


def wand(icon, p="w"):
    icon.add('<g transform="rotate(-45 24 24)">'
             '<rect x="4" y="21" width="33" height="6" rx="3" fill="#2f3440" '
             'stroke="#15181e" stroke-width="1.2"/>'
             '<rect x="31" y="21" width="10" height="6" rx="3" fill="#ffffff" '
             'stroke="#15181e" stroke-width="1.2"/>'
             '<path d="M7 22.6 h24" stroke="#6d7587" stroke-width="1.2" stroke-linecap="round"/>'
             '</g>')
    gold = icon.radial(p + "s", "#fff6b8", "#f2b705")
    for cx, cy, r in ((36, 11, 9), (20, 8, 5), (41, 27, 5)):
        q = r * 0.22
        icon.add(f'<path d="M{cx} {cy - r} Q{cx + q} {cy - q} {cx + r} {cy} Q{cx + q} {cy + q} '
                 f'{cx} {cy + r} Q{cx - q} {cy + q} {cx - r} {cy} Q{cx - q} {cy - q} {cx} '
                 f'{cy - r} z" fill="{gold}" stroke="#c98e00" stroke-width="0.9" '
                 'stroke-linejoin="round"/>')


def disc(icon, p, top, bottom, edge):
    fill = icon.linear(p, top, bottom)
    icon.add(f'<circle cx="24" cy="24" r="20.5" fill="{fill}" stroke="{edge}" stroke-width="1.5"/>')
    icon.add('<path d="M8 20 a16.5 14 0 0 1 32 0 a30 18 0 0 0 -32 0 z" fill="#ffffff" '
             'fill-opacity="0.28"/>')


def gear_path(cx, cy, outer, inner, teeth, hole):
    pts = []
    step = 2 * math.pi / teeth
    for i in range(teeth):
        a = i * step - math.pi / 2
        for da, r in ((-0.30, inner), (-0.17, outer), (0.17, outer), (0.30, inner)):
            pts.append((cx + r * math.cos(a + da * step * 1.6), cy + r * math.sin(a + da * step * 1.6)))
    d = "M" + " L".join(f"{x:.2f} {y:.2f}" for x, y in pts) + " z"
    d += (f" M{cx - hole} {cy} a{hole} {hole} 0 1 0 {2 * hole} 0 "
          f"a{hole} {hole} 0 1 0 {-2 * hole} 0 z")
    return d


# ---------------------------------------------------------------- the icons, 48 units

def app48():
    i = Icon(48)
    tile = i.linear("t", "#4c8ae6", "#1d3f8f")
    i.add(f'<rect x="2.5" y="2.5" width="43" height="43" rx="10" fill="{tile}" '
          'stroke="#16316e" stroke-width="1.5"/>')
    i.add('<path d="M6 16 a10 10 0 0 1 10 -10 h16 a10 10 0 0 1 10 10 v2 c-10 -5 -26 -5 -36 0 z" '
          'fill="#ffffff" fill-opacity="0.18"/>')
    i.add('<g transform="translate(4.8 3.2) scale(0.8)">')
    padlock(i)
    i.add('</g>')
    return i


def info48():
    i = Icon(48)
    disc(i, "d", "#63abff", "#1c5cc4", "#144593")
    i.add('<circle cx="24" cy="13.5" r="3.4" fill="#ffffff"/>')
    i.add('<path d="M19.5 20.5 h7 v14 h2.5 v3.5 h-10 v-3.5 h2.5 v-10.5 h-2 z" fill="#ffffff" '
          'stroke="#ffffff" stroke-width="0.6" stroke-linejoin="round"/>')
    return i


def close48():
    i = Icon(48)
    disc(i, "d", "#ff7566", "#c4261b", "#8d1a12")
    i.add('<path d="M16 16 L32 32 M32 16 L16 32" stroke="#ffffff" stroke-width="5.5" '
          'stroke-linecap="round"/>')
    return i


def help48():
    i = Icon(48)
    disc(i, "d", "#63abff", "#1c5cc4", "#144593")
    i.add('<path d="M17 18 a7 7 0 1 1 10.2 6.2 c-2.2 1.2 -3.2 2.6 -3.2 5 v1.2" fill="none" '
          'stroke="#ffffff" stroke-width="5" stroke-linecap="round" stroke-linejoin="round"/>')
    i.add('<circle cx="24" cy="37" r="3.2" fill="#ffffff"/>')
    return i


def move48():
    i = Icon(48)
    fill = i.linear("a", "#86dc77", "#2c9327")
    i.add(f'<path d="M5 18 h19 v-9 l19 15 l-19 15 v-9 h-19 z" fill="{fill}" stroke="#1d6a19" '
          'stroke-width="1.6" stroke-linejoin="round"/>')
    i.add('<path d="M7 20 h19 v-6.5 l13 10" fill="none" stroke="#d8f7cf" stroke-width="1.3" '
          'stroke-linecap="round" stroke-linejoin="round"/>')
    return i


def find48():
    i = Icon(48)
    glass = i.radial("g", "#ffffff", "#b9dcf7", cx=0.4, cy=0.35, r=0.7)
    rim = i.linear("r", "#9aa3ae", "#4b535e")
    i.add('<path d="M29 29 L41.5 41.5" stroke="#3b2a1a" stroke-width="9" stroke-linecap="round"/>')
    i.add('<path d="M29.5 29.5 L41.5 41.5" stroke="#8a5a30" stroke-width="6" stroke-linecap="round"/>')
    i.add(f'<circle cx="20" cy="20" r="13" fill="{glass}" fill-opacity="0.9" stroke="{rim}" '
          'stroke-width="4.5"/>')
    i.add('<path d="M13 17 a8 8 0 0 1 6 -6" fill="none" stroke="#ffffff" stroke-width="2.2" '
          'stroke-linecap="round"/>')
    return i


def trash48():
    i = Icon(48)
    can = i.linear("c", "#eef1f4", "#a9b1bc", x2=1, y2=0)
    lid = i.linear("l", "#f3f5f7", "#9ea7b2")
    i.add(f'<path d="M11.5 15 h25 l-2.3 26.5 a3 3 0 0 1 -3 2.7 h-14.4 a3 3 0 0 1 -3 -2.7 z" '
          f'fill="{can}" stroke="#5f6873" stroke-width="1.5" stroke-linejoin="round"/>')
    for x1, x2 in ((18, 18.8), (24, 24), (30, 29.2)):
        i.add(f'<path d="M{x1} 19.5 L{x2} 39.5" stroke="#7b8490" stroke-width="2" '
              'stroke-linecap="round"/>')
    i.add('<rect x="19" y="5.5" width="10" height="6" rx="2" fill="none" stroke="#5f6873" '
          'stroke-width="2"/>')
    i.add(f'<rect x="8" y="10" width="32" height="5.5" rx="2.2" fill="{lid}" stroke="#5f6873" '
          'stroke-width="1.5"/>')
    return i


def bulb48():
    i = Icon(48)
    glass = i.radial("g", "#fffbe0", "#ffcc1a", cx=0.45, cy=0.4, r=0.6)
    i.add(f'<path d="M24 3.5 a14 14 0 0 1 8.4 25.2 c-1.5 1.2 -2.4 2.9 -2.4 4.8 v2 h-12 v-2 '
          f'c0 -1.9 -0.9 -3.6 -2.4 -4.8 A14 14 0 0 1 24 3.5 z" fill="{glass}" stroke="#c08f00" '
          'stroke-width="1.5" stroke-linejoin="round"/>')
    i.add('<path d="M20.5 33 v-6 l-2 -4 M27.5 33 v-6 l2 -4 M18.5 23 q1.8 2 3.5 0 q1.8 -2 3.6 0 '
          'q1.8 2 3.4 0" fill="none" stroke="#b36b00" stroke-width="1.1" stroke-linecap="round" '
          'stroke-linejoin="round"/>')
    i.add('<path d="M15 12 a10 10 0 0 1 7 -5" fill="none" stroke="#ffffff" stroke-width="2" '
          'stroke-linecap="round"/>')
    metal = i.linear("m", "#e4e8ec", "#8c95a1", x2=1, y2=0)
    for y in (35.5, 38.8):
        i.add(f'<rect x="17.5" y="{y}" width="13" height="3.3" rx="1.4" fill="{metal}" '
              'stroke="#5c6470" stroke-width="1"/>')
    i.add('<path d="M20.5 42.3 h7 a3.5 3 0 0 1 -7 0 z" fill="#3b4250"/>')
    return i


def drawn(part, badged=None, **options):
    """An icon of 48 units that is one part, with a "plus" or "cross" badge if asked."""
    i = Icon(48)
    part(i, **options)
    if badged:
        badge(i, badged)
    return i


# ---------------------------------------------------------------- toolbar icons, shown at 32 px

TILTED_KEY = "translate(0 -3) rotate(-35 24 24)"


def edit_pencil():
    i = Icon(48)
    body = i.linear("b", "#ffd66b", "#e89a12", x2=0, y2=1)
    i.add('<g transform="rotate(-45 24 24)">'
          f'<path d="M9 18.5 h24 v11 h-24 z" fill="{body}" stroke="#8f5a06" stroke-width="1.5" '
          'stroke-linejoin="round"/>'
          '<path d="M9 22.2 h24 M9 25.8 h24" stroke="#c97d07" stroke-width="0.9"/>'
          '<path d="M33 18.5 h4 v11 h-4 z" fill="#b9c0c9" stroke="#5f6670" stroke-width="1.5"/>'
          '<path d="M37 18.5 h3.5 a2.5 2.5 0 0 1 2.5 2.5 v6 a2.5 2.5 0 0 1 -2.5 2.5 h-3.5 z" '
          'fill="#f08a9a" stroke="#9c3c4c" stroke-width="1.5"/>'
          '<path d="M9 18.5 L1.5 24 L9 29.5 z" fill="#f3d9ae" stroke="#8f5a06" stroke-width="1.5" '
          'stroke-linejoin="round"/>'
          '<path d="M4.3 22 L1.5 24 L4.3 26 z" fill="#2a2a2a"/>'
          '</g>')
    return i


def launch_globe():
    i = Icon(48)
    sea = i.radial("s", "#8fd0ff", "#1f68c7", cx=0.38, cy=0.35, r=0.7)
    i.add(f'<circle cx="21" cy="21" r="17" fill="{sea}" stroke="#174c92" stroke-width="1.5"/>')
    i.add('<g fill="none" stroke="#e8f5ff" stroke-opacity="0.85" stroke-width="1.3">'
          '<ellipse cx="21" cy="21" rx="7.5" ry="17"/>'
          '<path d="M21 4 v34 M4 21 h34 M6.5 12.5 h29 M6.5 29.5 h29"/></g>')
    arrow = i.linear("a", "#86dc77", "#2c9327")
    i.add(f'<path d="M25 42 L37 30 l-4.5 -4.5 h13.5 v13.5 l-4.5 -4.5 L29.5 46.5 z" '
          f'fill="{arrow}" stroke="#1d6a19" stroke-width="1.5" stroke-linejoin="round"/>')
    return i


def preferences_gear():
    i = Icon(48)
    metal = i.linear("m", "#e7ebf0", "#7f8894")
    i.add(f'<path d="{gear_path(24, 24, 21, 15.5, 10, 6.5)}" fill="{metal}" fill-rule="evenodd" '
          'stroke="#4d5560" stroke-width="1.6" stroke-linejoin="round"/>')
    i.add('<circle cx="24" cy="24" r="11" fill="none" stroke="#ffffff" stroke-opacity="0.55" '
          'stroke-width="1.4"/>')
    return i


# ---------------------------------------------------------------- list and help icons, 16 units

def help16():
    i = Icon(16)
    fill = i.linear("d", "#63abff", "#1c5cc4")
    i.add(f'<circle cx="8" cy="8" r="7.3" fill="{fill}" stroke="#144593" stroke-width="1"/>')
    i.add('<path d="M5.7 6.1 a2.35 2.35 0 1 1 3.3 2.15 c-0.7 0.35 -1 0.8 -1 1.55 v0.3" '
          'fill="none" stroke="#ffffff" stroke-width="1.7" stroke-linecap="round"/>')
    i.add('<circle cx="8" cy="12.2" r="1.05" fill="#ffffff"/>')
    return i


def folder16():
    i = Icon(16)
    back = i.linear("b", "#f4c54f", "#d99a1e")
    front = i.linear("f", "#fee69a", "#f2b93a")
    i.add(f'<path d="M1.5 4 a1 1 0 0 1 1 -1 h3.5 l1.5 1.5 h6 a1 1 0 0 1 1 1 v7.5 a1 1 0 0 1 -1 1 '
          f'h-11 a1 1 0 0 1 -1 -1 z" fill="{back}" stroke="#a3731a" stroke-width="1" '
          'stroke-linejoin="round"/>')
    i.add(f'<path d="M1 6.5 h14 l-0.5 6 a1 1 0 0 1 -1 1 h-11 a1 1 0 0 1 -1 -1 z" fill="{front}" '
          'stroke="#a3731a" stroke-width="1" stroke-linejoin="round"/>')
    return i


def document16():
    i = Icon(16)
    page = i.linear("p", "#ffffff", "#e3e8ee")
    i.add(f'<path d="M3 1.5 h6.5 l3.5 3.5 v9.5 h-10 z" fill="{page}" stroke="#6b7480" '
          'stroke-width="1" stroke-linejoin="round"/>')
    i.add('<path d="M9.5 1.5 v3.5 h3.5" fill="#d5dbe3" stroke="#6b7480" stroke-width="1" '
          'stroke-linejoin="round"/>')
    i.add('<path d="M5 7.5 h6 M5 9.5 h6 M5 11.5 h4" stroke="#8fa0b5" stroke-width="1"/>')
    return i


def padlock16():
    i = Icon(16)
    body = i.linear("b", "#f8d670", "#cf9423")
    i.add('<path d="M5 7.5 V5.2 a3 3 0 0 1 6 0 V7.5" fill="none" stroke="#5f6670" '
          'stroke-width="2" stroke-linecap="round"/>')
    i.add(f'<rect x="2.5" y="7" width="11" height="8" rx="1.5" fill="{body}" stroke="#94661a" '
          'stroke-width="1"/>')
    i.add('<path d="M8 9.5 v3" stroke="#5b3c0c" stroke-width="1.6" stroke-linecap="round"/>')
    return i


# ---------------------------------------------------------------- the divider dot

def dot(box, colour_inner, colour_outer, edge):
    i = Icon(box)
    fill = i.radial("d", colour_inner, colour_outer, cx=0.4, cy=0.35, r=0.6)
    r = box / 2 - 0.6
    i.add(f'<circle cx="{box / 2}" cy="{box / 2}" r="{r}" fill="{fill}" stroke="{edge}" '
          'stroke-width="0.5"/>')
    return i


PNGS = [
    ("48.png", 48, app48),
    ("help_16.png", 16, help16),
    ("006.png", 48, info48),
    ("002.png", 48, close48),
    ("035.png", 48, help48),
    ("01.png", 48, move48),
    ("044.png", 48, find48),
    ("113.png", 48, lambda: drawn(folder)),
    ("14.png", 48, lambda: drawn(padlock)),
    ("91.png", 48, lambda: drawn(padlock, open_=True)),
    ("098.png", 48, trash48),
    ("092.png", 48, lambda: drawn(wand)),
    ("018.png", 48, bulb48),
    ("0921.png", 32, lambda: drawn(wand)),
    ("1131.png", 16, folder16),
    ("061.png", 16, document16),
    ("047.png", 16, padlock16),
    ("115.png", 32, lambda: drawn(folder, "plus")),
    ("114.png", 32, lambda: drawn(folder, "cross")),
    ("078.png", 32, lambda: drawn(key, "plus", transform=TILTED_KEY)),
    ("043.png", 32, edit_pencil),
    ("076.png", 32, lambda: drawn(key, "cross", transform=TILTED_KEY)),
    ("072.png", 32, launch_globe),
    ("0922.png", 32, lambda: drawn(wand)),
    ("1211.png", 32, preferences_gear),
]

DOT_SIZE = 6  # the strip is twice as wide: grip dot left, its mask right


def run(args):
    subprocess.run(args, check=True)


def convert_tool():
    # The Debian binary by its own name, so no wrapper earlier in PATH gets involved.
    for name in ("convert-im6.q16", "convert-im7.q16", "convert"):
        path = shutil.which(name, path="/usr/bin") or None
        if path:
            return path
    return "convert"


def render(svg_text, size, out, workdir, keep_dir, name):
    svg_file = os.path.join(workdir, name + ".svg")
    with open(svg_file, "w", encoding="utf-8") as f:
        f.write(svg_text)
    run(["rsvg-convert", "-w", str(size), "-h", str(size), "-f", "png", "-o", out, svg_file])
    if keep_dir:
        shutil.copy(svg_file, keep_dir)


def main():
    keep_dir = None
    if "--keep-svg" in sys.argv:
        keep_dir = os.path.join(HERE, "svg")
        os.makedirs(keep_dir, exist_ok=True)
    # The program's icon as desktops install it: scalable, beside the 48-pixel PNG.
    with open(os.path.join(HERE, "brindlecove-passwords.svg"), "w", encoding="utf-8") as f:
        f.write(app48().svg() + "\n")
    with tempfile.TemporaryDirectory() as work:
        for file_name, size, draw in PNGS:
            render(draw().svg(), size, os.path.join(HERE, file_name), work, keep_dir,
                   os.path.splitext(file_name)[0])
        grip = os.path.join(work, "grip.png")
        mask = os.path.join(work, "mask.png")
        render(dot(DOT_SIZE, "#ffffff", "#7d8591", "#4d5560").svg(), DOT_SIZE, grip, work, None, "grip")
        render(dot(DOT_SIZE, "#000000", "#000000", "#000000").svg(), DOT_SIZE, mask, work, None, "mask")
        # Mask convention: black shows the dot, white hides the background.
        run([convert_tool(), "(", grip, "-background", "#dcdfe3", "-flatten", ")",
             "(", mask, "-background", "#ffffff", "-flatten", ")",
             "+append", os.path.join(HERE, "PicSeparatorDot.gif")])


if __name__ == "__main__":
    main()
