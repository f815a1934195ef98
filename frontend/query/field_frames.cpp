/*
 * Turns a result's geodetic components into the geocentric frame, using one rotation for the field
 * and its rates.
 */
#include "query/field_frames.h"

namespace boussa_cli {

GeocentricComponents geocentric_components(const FieldQuery &query, const FieldResult &result,
                                           bool rates) {
  const FrameRotation rotation = ellipsoid_position(query.lat_deg, query.alt_km).rotation;
  const MagneticField &field = result.field;
  GeocentricComponents components{};
  components.field = spherical_vector({field.north, field.east, field.down}, rotation);
  // Without rates, result.change may never have been set, so it is not read and components.change
  // keeps its value-initialised state.
  if (rates) {
    const AnnualChange &change = result.change;
    components.change = spherical_vector({change.north, change.east, change.down}, rotation);
  }
  return components;
}

}  // namespace boussa_cli
