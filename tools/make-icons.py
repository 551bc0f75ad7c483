#!/usr/bin/env python3
"""Draws the program icon: a framed grid of blank tiles with a start tile and a goal tile.

Writes every icon file into res/icons: tovel-32.xpm, tovel-16.xpm, tovel-48.xpm, tovel-64.xpm
and tovel-128.xpm (16-colour palette pictures, compiled into the program as the icons it shows),
tovel-16.png ... tovel-256.png (the same drawing for the desktop's icon theme), tovel.svg (the
design as shapes, for any size) and tovel.ico (every size in one file, the Windows program's
icon). Run it again after changing the drawing.
  make-icons.py            writes them
  make-icons.py --check    fails unless res/icons holds exactly what it would write (a test)
"""
import struct
import sys
import zlib
from pathlib import Path

XPM_SIZES = (32, 16, 48, 64, 128)
PNG_SIZES = (16, 32, 48, 64, 128, 256)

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
    margin = max(1, size // 16)
    line = max(1, size // 32)
    inner = size - 2 * margin
    step = inner // cells
    board = step * cells
    off = margin + (inner - board) // 2
    for y in range(off, off + board):
        for x in range(off, off + board):
            cx, cy = (x - off) % step, (y - off) % step
            edge = cx < line or cy < line
            px[y][x] = "n" if edge else "s"
    # Outer frame.
    for i in range(off, off + board + line):
        for w in range(line):
            for (x, y) in ((i, off + w), (i, off + board + w), (off + w, i), (off + board + w, i)):
                if 0 <= x < size and 0 <= y < size:
                    px[y][x] = "n"

    def fill(col, row, key):
        for y in range(off + row * step + line, off + (row + 1) * step):
            for x in range(off + col * step + line, off + (col + 1) * step):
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


def png(rows):
    """A PNG of the picture: 8-bit RGBA, written with the standard library alone."""
    size = len(rows)
    raw = bytearray()
    for r in rows:
        raw.append(0)  # no filter
        for c in r:
            if c == ".":
                raw += b"\0\0\0\0"
            else:
                raw += bytes.fromhex(PALETTE[c][1:]) + b"\xff"

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def ico(sizes):
    """A Windows icon file of the pictures: 32-bit images with their masks up to 128 pixels, a
    PNG at 256, as the system's icon loader reads them."""
    images = []
    for size in sizes:
        rows = draw(size)
        if size >= 256:
            images.append(png(rows))
            continue
        header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0, 0, 0, 0, 0, 0)
        colours = bytearray()
        for r in reversed(rows):  # bottom-up
            for c in r:
                colours += b"\0\0\0\0" if c == "." else bytes.fromhex(PALETTE[c][1:])[::-1] + b"\xff"
        stride = ((size + 31) // 32) * 4
        mask = bytearray()
        for r in reversed(rows):
            line = bytearray(stride)
            for x, c in enumerate(r):
                if c == ".":
                    line[x // 8] |= 0x80 >> (x % 8)
            mask += line
        images.append(header + bytes(colours) + bytes(mask))
    out = struct.pack("<HHH", 0, 1, len(sizes))
    offset = 6 + 16 * len(sizes)
    for size, data in zip(sizes, images):
        side = 0 if size >= 256 else size
        out += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return out + b"".join(images)


def svg():
    """The design as shapes on a 32-unit square: the frame with its grid lines is one square,
    the tiles are squares over it, so the picture stays sharp at any size."""
    size, cells, off, step = 32, 4, 2, 7
    board = step * cells
    tiles = {(0, 3): "G", (3, 0): "R", (1, 1): "t", (2, 2): "t"}
    shapes = [f'  <rect x="{off}" y="{off}" width="{board + 1}" height="{board + 1}" '
              f'fill="{PALETTE["n"]}"/>']
    for row in range(cells):
        for col in range(cells):
            key = tiles.get((col, row), "s")
            shapes.append(f'  <rect x="{off + col * step + 1}" y="{off + row * step + 1}" '
                          f'width="{step - 1}" height="{step - 1}" fill="{PALETTE[key]}"/>')
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{size}" height="{size}" '
            f'viewBox="0 0 {size} {size}">\n  <title>tovel</title>\n'
            + "\n".join(shapes) + "\n</svg>\n")


def icon_files():
    """Every icon file's name and bytes."""
    files = {f"tovel-{size}.xpm": xpm(f"tovel_{size}", draw(size)).encode() for size in XPM_SIZES}
    files.update({f"tovel-{size}.png": png(draw(size)) for size in PNG_SIZES})
    files["tovel.svg"] = svg().encode()
    files["tovel.ico"] = ico(PNG_SIZES)
    return files


def main():
    out = Path(__file__).resolve().parent.parent / "res" / "icons"
    if sys.argv[1:] == ["--check"]:
        stale = [name for name, data in icon_files().items()
                 if not (out / name).is_file() or (out / name).read_bytes() != data]
        if stale:
            print("Not as tools/make-icons.py draws them: " + ", ".join(stale), file=sys.stderr)
            return 1
        return 0
    out.mkdir(parents=True, exist_ok=True)
    for name, data in icon_files().items():
        (out / name).write_bytes(data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
