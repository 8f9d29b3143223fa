#pragma once

// TEMPORARY: a quick heuristic cover and cover check on on/off cubes for
// the encoding search's inner loop, until logic/ offers them without a
// don't-care set to complement. Same conventions as logic/cube.h.

#include <cstdint>
#include <functional>
#include <vector>

#include "logic/cube.h"

namespace ormelo::standin {

inline constexpr int32_t kMaxTableVariables = 16;

// A cover of the on cubes that touches no off cube, by expanding each on
// cube against the off set and dropping contained ones. Once stopped()
// says so, the cubes not yet expanded go in as they are: still a cover,
// just a larger one. steps, when given, grows by the work done.
Cover HeuristicCover(int32_t variables, const std::vector<Cube>& on, const std::vector<Cube>& off,
                     const std::function<bool()>& stopped = {}, int64_t* steps = nullptr);

// Whether the cover holds every point of the on cubes and none of the off
// cubes, worked out on cubes.
bool CoverImplements(const Cover& cover, const std::vector<Cube>& on, const std::vector<Cube>& off);

}  // namespace ormelo::standin
