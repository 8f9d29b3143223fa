#pragma once

// What a module costs once Yosys and ABC have mapped it, as the flow after
// the pass would: run in a copy of the process whose module holds one
// candidate's logic.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "kernel/yosys.h"

namespace ormelo::yosys {

enum class Figure { Literals, AndNodes, Lut4, Lut6 };

const char* FigureName(Figure figure);

// Runs the work in a copy of this process and returns its figure; nullopt
// where the copy could not be made or the work failed in it. Whatever the
// work does to Yosys's state stays in the copy: the names it hands out
// (NEW_ID's counter, the free slots of new names, whose order decides how
// they sort), the names that passes make once and keep, and the memory.
// So every scratch run starts from the state the real install will find,
// and the install from the state Yosys's own flow would have: ABC's result
// moves with all of them. The work may change the design as it likes: it
// changes the copy's. (A copy of the module does not do: on some designs
// ABC maps a module read back from RTLIL, or cloned, to another count than
// the module itself.)
std::optional<int64_t> Apart(const std::function<int64_t()>& work);

// What Yosys has handed out so far: the counter behind NEW_ID and the free
// slots that new names take their place from, whose order decides how names
// sort. Restored after scratch work done in this process, the next names
// are those Yosys's own flow would hand out, but for names the work made
// once and kept; Apart leaves nothing behind.
class HandedOutNames {
 public:
  HandedOutNames();
  void Restore() const;

 private:
  int autoidx_;
  std::vector<int> free_;
  size_t slots_;
};

// Synthesises the module in its design (anything but literals) and counts
// the figure's cells in it: $_AND_ after `abc -g AND`, $lut after `abc -lut
// K`. For work in Apart's copy: the modules the module does not instantiate
// are removed first.
int64_t MeasureModule(Yosys::RTLIL::Module* module, Figure figure);

}  // namespace ormelo::yosys
