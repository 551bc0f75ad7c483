#!/usr/bin/env python3
"""Draws the program icon: a framed grid of blank tiles with a start tile and a goal tile.

Writes res/icons/tovel-32.xpm and tovel-16.xpm (16-colour palette pictures that Qt reads
without any plug-in) and res/icons/tovel.svg (the same picture, scalable). Run it again after
changing the drawing; the PNG copies for the icon theme are made from the XPMs at install time.
"""
from pathlib import Path

# The classic 16-colour palette; each picture uses a subset of it.
PALETTE = {
    "k": "#000000", "r": "#800000", "g": "#008000", "y": "#808000",
    "n": "#000080", "m": "#800080", "t": "#008080", "s": "#C0C0C0",
    "d": "#808080", "R": "#FF0000", "G": "#00FF00", "Y": "#FFFF00",
    "B": "#0000FF", "M": "#FF00FF", "C": "#00FFFF", "w": "#FFFFFF",
}


def draw(size):
    """Returns rows of palette keys for a square picture of the given size."""
    px = [["." for _ in range(size)] for _ in range(size)]
    cells = 4
    margin = 1 if size <= 16 else 2
    inner = size - 2 * margin
    step = inner // cells
    board = step * cells
    off = margin + (inner - board) // 2
    for y in range(off, off + board):
        for x in range(off, off + board):
            cx, cy = (x - off) % step, (y - off) % step
            edge = cx == 0 or cy == 0
            px[y][x] = "n" if edge else "s"
    # Outer frame.
    for i in range(off, off + board + 1):
        for (x, y) in ((i, off), (i, off + board), (off, i), (off + board, i)):
            if 0 <= x < size and 0 <= y < size:
                px[y][x] = "n"
    def fill(col, row, key):
        for y in range(off + row * step + 1, off + (row + 1) * step):
            for x in range(off + col * step + 1, off + (col + 1) * step):
                px[y][x] = key
    fill(0, 3, "G")   # start tile
    fill(3, 0, "R")   # goal tile
    fill(1, 1, "t")
    fill(2, 2, "t")
    return ["".join(r) for r in px]


def xpm(name, rows):
    keys = sorted({c for r in rows for c in r})
    lines = [f'"{len(rows[0])} {len(rows)} {len(keys)} 1",']
    for k in keys:
        colour = "None" if k == "." else PALETTE[k]
        lines.append(f'"{k} c {colour}",')
    lines += [f'"{r}",' for r in rows]
    lines[-1] = lines[-1].rstrip(",")
    return "/* XPM */\nstatic const char *" + name + "[] = {\n" + "\n".join(lines) + "\n};\n"


def svg(rows):
    size = len(rows)
    rects = []
    for y, r in enumerate(rows):
        for x, c in enumerate(r):
            if c != ".":
                rects.append(f'<rect x="{x}" y="{y}" width="1" height="1" fill="{PALETTE[c]}"/>')
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{size}" height="{size}" '
            f'viewBox="0 0 {size} {size}" shape-rendering="crispEdges">\n'
            + "\n".join(rects) + "\n</svg>\n")


def main():
    out = Path(__file__).resolve().parent.parent / "res" / "icons"
    out.mkdir(parents=True, exist_ok=True)
    for size in (32, 16):
        (out / f"tovel-{size}.xpm").write_text(xpm(f"tovel_{size}", draw(size)))
    (out / "tovel.svg").write_text(svg(draw(32)))


if __name__ == "__main__":
    main()
