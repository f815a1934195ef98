#!/usr/bin/env python3
"""Loads the Boussa model and prints the main field at a few places, through
the ctypes module boussa.py beside this script; the same table as the C
example examples/c/field_at_places.c.

Usage: field_at_places.py [decimal-year]    (default 2026.0)

Environment: BOUSSA_DATA, the directory of wmm.dat (the installed model is
<prefix>/share/boussa/wmm.dat); BOUSSA_LIBRARY, the path of libboussa.so.1
when the loader does not find it. Exits 1 when the model cannot be loaded.
"""

import signal
import sys

import boussa

PLACES = [
    # name, geodetic latitude and longitude (degrees), height (km)
    ("Ottawa", 45.4, -75.7, 0.07),
    ("Quito", -0.22, -78.5, 2.85),
    ("Cape Town", -33.9, 18.4, 0.0),
    ("Longyearbyen", 78.22, 15.65, 0.0),
    ("McMurdo Station", -77.85, 166.67, 0.0),
    ("over Singapore", 1.35, 103.82, 400.0),
]


def main():
    year = float(sys.argv[1]) if len(sys.argv) > 1 else 2026.0
    try:
        epoch = boussa.load()
    except boussa.BoussaError as error:
        print(f"field_at_places.py: {error}", file=sys.stderr)
        return 1
    print("model epoch %.2f, year %.2f" % (epoch, year))
    print("%-16s %7s %8s %7s %9s %9s %10s %9s"
          % ("place", "lat", "lon", "alt km", "decl", "incl", "total", "grid var"))
    for i, (name, lat, lon, alt_km) in enumerate(PLACES):
        f = boussa.field(lat, lon, alt_km, year)
        grid = "-" if f.grid_variation is None else "%.3f" % f.grid_variation
        print("%-16s %7.2f %8.2f %7.2f %9.3f %9.3f %10.1f %9s"
              % (name, lat, lon, alt_km, f.declination, f.inclination, f.total_intensity, grid))
        if f.out_of_span and i == 0:  # once, as the C example's library reports it
            print("note: %.2f is outside the five years that begin at the model epoch" % year)
    return 0


if __name__ == "__main__":
    # A reader that stops early (| head) ends the program quietly, as it does
    # a C program, rather than in a BrokenPipeError.
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)
    sys.exit(main())
