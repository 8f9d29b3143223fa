// Covers and checks of functions given by their on and off cubes: the
// inner loop of a search that costs whole encodings beyond truth tables.
#include <algorithm>

#include "logic/sop.h"

namespace ormelo {

namespace {

// Whether q lies within the union of the cubes: split on a variable some
// touching cube cares for until one cube holds each part.
bool CubeInCover(const Cube& q, const std::vector<const Cube*>& cubes) {
  std::vector<const Cube*> touching;
  for (const Cube* c : cubes) {
    if (!c->Overlaps(q)) continue;
    if (c->Contains(q)) return true;
    touching.push_back(c);
  }
  if (touching.empty()) return false;
  const uint64_t split = touching.front()->care & ~q.care;
  const uint64_t bit = split & (~split + 1);
  return CubeInCover(Cube{q.value, q.care | bit}, touching) &&
         CubeInCover(Cube{q.value | bit, q.care | bit}, touching);
}

}  // namespace

Cover ExpandedCover(const OnOffFunction& f, const std::function<bool()>& stopped, int64_t* steps) {
  std::vector<Cube> grown;
  int64_t work = 0;
  bool stop = false;
  for (const Cube& c : f.on) {
    // Each expansion is a few thousand steps at most on a large machine.
    stop = stop || (stopped && stopped());
    if (stop) {
      grown.push_back(c);
      continue;
    }
    bool held = false;
    for (const Cube& g : grown) held = held || g.Contains(c);
    work += static_cast<int64_t>(grown.size());
    if (held) continue;
    Cube e = c;
    for (int v = f.variables - 1; v >= 0; --v) {
      const uint64_t bit = uint64_t{1} << v;
      if ((e.care & bit) == 0) continue;
      const Cube wider{e.value & ~bit, e.care & ~bit};
      bool clash = false;
      for (const Cube& o : f.off) {
        ++work;
        if (o.Overlaps(wider)) {
          clash = true;
          break;
        }
      }
      if (!clash) e = wider;
    }
    grown.push_back(e);
  }
  // A step is some tens of nanoseconds of work; a cube compared, a few.
  if (steps != nullptr) *steps += (work + static_cast<int64_t>(grown.size() * grown.size())) / 16;
  std::sort(grown.begin(), grown.end());
  grown.erase(std::unique(grown.begin(), grown.end()), grown.end());
  Cover cover;
  cover.variables = f.variables;
  if (stop) {
    cover.cubes = std::move(grown);
    return cover;
  }
  for (size_t i = 0; i < grown.size(); ++i) {
    bool inside = false;
    for (size_t j = 0; j < grown.size() && !inside; ++j)
      inside = j != i && grown[j].Contains(grown[i]);
    if (!inside) cover.cubes.push_back(grown[i]);
  }
  // A cover that is everything is the constant 1.
  for (const Cube& c : cover.cubes)
    if (c.care == 0) cover.cubes = {Cube{0, 0}};
  return cover;
}

bool Implements(const Cover& cover, const OnOffFunction& f) {
  for (const Cube& c : cover.cubes)
    for (const Cube& o : f.off)
      if (c.Overlaps(o)) return false;
  std::vector<const Cube*> cubes;
  for (const Cube& c : cover.cubes) cubes.push_back(&c);
  for (const Cube& o : f.on)
    if (!CubeInCover(o, cubes)) return false;
  return true;
}

}  // namespace ormelo
