#include "yosys/fsm_figure.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace ormelo::yosys {

using namespace Yosys;

const char* FigureName(Figure figure) {
  switch (figure) {
    case Figure::Literals: return "literals";
    case Figure::AndNodes: return "and";
    case Figure::Lut4: return "lut4";
    case Figure::Lut6: return "lut6";
  }
  return "?";
}

std::optional<int64_t> Apart(const std::function<int64_t()>& work) {
  // Whatever waits in the buffers would be written twice.
  log_flush();
  std::fflush(nullptr);
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return std::nullopt;
  const pid_t child = fork();
  if (child < 0) {
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    return std::nullopt;
  }
  if (child == 0) {
    close(pipeEnds[0]);
    int64_t figure = -1;
    try {
      figure = work();
    } catch (...) {
      figure = -1;
    }
    const ssize_t written = write(pipeEnds[1], &figure, sizeof figure);
    // No destructors, no atexit handlers, no buffers flushed: they are the
    // parent's.
    _exit(written == static_cast<ssize_t>(sizeof figure) ? 0 : 1);
  }
  close(pipeEnds[1]);
  int64_t figure = -1;
  size_t got = 0;
  while (got < sizeof figure) {
    const ssize_t n =
        read(pipeEnds[0], reinterpret_cast<char*>(&figure) + got, sizeof figure - got);
    if (n > 0) {
      got += static_cast<size_t>(n);
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  close(pipeEnds[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (got != sizeof figure || figure < 0) return std::nullopt;
  return figure;
}

HandedOutNames::HandedOutNames()
    : autoidx_(autoidx),
      free_(RTLIL::IdString::global_free_idx_list_),
      slots_(RTLIL::IdString::global_id_storage_.size()) {}

void HandedOutNames::Restore() const {
  autoidx = autoidx_;
  const std::vector<char*>& storage = RTLIL::IdString::global_id_storage_;
  // New names take the last free slot first; the slots added since are
  // taken after the saved ones and lowest first, as slots added then would
  // be. A slot a name still holds (one made once and kept, as ID() does)
  // stays out.
  std::vector<int> free;
  for (size_t i = storage.size(); i > slots_; --i)
    if (storage[i - 1] == nullptr) free.push_back(static_cast<int>(i - 1));
  for (int i : free_)
    if (storage.at(static_cast<size_t>(i)) == nullptr) free.push_back(i);
  RTLIL::IdString::global_free_idx_list_ = std::move(free);
}

int64_t MeasureModule(RTLIL::Module* module, Figure figure) {
  // synth's steps after its first label (hierarchy would pick a top of its
  // own); its fsm maps any other FSM of the module.
  std::string script;
  IdString counted = ID($lut);
  switch (figure) {
    case Figure::AndNodes:
      script = "tee -q synth -run coarse:check; tee -q abc -g AND";
      counted = ID($_AND_);
      break;
    case Figure::Lut4: script = "tee -q synth -lut 4 -run coarse:check"; break;
    default: script = "tee -q synth -lut 6 -run coarse:check"; break;
  }
  // synth takes only a whole design: the modules this one does not reach
  // go, the rest are mapped along.
  RTLIL::Design* design = module->design;
  pool<RTLIL::IdString> reached = {module->name};
  std::vector<RTLIL::Module*> todo = {module};
  while (!todo.empty()) {
    RTLIL::Module* m = todo.back();
    todo.pop_back();
    for (auto cell : m->cells())
      if (RTLIL::Module* sub = design->module(cell->type))
        if (reached.insert(sub->name).second) todo.push_back(sub);
  }
  std::vector<RTLIL::Module*> unreached;
  for (auto m : design->modules())
    if (!reached.count(m->name)) unreached.push_back(m);
  for (RTLIL::Module* m : unreached) design->remove(m);
  Pass::call(design, script);
  int64_t count = 0;
  for (auto cell : module->cells())
    if (cell->type == counted) ++count;
  return count;
}

}  // namespace ormelo::yosys
