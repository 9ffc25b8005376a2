#!/usr/bin/python3
"""quality.py — how close each object comes to its photograph, as the eye sees the screen.

Each photograph is fitted to the calculator's screen by pcx2grob and by the peers (ImageMagick's
convert and netpbm's pipeline, made the same size as pcx2grob's object; netpbm's random start of
the error given one seed, so that a run repeats). The screen's light: a clear pixel is 1 and a set
pixel 0 in linear light; four greys show the first bitmap two thirds of the time and the second
one third (eight greys 4:2:1 sevenths), so a pixel's light is the time-weighted share of its clear
bitmaps. The reference is the photograph fitted to the object's size by area averaging in linear
light. Both are blurred by a Gaussian of BLUR screen pixels, as an eye at reading distance blurs
the screen's dots, and compared as CIE L*: the mean |dL*|, the mean signed dL* (above 0: too
light) and the SSIM of the blurred L* (data range 100).

usage: bench/quality.py PCX2GROB [--picture OUT.png] [--photos DIR] [--blur SIGMA]
                         [--methods LIST] [--old-build OLD_PCX2GROB]
--old-build adds a column of another pcx2grob's Floyd-Steinberg (an older build, say, whose
error diffusion mixed sRGB code values), measured in the same run.
Prints Markdown tables; asserts nothing. Needs python3-skimage, imagemagick and netpbm (for this
measure only).
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

import numpy as np
from skimage import data as skdata
from skimage import io
from skimage.filters import gaussian
from skimage.metrics import structural_similarity

# Real photographs that scikit-image ships (no download): people, animals, objects, landscapes,
# textures, a night sky.
PHOTOS = ["astronaut.png", "camera.png", "chelsea.png", "coffee.png", "coins.png", "moon.png",
          "motorcycle_left.png", "rocket.jpg", "hubble_deep_field.jpg", "grass.png", "gravel.png",
          "brick.png", "retina.jpg", "page.png"]
SCREEN = (131, 64)


def srgb_to_linear(v):
    return np.where(v <= 0.04045, v / 12.92, ((v + 0.055) / 1.055) ** 2.4)


def linear_to_srgb(v):
    v = np.clip(v, 0, 1)
    return np.where(v <= 0.0031308, v * 12.92, 1.055 * v ** (1 / 2.4) - 0.055)


def lightness(y):
    """CIE L* of relative luminance y (0..1)."""
    y = np.clip(y, 0, 1)
    f = np.where(y > (6 / 29) ** 3, np.cbrt(y), y / (3 * (6 / 29) ** 2) + 4 / 29)
    return 116 * f - 16


def linear_luminance(path):
    image = io.imread(path)
    image = image.astype(np.float64) / (65535.0 if image.dtype == np.uint16 else 255.0)
    if image.ndim == 3:
        image = image[..., :3]
        lin = srgb_to_linear(image)
        return lin @ np.array([0.2126, 0.7152, 0.0722])
    return srgb_to_linear(image)


def area_weights(size, full):
    """The (size x full) matrix that averages `full` samples into `size` by their overlap."""
    edges = np.arange(size + 1) * (full / size)
    left, right = edges[:-1, None], edges[1:, None]
    cells = np.arange(full)[None, :]
    overlap = np.clip(np.minimum(right, cells + 1) - np.maximum(left, cells), 0, None)
    return overlap / (full / size)


def fitted(luminance, width, height):
    """The photograph's linear light averaged over each of width x height cells."""
    return area_weights(height, luminance.shape[0]) @ luminance @ \
        area_weights(width, luminance.shape[1]).T


def read_grob(path):
    """The bitmaps of an ASCII GROB: (width, height, text rows as 0/1 arrays of all rows)."""
    text = open(path, "rb").read().decode("ascii")
    words = text[text.index("GROB"):].split()
    width, height, digits = int(words[1]), int(words[2]), "".join(words[3:])
    per_row = (width + 7) // 8 * 2
    bits = np.zeros((height, width), dtype=np.uint8)
    for y in range(height):
        row = digits[y * per_row:(y + 1) * per_row]
        for x in range(width):
            bits[y, x] = (int(row[x // 4], 16) >> (x % 4)) & 1
    return width, height, bits


def screen_light(bits, planes):
    """Linear light of each screen pixel: the time-weighted share of its clear bitmaps."""
    height = bits.shape[0] // planes
    weights = [2 ** (planes - 1 - k) for k in range(planes)]
    light = np.zeros((height, bits.shape[1]))
    for k, w in enumerate(weights):
        light += w * (1 - bits[k * height:(k + 1) * height])
    return light / sum(weights)


def measure(light, reference, blur):
    a = lightness(gaussian(light, sigma=blur, mode="nearest"))
    b = lightness(gaussian(reference, sigma=blur, mode="nearest"))
    d = a - b
    ssim = structural_similarity(a, b, data_range=100, win_size=7)
    return float(np.mean(np.abs(d))), float(np.mean(d)), float(ssim)


def run(command, **kw):
    return subprocess.run(command, check=True, capture_output=True, **kw)


def read_netpbm(raw):
    """A P4 or P5 picture's pixels as floats 0..1 (P4: 1 black)."""
    fields, at = [], 0
    while len(fields) < (3 if raw[:2] == b"P4" else 4):
        while raw[at:at + 1].isspace():
            at += 1
        if raw[at:at + 1] == b"#":
            at = raw.index(b"\n", at)
            continue
        end = at
        while not raw[end:end + 1].isspace():
            end += 1
        fields.append(raw[at:end])
        at = end
    at += 1
    width, height = int(fields[1]), int(fields[2])
    if fields[0] == b"P4":
        per_row = (width + 7) // 8
        rows = np.frombuffer(raw[at:at + per_row * height], np.uint8).reshape(height, per_row)
        bits = np.unpackbits(rows, axis=1)[:, :width]
        return 1.0 - bits.astype(np.float64)
    maxval = int(fields[3])
    pixels = np.frombuffer(raw[at:at + width * height], np.uint8).reshape(height, width)
    return pixels.astype(np.float64) / maxval


def grey_palette(path, planes):
    """A PGM of the screen's grey levels (sRGB codes of the time-weighted light)."""
    levels = 2 ** planes
    codes = [int(round(255 * float(linear_to_srgb(k / (levels - 1))))) for k in range(levels)]
    with open(path, "wb") as out:
        out.write(b"P5\n%d 1\n255\n" % levels + bytes(codes))
    return np.array(codes) / 255.0


def peer_light(grey, planes, palette):
    """A peer's picture as the screen's light: mono 0/1, greys by the nearest palette level."""
    if planes == 1:
        return np.round(grey)
    index = np.abs(grey[..., None] - palette[None, None, :]).argmin(axis=2)
    return index / (len(palette) - 1)


def peers(photo, width, height, planes, work):
    palette_path = os.path.join(work, "palette%d.pgm" % planes)
    palette = grey_palette(palette_path, planes)
    size = "%dx%d!" % (width, height)
    if planes == 1:
        im = run(["convert", photo, "-resize", size, "-colorspace", "gray", "-dither",
                  "FloydSteinberg", "-monochrome", "pbm:-"]).stdout
        netpbm = "pamditherbw -fs -randomseed=1 | pamtopnm"
    else:
        im = run(["convert", photo, "-resize", size, "-colorspace", "gray", "-dither",
                  "FloydSteinberg", "-remap", palette_path, "pgm:-"]).stdout
        netpbm = "pnmremap -floyd -randomseed=1 -mapfile=%s" % palette_path
    np_out = run(["sh", "-c", "anytopnm \"$1\" | pamscale -width %d -height %d | ppmtopgm | %s"
                  % (width, height, netpbm), "sh", photo]).stdout
    return {"ImageMagick": peer_light(read_netpbm(im), planes, palette),
            "netpbm": peer_light(read_netpbm(np_out), planes, palette)}


def ours(pcx2grob, photo, planes, method, work):
    """pcx2grob's object of the photo as the screen's light, or None when it was refused."""
    out = os.path.join(work, "ours.HP")
    command = [pcx2grob, "--fit", "%dx%d" % SCREEN, "-o", out, "--quiet"]
    if planes == 2:
        command.append("--grey")
    elif planes == 3:
        command += ["--greys", "8"]
    if method:
        command.append("--dither=" + method)
    command.append(photo)
    if subprocess.run(command, capture_output=True).returncode != 0:
        return None
    width, height, bits = read_grob(out)
    return screen_light(bits, planes)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("pcx2grob")
    parser.add_argument("--picture", help="a side-by-side PNG of a few photos")
    parser.add_argument("--photos", help="a folder of more photographs (PNG or JPEG)")
    parser.add_argument("--blur", type=float, default=1.0)
    parser.add_argument("--methods", default="default,floyd-steinberg,atkinson,bayer")
    parser.add_argument("--old-build", help="another pcx2grob, whose Floyd-Steinberg is shown too")
    args = parser.parse_args()
    for tool in ("convert", "pamditherbw", "pnmremap", "anytopnm"):
        if shutil.which(tool) is None:
            sys.exit("quality.py: %s is missing (imagemagick, netpbm)" % tool)
    work = tempfile.mkdtemp(prefix="picgrob-quality-")
    photos = []
    folder = os.path.dirname(skdata.__file__)
    for name in PHOTOS:
        if os.path.exists(os.path.join(folder, name)):
            photos.append((name, os.path.join(folder, name)))
    if args.photos:
        for entry in sorted(os.listdir(args.photos)):
            if entry.lower().endswith((".png", ".jpg", ".jpeg")):
                photos.append((entry, os.path.join(args.photos, entry)))
    methods = [m.strip() for m in args.methods.split(",") if m.strip()]
    shown = []
    for planes, title in ((1, "monochrome"), (2, "four greys"), (3, "eight greys")):
        scores = {}
        for name, path in photos:
            results = {}
            for method in methods:
                light = ours(args.pcx2grob, path, planes, "" if method == "default" else method,
                             work)
                if light is not None:
                    results["pcx2grob " + method] = light
            if args.old_build and "pcx2grob default" in results:
                light = ours(args.old_build, path, planes, "floyd-steinberg", work)
                if light is not None and light.shape == results["pcx2grob default"].shape:
                    results["old build floyd-steinberg"] = light
            if not results:
                continue
            height, width = next(iter(results.values())).shape
            reference = fitted(linear_luminance(path), width, height)
            if planes < 3:
                results.update(peers(path, width, height, planes, work))
            for who, light in results.items():
                scores.setdefault(who, []).append(measure(light, reference, args.blur))
            if planes == 1 and len(shown) < 4 and "pcx2grob default" in results:
                shown.append((reference, results))
        if not scores:
            continue
        print("\n%s, %d photographs, blur %.1f px: mean |dL*|, mean dL*, SSIM\n"
              % (title, len(next(iter(scores.values()))), args.blur))
        print("| who | mean abs dL* | mean dL* | SSIM |\n|---|---|---|---|")
        for who, values in scores.items():
            v = np.array(values)
            print("| %s | %.2f | %+.2f | %.3f |" % (who, v[:, 0].mean(), v[:, 1].mean(),
                                                 v[:, 2].mean()))
    if args.picture and shown:
        rows = []
        for reference, results in shown:
            tiles = [linear_to_srgb(reference)]
            tiles += [results[k] for k in ("pcx2grob default", "ImageMagick", "netpbm")]
            gap = np.ones((reference.shape[0], 4))
            row = np.hstack(sum([[t, gap] for t in tiles], [])[:-1])
            # Below, the same blurred as the measure blurs them (the eye at reading distance).
            blurred = [linear_to_srgb(gaussian(t if k == 0 else t, sigma=args.blur, mode="nearest"))
                       if k > 0 else t for k, t in enumerate(tiles)]
            blurred_row = np.hstack(sum([[t, gap] for t in blurred], [])[:-1])
            rows += [row, np.ones((2, row.shape[1])), blurred_row, np.ones((6, row.shape[1]))]
        width = max(r.shape[1] for r in rows)
        sheet = np.vstack([np.pad(r, ((0, 0), (0, width - r.shape[1])), constant_values=1)
                           for r in rows[:-1]])
        sheet = np.kron(sheet, np.ones((3, 3)))
        io.imsave(args.picture, (np.clip(sheet, 0, 1) * 255).astype(np.uint8),
                  check_contrast=False)
        print("\nside by side (the photo, pcx2grob, ImageMagick, netpbm; below each, blurred as "
              "the measure blurs them): %s" % args.picture)
    shutil.rmtree(work)


if __name__ == "__main__":
    main()
