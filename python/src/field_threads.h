// Evaluating a model at many points in several threads: the points split into
// pieces of consecutive points that the threads take in turn, each thread
// with a model set of its own.
#ifndef BOUSSA_PYTHON_FIELD_THREADS_H
#define BOUSSA_PYTHON_FIELD_THREADS_H

#include <cstddef>

#include "field_loop.h"
#include "python_model.h"

namespace boussa_python {

// field_in_threads - check every point (check_points), then evaluate the
// field at each (evaluate_points), in several threads.
//
// Given:   inputs   the points
//          places   where they lie, for naming a refused element
//          guards   as for check_points
//          threads  how many threads to use, 1 or more (never more than one a
//                   point)
//          model    the model: the calling thread evaluates with the object's
//                   own sets when they are free (PythonModel::with_models),
//                   every other thread with a copy of its own
// Returned: outputs  as evaluate_points gives them, the same bits whatever the
//                    number of threads
//           the warnings of check_points over all the points: the first of
//           each kind in C order, and how many there are
// Notes:   the points are split into pieces of consecutive points, several
//          a thread, that the threads take in turn as each finishes one.
//          Every piece is checked before any point is evaluated, and the
//          PointError thrown is that of the first point refused, as
//          check_points over all of them would throw. Each piece is evaluated
//          in order, so the library's caches serve it as they serve one
//          thread. Called without the GIL.
PointWarnings field_in_threads(const FieldInputs &inputs, const ElementPlaces &places, bool guards,
                               std::size_t threads, PythonModel &model,
                               const FieldOutputs &outputs);

}  // namespace boussa_python

#endif
