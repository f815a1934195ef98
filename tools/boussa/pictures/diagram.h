// The declination diagram of map margins as SVG: true north, magnetic north
// and, where defined, grid north, with their angles, the annual change, the
// place and the date.
#ifndef BOUSSA_CLI_PICTURES_DIAGRAM_H
#define BOUSSA_CLI_PICTURES_DIAGRAM_H

#include <string>

#include "pictures/chart.h"
#include "query/annual_change.h"
#include "query/magnetic_field.h"

namespace boussa_cli {

// render_diagram - the diagram as an SVG document (620 x 700 px).
//
// Given:   query    the place and time
//          field    the field there (library's declination and grid variation)
//          change   its annual change (evaluate_annual_change)
//          caption  model and time for the caption
// Returned: the document
// Notes:
//  1. Angles are drawn to scale, east clockwise: magnetic north at the
//     declination D, grid north at D - grid variation (where the library
//     defines the grid variation, |latitude| >= 55 degrees).
//  2. Where the compass is unreliable (compass.h), magnetic north is dashed.
//  3. The arrows are <g class="arrow" data-name="true north|magnetic
//     north|grid north" data-angle="degrees">.
std::string render_diagram(const FieldQuery &query, const MagneticField &field,
                           const AnnualChange &change, const ChartCaption &caption);

}  // namespace boussa_cli

#endif
