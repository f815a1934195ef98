#!/usr/bin/env python3
"""The tool's charts and declination diagrams as a user gets them: each SVG
is parsed back (well-formed XML, the expected elements), the contour lines
are checked against the field that `boussa batch` gives at points taken from
their paths (taken back through the equirectangular and polar projections),
every line longer than 150 px is checked to carry a label of its level, and
each picture is rendered in headless Chromium, checked not to be blank, and
its labels' boxes measured there (getBBox and getCTM) and checked to overlap
no other label, pole marker, graticule label or the legend.

Usage: chart_render_test.py BOUSSA [--keep DIR]   (DIR receives the PNGs)
"""
import csv
import html
import io
import json
import math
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

# Charts: a name, the arguments after `chart`, the batch column that holds
# the charted value (None: no column, the annual change is checked in C++;
# nor for Robinson, whose projection C++ checks), the interval, whether the
# zones are shaded, and the height.
CHARTS = [
    ("declination", ["declination"], "declination_deg", 2.0, True, 0),
    ("inclination", ["inclination"], "inclination_deg", 2.0, False, 0),
    ("intensity", ["intensity"], "total_intensity_nt", 2000.0, False, 0),
    ("horizontal", ["horizontal"], "horizontal_intensity_nt", 2000.0, True, 0),
    ("declination-change", ["declination-change"], None, 2.0, False, 0),
    ("robinson", ["declination", "--projection", "robinson"], None, 2.0, True, 0),
    ("arctic", ["inclination", "--projection", "north-polar"], "inclination_deg", 2.0, False, 0),
    ("antarctic", ["declination", "--projection", "south-polar"], "declination_deg", 5.0, True, 0),
    ("arctic-declination", ["declination", "--projection", "north-polar", "--region",
                            "-180,180,70N,90N"], "declination_deg", 5.0, True, 0),
    ("europe", ["declination", "--region", "10W,30E,35N,60N"], "declination_deg", 1.0, True, 0),
    ("region-20x15", ["horizontal", "--region", "-5,15,40,55"], "horizontal_intensity_nt",
     500.0, True, 0),
    ("date-line", ["intensity", "--region", "160E,160W,45N,70N"], "total_intensity_nt",
     1000.0, False, 0),
    ("interval-5", ["declination", "--interval", "5", "--no-zones"], "declination_deg", 5.0,
     False, 0),
    ("at-400-km", ["intensity", "--alt", "400km"], "total_intensity_nt", 2000.0, False, 400),
    ("wide", ["inclination", "--width", "2000"], None, 2.0, False, 0),
]
DIAGRAMS = [("diagram-ottawa", "45.4", "-75.7", "polar"), ("diagram-svalbard", "78.2", "15.6", "polar"),
            ("diagram-mcmurdo", "-77.8", "166.7", "polar"), ("diagram-iqaluit-utm", "63.75", "-68.52", "utm")]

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


def subpaths(d):
    """The lines of an SVG path made of M, L and Z commands, each a list of
    points, a closed one ending at its start."""
    lines = []
    for piece in re.findall(r"M[^M]*", d):
        numbers = [float(n) for n in re.findall(r"-?\d+(?:\.\d+)?", piece)]
        points = list(zip(numbers[0::2], numbers[1::2]))
        if piece.rstrip().endswith("Z") and points:
            points.append(points[0])
        lines.append(points)
    return lines


def length(points):
    return sum(math.dist(a, b) for a, b in zip(points, points[1:]))


def distance_to_line(p, points):
    best = math.inf
    for a, b in zip(points, points[1:]):
        ax, ay = a
        dx, dy = b[0] - ax, b[1] - ay
        t = 0.0 if dx == dy == 0 else max(0.0, min(1.0, ((p[0] - ax) * dx + (p[1] - ay) * dy)
                                                   / (dx * dx + dy * dy)))
        best = min(best, math.dist(p, (ax + t * dx, ay + t * dy)))
    return best


class MapFrame:
    """The map of a chart: its projection, region and box, and the inverse of
    the equirectangular and whole-circle polar projections."""

    def __init__(self, root):
        group = next(g for g in root.iter(SVG + "g") if g.get("class") == "map")
        self.projection = group.get("data-projection")
        self.west, self.east, self.south, self.north = (float(v) for v in
                                                        group.get("data-region").split(","))
        box = group.find(SVG + "rect")
        self.x0, self.y0, self.width, self.height = (float(box.get(k)) for k in
                                                     ("x", "y", "width", "height"))

    def to_geo(self, x, y):
        if self.projection == "equirectangular":
            return (self.north - (self.north - self.south) * (y - self.y0) / self.height,
                    self.west + (self.east - self.west) * (x - self.x0) / self.width)
        if self.projection in ("north-polar", "south-polar") and self.east - self.west == 360:
            north = self.projection == "north-polar"
            edge = self.south if north else self.north
            edge_rho = 2 * math.tan(math.radians(90 - abs(edge)) / 2)
            dx = x - (self.x0 + self.width / 2)
            dy = y - (self.y0 + self.height / 2)
            rho = math.hypot(dx, dy) / (self.width / 2) * edge_rho
            lat = 90 - math.degrees(2 * math.atan(rho / 2))
            lon = (self.west + self.east) / 2 + math.degrees(math.atan2(dx, dy if north else -dy))
            return (lat if north else -lat, lon)
        return None


def check_chart(name, svg_file, column, interval, zones, alt_km, boussa, work):
    root = ET.parse(svg_file).getroot()
    check(root.tag == SVG + "svg", f"{name}: root element is svg")
    check(root.get("width") is None and root.get("height") is None and root.get("viewBox"),
          f"{name}: a viewBox and no fixed size")
    title = root.find(SVG + "title")
    check(title is not None and "IGRF14" in title.text and DATE in title.text,
          f"{name}: title names the model and the date")
    frame = MapFrame(root)
    contours = [g for g in root.iter(SVG + "g") if g.get("class") == "contour"]
    check(len(contours) >= 5, f"{name}: {len(contours)} contour levels")
    for group in contours:
        level = float(group.get("data-level"))
        check(abs(level / interval - round(level / interval)) < 1e-9,
              f"{name}: level {level} is a multiple of {interval}")
    shaded = {g.get("data-zone"): g for g in root.iter(SVG + "g") if g.get("class") == "zone"}
    check(set(shaded) == ({"unreliable", "caution"} if zones else set()),
          f"{name}: zones shaded {sorted(shaded)}")
    check(any(g.get("class") == "legend" for g in root.iter(SVG + "g")), f"{name}: a legend")

    # Every line longer than 150 px carries a label of its level, on it.
    labels = [t for t in root.iter(SVG + "text") if t.get("class") == "contour-label"]
    for t in labels:
        # The text says the level: its digits, and its sign or hemisphere.
        level = float(t.get("data-level"))
        digits = float(re.sub(r"[^0-9.]", "", t.text.split("\u2032")[0]))
        negative = t.text.startswith("\u2212") or t.text.endswith("W")
        check(abs(digits - abs(level)) < 1e-9 and (negative == (level < 0) or level == 0),
              f"{name}: label {t.text!r} says {level}")
    by_level = {}
    for t in labels:
        by_level.setdefault(float(t.get("data-level")), []).append(
            (float(t.get("x")), float(t.get("y"))))
    long_lines = unlabelled = 0
    for group in contours:
        level = float(group.get("data-level"))
        for line in subpaths(group.find(SVG + "path").get("d")):
            if length(line) <= 150:
                continue
            long_lines += 1
            if not any(distance_to_line(at, line) < 1.0 for at in by_level.get(level, [])):
                unlabelled += 1
                check(False, f"{name}: a line of {level} of {length(line):.0f} px from "
                             f"{line[0]} carries no label")
    print(f"{name}: {len(labels)} labels, {long_lines} lines longer than 150 px, "
          f"{unlabelled} of them unlabelled")
    check(len(labels) >= long_lines, f"{name}: {len(labels)} labels")
    if column is None:
        return

    # Points along the lines, back to longitude and latitude, through batch.
    samples = []
    for group in contours:
        level = float(group.get("data-level"))
        for line in subpaths(group.find(SVG + "path").get("d")):
            for x, y in line[:: max(1, len(line) // 4)]:
                lat, lon = frame.to_geo(x, y)
                if abs(lat) < 89.5:
                    samples.append((lat, lon, level))
    rows = "lat,lon,alt_km,date\n" + "".join(f"{lat:.5f},{lon:.5f},{alt_km},{DATE}\n"
                                             for lat, lon, _ in samples)
    result = run(boussa, "batch", "-", input=rows)
    values = [float(row[column]) for row in csv.DictReader(io.StringIO(result.stdout))]
    check(len(values) == len(samples) > 50, f"{name}: batch answered {len(values)} points")
    errors = sorted(abs(v - level) for v, (_, _, level) in zip(values, samples))
    median = errors[len(errors) // 2]
    ninetieth = errors[len(errors) * 9 // 10]
    print(f"{name}: {len(errors)} points on the lines, off their level by "
          f"median {median:.4g}, 90th percentile {ninetieth:.4g}")
    # A point is written to 0.1 px; the grid has 360 nodes across the map.
    check(median < 0.05 * interval, f"{name}: median {median} off the level")
    check(ninetieth < 0.25 * interval, f"{name}: 90th percentile {ninetieth} off the level")


def check_diagram(name, lat, lon, grid, svg_file, boussa, work):
    root = ET.parse(svg_file).getroot()
    arrows = {g.get("data-name"): float(g.get("data-angle"))
              for g in root.iter(SVG + "g") if g.get("class") == "arrow"}
    with_grid = grid == "utm" or abs(float(lat)) >= 55
    expected = {"true north", "magnetic north"} | ({"grid north"} if with_grid else set())
    check(set(arrows) == expected, f"{name}: arrows {sorted(arrows)}")
    check(arrows.get("true north") == 0, f"{name}: true north at 0")
    result = run(boussa, "batch", "-", input=f"lat,lon,alt_km,date\n{lat},{lon},0,{DATE}\n",
                 cwd=work)
    row = next(csv.DictReader(io.StringIO(result.stdout)))
    check(abs(arrows.get("magnetic north", 1e9) - float(row["declination_deg"])) < 1e-4,
          f"{name}: magnetic north at the declination {row['declination_deg']}")
    caption = " ".join(t.text for g in root.iter(SVG + "g") if g.get("class") == "caption"
                       for t in g.iter(SVG + "text"))
    check("Annual change" in caption and "Compass" in caption, f"{name}: caption")
    if grid == "polar" and with_grid:
        # Polar grid north is where the grid's meridian runs: the longitude
        # east of true north in the north, west of it in the south.
        convergence = float(lon) if float(lat) > 0 else -float(lon)
        check(abs(arrows.get("grid north", 1e9) - convergence) < 1e-3,
              f"{name}: grid north at {arrows.get('grid north')}, not {convergence}")
        check("Polar grid north (GN)" in caption and "Polar grid:" in caption,
              f"{name}: the caption names the polar grid: {caption!r}")
    if grid == "utm":
        # Iqaluit is in zone 19 (central meridian 69 W): the convergence is
        # close to the longitude difference times sin(latitude).
        rough = (float(lon) + 69) * math.sin(math.radians(float(lat)))
        check(abs(arrows.get("grid north", 1e9) - rough) < 0.01,
              f"{name}: UTM grid north at {arrows.get('grid north')}, not near {rough}")
        check("UTM zone 19V grid north (GN)" in caption and "central meridian 69\u00b0 W" in caption,
              f"{name}: the caption names the UTM zone: {caption!r}")


# Command, exit status, and a piece of what it prints on stderr.
PROBLEMS = [
    (["chart", "Declination", "-o", "x.svg"], 2,
     "quantity: 'Declination' is not one of declination|inclination|"),
    (["chart", "declination", "--step", "0", "-o", "x.svg"], 1,
     "--step: '0' is not between 0.01 and 10 degrees"),
    (["chart", "declination", "--step", "x", "-o", "x.svg"], 1, "--step: 'x' is not a number"),
    (["chart", "declination", "--step", "0.01", "-o", "x.svg"], 1,
     "grid nodes on this chart, more than 2000000"),
    (["chart", "declination", "--projection", "mercator", "-o", "x.svg"], 2,
     "--projection: 'mercator' is not one of equirectangular|robinson|north-polar|south-polar"),
    (["chart", "declination", "--region", "10W,30E,35N", "-o", "x.svg"], 1,
     "--region: '10W,30E,35N' is not four angles west,east,south,north separated by commas"),
    (["chart", "declination", "--region", "10W,30E,95N,60N", "-o", "x.svg"], 1,
     "--region's south edge: '95N' is not between -90 and 90"),
    (["chart", "declination", "--region", "10X,30E,35N,60N", "-o", "x.svg"], 1,
     "--region's west edge: '10X' is not a number or an angle"),
    (["chart", "declination", "--region", "400,10,0,10", "-o", "x.svg"], 1,
     "--region's west edge: '400' is not between -360 and 360"),
    (["chart", "declination", "--region", "10W,10W,35N,60N", "-o", "x.svg"], 1,
     "--region: the west and east edges are the same longitude"),
    (["chart", "declination", "--region", "10W,30E,60N,35N", "-o", "x.svg"], 1,
     "--region: the south edge '60N' is not south of the north edge '35N'"),
    (["chart", "declination", "--projection", "south-polar", "--region", "0,90,-80,10", "-o",
      "x.svg"], 1, "a south-polar chart shows the southern hemisphere"),
    (["chart", "declination", "--interval", "-2", "-o", "x.svg"], 1,
     "--interval: '-2' is not above 0"),
    (["chart", "declination", "--width", "300", "-o", "x.svg"], 1,
     "--width: '300' is not a whole number from 640 to 4000"),
    (["chart", "declination", "--alt", "12", "-o", "x.svg"], 1, "--alt: '12' has no unit"),
    (["chart", "declination", "-o", "/nonexistent/x.svg"], 1,
     "cannot write '/nonexistent/x.svg': No such file or directory"),
    (["chart", "declination"], 2, "--output is required"),
    (["chart", "intensity", "--year", "2031", "--step", "10", "-o", "x.svg"], 0,
     "warning: time 2031.0000 is outside the model's span 1900.0 to 2030.0"),
    (["diagram", "--lat", "91", "--lon", "0", "-o", "x.svg"], 1,
     "--lat: '91' is not between -90 and 90"),
    (["diagram", "--lat", "10", "--lon", "0", "--date", "2026-02-30", "-o", "x.svg"], 1, "--date"),
    (["diagram", "--lat", "85", "--lon", "0", "--grid", "utm", "-o", "x.svg"], 1,
     "--grid utm: latitude 85.00\u00b0 N is north of 84\u00b0 N, where UTM ends"),
    (["diagram", "--lat", "-80.5", "--lon", "0", "--grid", "utm", "-o", "x.svg"], 1,
     "--grid utm: latitude 80.50\u00b0 S is south of 80\u00b0 S, where UTM ends"),
    (["diagram", "--lat", "45", "--lon", "0", "--grid", "lambert", "-o", "x.svg"], 2,
     "--grid: 'lambert' is not one of polar|utm"),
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


def chromium(profile, *arguments):
    """Runs headless Chromium (without its sandbox only as root, where it
    refuses to start with one) and returns what it prints."""
    command = ["chromium", "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
               "--disable-background-networking", "--disable-component-update", "--disable-sync",
               "--hide-scrollbars", f"--user-data-dir={profile}", *arguments]
    if os.geteuid() == 0:
        command.insert(1, "--no-sandbox")
    return subprocess.run(command, check=True, capture_output=True, text=True,
                          timeout=120).stdout


def view_box_size(svg_file):
    root = ET.parse(svg_file).getroot()
    _, _, width, height = (float(v) for v in root.get("viewBox").split())
    return round(width), round(height)


def render(svg_file, png_file, profile, least_inked):
    width, height = view_box_size(svg_file)
    chromium(profile, f"--window-size={width},{height}", f"--screenshot={png_file}", svg_file)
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


# Measures, in the page, the corners of each text's box as drawn (its
# getBBox through its getCTM, the rotation included) in the SVG's own units.
MEASURE = """
const svg = document.querySelector('svg');
const box = svg.viewBox.baseVal;
svg.setAttribute('width', box.width);
svg.setAttribute('height', box.height);
function corners(element) {
  const b = element.getBBox(), m = element.getCTM();
  return [[b.x, b.y], [b.x + b.width, b.y], [b.x + b.width, b.y + b.height], [b.x, b.y + b.height]]
      .map(([x, y]) => [m.a * x + m.c * y + m.e, m.b * x + m.d * y + m.f]);
}
const all = selector => [...svg.querySelectorAll(selector)].map(corners);
const result = {
  labels: [...svg.querySelectorAll('text.contour-label')].map(
      t => ({level: t.getAttribute('data-level'), text: t.textContent, corners: corners(t)})),
  marks: all('g.dip-pole circle').concat(all('g.dip-pole text')),
  graticule: all('g.graticule-labels text'),
  legend: all('g.legend'),
};
document.body.innerHTML = '<pre id="result"></pre>';
document.getElementById('result').textContent = JSON.stringify(result);
"""


def quads_overlap(a, b):
    """Whether two convex quadrilaterals share an area (separating axes)."""
    for quad in (a, b):
        for (x1, y1), (x2, y2) in zip(quad, quad[1:] + quad[:1]):
            nx, ny = y1 - y2, x2 - x1
            pa = [nx * x + ny * y for x, y in a]
            pb = [nx * x + ny * y for x, y in b]
            scale = math.hypot(nx, ny) or 1
            if max(pa) - min(pb) < 0.01 * scale or max(pb) - min(pa) < 0.01 * scale:
                return False
    return True


def check_label_boxes(name, svg_file, work, profile):
    with open(svg_file, encoding="utf-8") as f:
        picture = f.read()
    picture = picture[picture.index("<svg"):]
    page = os.path.join(work, name + "-measure.html")
    with open(page, "w", encoding="utf-8") as f:
        f.write('<!DOCTYPE html><html><head><meta charset="utf-8"></head><body style="margin:0">'
                + picture + "<script>" + MEASURE + "</script></body></html>")
    dom = chromium(profile, "--virtual-time-budget=5000", "--dump-dom", page)
    found = re.search(r'<pre id="result">(.*?)</pre>', dom, re.S)
    if not check(found is not None, f"{name}: the page measured the labels"):
        return
    measured = json.loads(html.unescape(found.group(1)))
    labels = measured["labels"]
    check(len(labels) > 0, f"{name}: labels measured")
    others = [("pole marker", q) for q in measured["marks"]] + \
             [("graticule label", q) for q in measured["graticule"]] + \
             [("legend", q) for q in measured["legend"]]

    def reach(quad):
        xs = [p[0] for p in quad]
        ys = [p[1] for p in quad]
        return min(xs), max(xs), min(ys), max(ys)

    def near(a, b):
        ra, rb = reach(a), reach(b)
        return ra[0] <= rb[1] and rb[0] <= ra[1] and ra[2] <= rb[3] and rb[2] <= ra[3]

    overlaps = 0
    for i, a in enumerate(labels):
        for b in labels[i + 1:]:
            if near(a["corners"], b["corners"]) and quads_overlap(a["corners"], b["corners"]):
                overlaps += 1
                check(False, f"{name}: labels {a['text']} at {a['corners'][0]} and {b['text']} "
                             f"at {b['corners'][0]} overlap")
        for what, quad in others:
            if near(a["corners"], quad) and quads_overlap(a["corners"], quad):
                overlaps += 1
                check(False, f"{name}: label {a['text']} at {a['corners'][0]} overlaps a {what}")
    print(f"{name}: {len(labels)} label boxes measured in Chromium, {overlaps} overlaps")
    check(overlaps == 0, f"{name}: no label overlaps another or a mark")


def main():
    if len(sys.argv) not in (2, 4) or (len(sys.argv) == 4 and sys.argv[2] != "--keep"):
        sys.exit(__doc__)
    boussa = os.path.abspath(sys.argv[1])
    keep = sys.argv[3] if len(sys.argv) == 4 else None
    with tempfile.TemporaryDirectory() as work:
        profile = os.path.join(work, "profile")
        check_problems(boussa, work)
        pictures = []
        for name, arguments, column, interval, zones, alt_km in CHARTS:
            svg_file = os.path.join(work, name + ".svg")
            run(boussa, "chart", *arguments, "--date", DATE, "-o", svg_file, cwd=work)
            check_chart(name, svg_file, column, interval, zones, alt_km, boussa, work)
            check_label_boxes(name, svg_file, work, profile)
            pictures.append(svg_file)
        wide = ET.parse(os.path.join(work, "wide.svg")).getroot()
        check(wide.get("viewBox").split()[2] == "2000", "--width 2000: a viewBox 2000 wide")
        footer = " ".join(t.text for t in ET.parse(os.path.join(work, "at-400-km.svg")).iter(SVG + "text"))
        check("400 km above the ellipsoid" in footer, "--alt 400km: the chart says its height")
        high = run(boussa, "diagram", "--lat", "46", "--lon", "7", "--alt", "3500m", "--date",
                   DATE, "-o", "-", cwd=work).stdout
        check("46.00\u00b0 N, 7.00\u00b0 E, 3.5 km above the ellipsoid" in high,
              "--alt 3500m: the diagram says its height")
        for name, lat, lon, grid in DIAGRAMS:
            svg_file = os.path.join(work, name + ".svg")
            run(boussa, "diagram", "--lat", lat, "--lon", lon, "--grid", grid, "--date", DATE,
                "-o", svg_file, cwd=work)
            check_diagram(name, lat, lon, grid, svg_file, boussa, work)
            pictures.append(svg_file)
        for svg_file in pictures:
            png_file = svg_file[:-4] + ".png"
            # A chart is mostly map; a diagram mostly white page.
            least_inked = 0.01 if "diagram" in svg_file else 0.5
            render(svg_file, png_file, profile, least_inked)
            if keep:
                shutil.copy(png_file, keep)
    print(f"charts: {checks - len(failures)} passed, {len(failures)} failed")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
