// The pipeline as a library: what a run returns and which kind of error it
// reports, without the command line around it.

#include "run/run.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>

#include "optimum/optimum.h"
#include "tests/support/temp_file.h"

namespace ormelo {
namespace {

const char* const kExampleCells = "E,E,B,F,A,D,A,,C,E,D,B,F,G,A,";

std::optional<EncodingResult> Broken(const Machine&, const EncodingOptions&) {
  throw std::logic_error("a cover disagrees");
}

ErrorKind KindOf(const RunOptions& options, OptimumFinder finder = &FindOptimum) {
  std::ostringstream out;
  std::ostringstream err;  // the file's warnings, if any
  try {
    ormelo::Run(options, out, err, finder);
  } catch (const RunError& error) {
    EXPECT_EQ(out.str(), "") << "printed before the error";
    return error.kind();
  }
  ADD_FAILURE() << "no error";
  return ErrorKind::Usage;
}

TEST(Run, SearchedRefusedAndEachKindOfError) {
  std::ostringstream out;
  RunOptions options;
  options.cells = kExampleCells;
  EXPECT_TRUE(ormelo::Run(options, out, out, &FindOptimum));
  EXPECT_EQ(out.str().substr(0, 18), "5 solutions found\n");
  options.cells = "B,C,D,E,A,,,,C,D,E,A,B,,,";  // five states
  EXPECT_FALSE(ormelo::Run(options, out, out, &FindOptimum));

  options.cells = kExampleCells;
  options.optimum = true;
  options.reset = 7;  // H: the example has seven states
  EXPECT_EQ(KindOf(options), ErrorKind::Refused);
  options.reset = kNoState;
  EXPECT_EQ(KindOf(options, &Broken), ErrorKind::Internal);

  RunOptions missing;
  missing.table = "/nonexistent/table.txt";
  EXPECT_EQ(KindOf(missing), ErrorKind::File);

  RunOptions kiss2;
  kiss2.table = std::string(ORMELO_TEST_DATA) + "/detector.kiss2";
  kiss2.kiss2 = true;
  kiss2.optimum = true;
  kiss2.resetName = "nowhere";
  EXPECT_EQ(KindOf(kiss2), ErrorKind::Usage);

  RunOptions export3;
  export3.cells = kExampleCells;
  export3.exportFormat = ExportFormat::Kiss2;
  export3.solution = 6;
  EXPECT_EQ(KindOf(export3), ErrorKind::Refused);
}

// In a batch a refused line is that line's error and the run goes on; a
// defect stops it and says where.
TEST(Run, BatchLinesAndWhereADefectStops) {
  const test::TempFile batch(std::string("A,B\n") + kExampleCells + "\n" + kExampleCells + "\n");
  RunOptions options;
  options.batch = batch.name();
  options.reset = 7;
  std::ostringstream out;
  EXPECT_FALSE(ormelo::Run(options, out, out, &FindOptimum));
  EXPECT_EQ(out.str().substr(0, 47), "line 1\nneeds 16 comma-separated fields, got 2\n\n");
  EXPECT_NE(out.str().find("line 3\nreset state H is not a state of this table (7 states)\n"),
            std::string::npos);

  options.reset = kNoState;
  options.optimum = true;
  std::ostringstream partial;
  try {
    ormelo::Run(options, partial, partial, &Broken);
    ADD_FAILURE() << "no error";
  } catch (const RunError& error) {
    EXPECT_EQ(error.kind(), ErrorKind::Internal);
    EXPECT_EQ(error.where(), "line 2: ");
  }
  EXPECT_EQ(partial.str(), "line 1\nneeds 16 comma-separated fields, got 2\n");
}

}  // namespace
}  // namespace ormelo
