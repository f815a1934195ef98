#!/usr/bin/env python3
"""Converts Natural Earth's 110 m land polygons, as TopoJSON in the npm package
world-atlas (land-110m.json), into the tool's coastline file: one closed ring
a line, "lon lat" pairs in degrees with two decimals, after a header of '#'
lines. Rings that cross the antimeridian are made continuous in longitude
(so some reach beyond 180 or -180: a chart draws them also shifted by 360),
and a ring around a pole (Antarctica) is closed along that pole, so that every
ring fills as a plain polygon on an equirectangular chart. Holes (the Caspian
Sea) are rings of their own: fill with the even-odd rule.
Run once when the coastline is to be replaced:

    npm install world-atlas   # in a scratch directory
    tools/convert-coastline.py node_modules/world-atlas/land-110m.json data/coastline.txt
"""
import json
import sys


def decode_arcs(topology):
    """The arcs as lists of (lon, lat): TopoJSON quantises and delta-encodes them."""
    (scale_x, scale_y), (offset_x, offset_y) = topology["transform"]["scale"], topology["transform"]["translate"]
    arcs = []
    for arc in topology["arcs"]:
        x = y = 0
        points = []
        for dx, dy in arc:
            x += dx
            y += dy
            points.append((x * scale_x + offset_x, y * scale_y + offset_y))
        arcs.append(points)
    return arcs


def ring_points(ring, arcs):
    """A ring from its arc indices; ~i is arc i reversed, and each arc after the
    first repeats the last point of the one before."""
    points = []
    for index in ring:
        arc = arcs[index] if index >= 0 else arcs[~index][::-1]
        points.extend(arc if not points else arc[1:])
    return points


def continuous(points):
    """Longitudes without jumps of 360, centred on -180..180; a ring that
    circles a pole is closed along it."""
    out = [points[0]]
    for lon, lat in points[1:]:
        previous = out[-1][0]
        while lon - previous > 180:
            lon -= 360
        while lon - previous < -180:
            lon += 360
        out.append((lon, lat))
    lons = [lon for lon, _ in out]
    shift = -360 * round((min(lons) + max(lons)) / 2 / 360)
    out = [(lon + shift, lat) for lon, lat in out]
    if abs(out[-1][0] - out[0][0]) > 180:
        pole = -90.0 if sum(lat for _, lat in out) < 0 else 90.0
        out += [(out[-1][0], pole), (out[0][0], pole)]
    return out


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: convert-coastline.py land-110m.json coastline.txt")
    with open(sys.argv[1]) as source:
        topology = json.load(source)
    arcs = decode_arcs(topology)
    lines = []
    for geometry in topology["objects"]["land"]["geometries"]:
        polygons = geometry["arcs"] if geometry["type"] == "MultiPolygon" else [geometry["arcs"]]
        for polygon in polygons:
            for ring in polygon:
                text = []
                previous = None
                for lon, lat in continuous(ring_points(ring, arcs)):
                    pair = f"{lon:.2f} {lat:.2f}"
                    if pair != previous:
                        text.append(pair)
                    previous = pair
                if len(text) >= 4:
                    lines.append(" ".join(text))
    with open(sys.argv[2], "w") as out:
        out.write("# Land outlines: Natural Earth 1:110m land (public domain), from the npm\n")
        out.write("# package world-atlas 2.0.2 (land-110m.json), converted by\n")
        out.write("# tools/convert-coastline.py. One closed ring a line: lon lat pairs, degrees;\n")
        out.write("# longitudes continuous along a ring (draw also at +-360); fill even-odd.\n")
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
