#!/usr/bin/env python3
"""The tool's charts and declination diagram as a user gets them: each SVG is
parsed back (well-formed XML, the expected elements), the contour lines of
the element charts are checked against the field that `boussa batch` gives at
points taken from their paths, and each picture is rendered in headless
Chromium and checked not to be blank.

Usage: chart_render_test.py BOUSSA [--keep DIR]   (DIR receives the PNGs)
"""
import csv
import io
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
import zlib

SVG = "{http://www.w3.org/2000/svg}"
DATE = "2026-07-01"

# Chart, its contour interval, and the batch column that holds its value
# (the annual change has no batch column: its levels are checked in C++).
CHARTS = [
    ("declination", 2.0, "declination_deg"),
    ("inclination", 2.0, "inclination_deg"),
    ("intensity", 2000.0, "total_intensity_nt"),
    ("horizontal", 2000.0, "horizontal_intensity_nt"),
    ("declination-change", 2.0, None),
]
DIAGRAMS = [("diagram-ottawa", "45.4", "-75.7"), ("diagram-svalbard", "78.2", "15.6"),
            ("diagram-mcmurdo", "-77.8", "166.7")]

failures = []
checks = 0


def check(condition, what):
    global checks
    checks += 1
    if not condition:
        failures.append(what)
        print("FAILED: " + what, file=sys.stderr)
    return condition


def run(*command, **kwargs):
    return subprocess.run(command, check=True, capture_output=True, text=True, timeout=120,
                          **kwargs)


def path_points(d):
    """The points of an SVG path made of M, L and Z commands."""
    numbers = [float(n) for n in re.findall(r"-?\d+(?:\.\d+)?", d)]
    return list(zip(numbers[0::2], numbers[1::2]))


def check_chart(name, interval, column, svg_file, boussa, work):
    root = ET.parse(svg_file).getroot()
    check(root.tag == SVG + "svg", f"{name}: root element is svg")
    title = root.find(SVG + "title")
    check(title is not None and "IGRF14" in title.text and DATE in title.text,
          f"{name}: title names the model and the date")
    clip = root.find(f".//{SVG}clipPath/{SVG}rect")
    check(clip is not None, f"{name}: the map has a clip rectangle")
    x0, y0, width, height = (float(clip.get(k)) for k in ("x", "y", "width", "height"))
    contours = [g for g in root.iter(SVG + "g") if g.get("class") == "contour"]
    check(len(contours) >= 10, f"{name}: {len(contours)} contour levels")
    for group in contours:
        level = float(group.get("data-level"))
        check(abs(level / interval - round(level / interval)) < 1e-9,
              f"{name}: level {level} is a multiple of {interval}")
    zones = {g.get("data-zone"): g for g in root.iter(SVG + "g") if g.get("class") == "zone"}
    for zone in ("unreliable", "caution"):
        path = zones.get(zone)
        check(path is not None and len(path.find(SVG + "path").get("d")) > 100,
              f"{name}: the {zone} zone is shaded")
    labels = [t for g in root.iter(SVG + "g") if g.get("class") == "labels"
              for t in g.iter(SVG + "text")]
    check(len(labels) >= 10, f"{name}: {len(labels)} contour labels")
    check(any(g.get("class") == "legend" for g in root.iter(SVG + "g")), f"{name}: a legend")
    if column is None:
        return

    # Points along the lines, back to longitude and latitude, through batch.
    samples = []
    for group in contours:
        level = float(group.get("data-level"))
        points = path_points(group.find(SVG + "path").get("d"))
        for x, y in points[:: max(1, len(points) // 6)]:
            lon = -180 + 360 * (x - x0) / width
            lat = 90 - 180 * (y - y0) / height
            if abs(lat) < 89.5 and abs(lon) < 179.5:
                samples.append((lat, lon, level))
    rows = "lat,lon,alt_km,date\n" + "".join(f"{lat:.4f},{lon:.4f},0,{DATE}\n"
                                             for lat, lon, _ in samples)
    result = run(boussa, "batch", "-", input=rows)
    values = [float(row[column]) for row in csv.DictReader(io.StringIO(result.stdout))]
    check(len(values) == len(samples), f"{name}: batch answered every point")
    errors = sorted(abs(v - level) for v, (_, _, level) in zip(values, samples))
    median = errors[len(errors) // 2]
    ninetieth = errors[len(errors) * 9 // 10]
    print(f"{name}: {len(errors)} points on the lines, off their level by "
          f"median {median:.4g}, 90th percentile {ninetieth:.4g}")
    # A point is written to 0.1 px (1/30 degree); the grid is 1 degree.
    check(median < 0.05 * interval, f"{name}: median {median} off the level")
    check(ninetieth < 0.25 * interval, f"{name}: 90th percentile {ninetieth} off the level")


def check_diagram(name, lat, lon, svg_file, boussa, work):
    root = ET.parse(svg_file).getroot()
    arrows = {g.get("data-name"): float(g.get("data-angle"))
              for g in root.iter(SVG + "g") if g.get("class") == "arrow"}
    polar = abs(float(lat)) >= 55
    expected = {"true north", "magnetic north"} | ({"grid north"} if polar else set())
    check(set(arrows) == expected, f"{name}: arrows {sorted(arrows)}")
    check(arrows.get("true north") == 0, f"{name}: true north at 0")
    # Magnetic north at the declination batch gives; grid north, at
    # declination - grid variation, is where the polar grid's meridian runs:
    # the longitude east of true north in the north, west of it in the south.
    result = run(boussa, "batch", "-", input=f"lat,lon,alt_km,date\n{lat},{lon},0,{DATE}\n",
                 cwd=work)
    row = next(csv.DictReader(io.StringIO(result.stdout)))
    check(abs(arrows.get("magnetic north", 1e9) - float(row["declination_deg"])) < 1e-4,
          f"{name}: magnetic north at the declination {row['declination_deg']}")
    if polar:
        convergence = float(lon) if float(lat) > 0 else -float(lon)
        check(abs(arrows.get("grid north", 1e9) - convergence) < 1e-3,
              f"{name}: grid north at {arrows.get('grid north')}, not {convergence}")
    caption = " ".join(t.text for g in root.iter(SVG + "g") if g.get("class") == "caption"
                       for t in g.iter(SVG + "text"))
    check("Annual change" in caption and "Compass" in caption, f"{name}: caption")


# Command, exit status, and a piece of what it prints on stderr.
PROBLEMS = [
    (["chart", "Declination", "-o", "x.svg"], 2,
     "quantity: 'Declination' is not one of declination|inclination|"),
    (["chart", "declination", "--step", "0", "-o", "x.svg"], 1,
     "--step: '0' is not between 0.25 and 10 degrees"),
    (["chart", "declination", "--step", "x", "-o", "x.svg"], 1, "--step: 'x' is not a number"),
    (["chart", "declination", "-o", "/nonexistent/x.svg"], 1,
     "cannot write '/nonexistent/x.svg': No such file or directory"),
    (["chart", "declination"], 2, "--output is required"),
    (["chart", "intensity", "--year", "2031", "--step", "10", "-o", "x.svg"], 0,
     "warning: time 2031.0000 is outside the model's span 1900.0 to 2030.0"),
    (["diagram", "--lat", "91", "--lon", "0", "-o", "x.svg"], 1,
     "--lat: '91' is not between -90 and 90"),
    (["diagram", "--lat", "10", "--lon", "0", "--date", "2026-02-30", "-o", "x.svg"], 1, "--date"),
]


def check_problems(boussa, work):
    for args, status, message in PROBLEMS:
        result = subprocess.run([boussa] + args, capture_output=True, text=True, timeout=60,
                                cwd=work)
        check(result.returncode == status and message in result.stderr,
              f"{' '.join(args)}: status {result.returncode}, {result.stderr.strip()!r}")
    result = subprocess.run([boussa, "diagram", "--lat", "60", "--lon", "5", "-o", "-"],
                            capture_output=True, text=True, timeout=60, cwd=work)
    check(result.returncode == 0 and result.stdout.startswith("<?xml"),
          "diagram -o - writes the SVG to standard output")


def read_png(path):
    """Width, height and the rows of pixels (RGB or RGBA bytes) of a PNG."""
    with open(path, "rb") as f:
        data = f.read()
    check(data[:8] == b"\x89PNG\r\n\x1a\n", f"{path}: a PNG")
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, colour = header[:4]
    channels = {2: 3, 6: 4}[colour]
    assert depth == 8
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for r in range(height):
        start = r * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        rows.append(bytes(line))
        previous = line
    return width, height, channels, rows


def render(svg_file, png_file, profile, least_inked):
    root = ET.parse(svg_file).getroot()
    width, height = int(float(root.get("width"))), int(float(root.get("height")))
    command = ["chromium", "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
               "--disable-background-networking", "--disable-component-update", "--disable-sync",
               "--hide-scrollbars", f"--user-data-dir={profile}",
               f"--window-size={width},{height}", f"--screenshot={png_file}", svg_file]
    if os.geteuid() == 0:
        command.insert(1, "--no-sandbox")
    subprocess.run(command, check=True, capture_output=True, timeout=120)
    w, h, channels, rows = read_png(png_file)
    check((w, h) == (width, height), f"{png_file}: {w}x{h}, not {width}x{height}")
    colours, inked = set(), 0
    for row in rows[::3]:
        for i in range(0, len(row), channels * 3):
            pixel = row[i:i + 3]
            colours.add(pixel)
            inked += pixel != b"\xff\xff\xff"
    sampled = len(rows[::3]) * len(range(0, len(rows[0]), channels * 3))
    print(f"{os.path.basename(png_file)}: {len(colours)} colours, "
          f"{100 * inked / sampled:.0f}% not white")
    check(len(colours) > 50, f"{png_file}: only {len(colours)} colours")
    check(inked > least_inked * sampled, f"{png_file}: nearly blank")


def main():
    if len(sys.argv) not in (2, 4) or (len(sys.argv) == 4 and sys.argv[2] != "--keep"):
        sys.exit(__doc__)
    boussa = os.path.abspath(sys.argv[1])
    keep = sys.argv[3] if len(sys.argv) == 4 else None
    with tempfile.TemporaryDirectory() as work:
        check_problems(boussa, work)
        pictures = []
        for name, interval, column in CHARTS:
            svg_file = os.path.join(work, name + ".svg")
            run(boussa, "chart", name, "--date", DATE, "-o", svg_file, cwd=work)
            check_chart(name, interval, column, svg_file, boussa, work)
            pictures.append(svg_file)
        for name, lat, lon in DIAGRAMS:
            svg_file = os.path.join(work, name + ".svg")
            run(boussa, "diagram", "--lat", lat, "--lon", lon, "--date", DATE, "-o", svg_file,
                cwd=work)
            check_diagram(name, lat, lon, svg_file, boussa, work)
            pictures.append(svg_file)
        for svg_file in pictures:
            png_file = svg_file[:-4] + ".png"
            # A chart is mostly map; a diagram mostly white page.
            least_inked = 0.01 if "diagram" in svg_file else 0.5
            render(svg_file, png_file, os.path.join(work, "profile"), least_inked)
            if keep:
                shutil.copy(png_file, keep)
    print(f"charts: {checks - len(failures)} passed, {len(failures)} failed")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
