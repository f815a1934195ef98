// The declination diagram of map margins as SVG: true north, magnetic north
// and, where defined, grid north, with their angles, the annual change, the
// place and the date.
#ifndef BOUSSA_CLI_PICTURES_DIAGRAM_H
#define BOUSSA_CLI_PICTURES_DIAGRAM_H

#include <optional>
#include <string>

#include "pictures/chart.h"
#include "query/annual_change.h"
#include "query/magnetic_field.h"

namespace boussa_cli {

// The grid whose north a diagram shows.
struct DiagramGrid {
  std::string name;        // "polar grid north", "UTM zone 19V grid north"
  std::string what;        // a sentence saying what the grid is
  double convergence_deg;  // grid north from true north, east clockwise
};

// polar_diagram_grid - the polar grid at a place, where the library defines
// the grid variation (|latitude| >= 55 degrees): its north is the
// direction of the 0 meridian (of 180 in the south) across a polar
// stereographic chart, at D - grid variation from true north.
std::optional<DiagramGrid> polar_diagram_grid(const MagneticField &field);

// utm_diagram_grid - the UTM grid at a place (utm_zone; its latitude within
// UTM's limits): its north along the zone's central meridian, at the
// meridian convergence from true north.
DiagramGrid utm_diagram_grid(double lat_deg, double lon_deg);

// render_diagram - the diagram as an SVG document (620 x 700 px viewBox).
//
// Given:   query    the place and time
//          field    the field there
//          change   its annual change (evaluate_annual_change)
//          grid     the grid whose north is shown, if any
//          caption  model and time for the caption
// Returned: the document
// Notes:
//  1. Angles are drawn to scale, east clockwise: magnetic north at the
//     declination D, grid north at the grid's convergence, and the caption
//     names the grid, says what it is and gives the grid magnetic angle
//     (D - convergence: the grid variation of the polar grid).
//  2. Where the compass is unreliable (compass.h), magnetic north is dashed.
//  3. The arrows are <g class="arrow" data-name="true north|magnetic
//     north|grid north" data-angle="degrees">.
std::string render_diagram(const FieldQuery &query, const MagneticField &field,
                           const AnnualChange &change, const std::optional<DiagramGrid> &grid,
                           const ChartCaption &caption);

}  // namespace boussa_cli

#endif
