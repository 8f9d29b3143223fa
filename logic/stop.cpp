/*
 * Keeps a per-thread pointer to the current stop check, which must outlive its scope; scopes nest,
 * and every 64th StopPoint call under one asks it.
 */
#include "logic/stop.h"

#include <cstdint>

namespace ormelo {
namespace {

thread_local const std::function<bool()>* current = nullptr;
thread_local uint32_t calls = 0;

}  // namespace

StopScope::StopScope(const std::function<bool()>& check) : outer_(current) { current = &check; }

StopScope::~StopScope() { current = outer_; }

void StopPoint() {
  if (current == nullptr || (++calls & 63) != 0) return;
  if ((*current)()) throw MinimisationStopped{};
}

}  // namespace ormelo
