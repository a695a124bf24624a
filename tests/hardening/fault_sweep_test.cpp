// Every fault the seam and the allocator can inject, one at a time, in identify, createReader, open and the
// colour table loader: each gives the answer these operations promise for it and leaves nothing held.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "front/geospot_analyzer.h"
#include "hardening/held_resources.h"
#include "reader/color_table.h"
#include "reader/geospot_reader.h"
#include "support/allocation_faults.h"
#include "support/fault_injection.h"
#include "support/geospot_fixture.h"
#include "support/quiet_stream.h"
#include "support/temp_dir.h"

namespace kaspotrd {
namespace {

using testing::OsCall;

// A fault point: the nth call of one seam operation, or the nth allocation through operator new.
struct FaultPoint {
    std::optional<OsCall> call;  // none: an allocation
    int nth;
};

std::string nameOf(const FaultPoint& point) {
    return (point.call ? testing::osCallName(*point.call) : "operator new") + std::string(" #") +
           std::to_string(point.nth);
}

void arm(const FaultPoint& point) {
    testing::resetFaults();
    testing::failNthAllocation(0);
    if (point.call) {
        testing::failNthCall(*point.call, point.nth);
    } else {
        testing::failNthAllocation(point.nth);
    }
}

// Whether the armed fault was reached by the calls made since arm().
bool reached(const FaultPoint& point) {
    std::int64_t made = point.call ? testing::callCount(*point.call) : testing::allocationCount();
    return made >= point.nth;
}

void disarm() {
    testing::resetFaults();
    testing::failNthAllocation(0);
}

// The answer an operation gives under one fault, and how its colour table ended.
enum class Table { notLooked, untouched, greyRamp, fromFile };
struct Outcome {
    std::int32_t answer = 0;  // identify: 0 or 2; createReader: 1 for a reader; open: 0 or 1
    bool threwBadAlloc = false;
    Table table = Table::notLooked;
    bool operator==(const Outcome& other) const {
        return answer == other.answer && threwBadAlloc == other.threwBadAlloc && table == other.table;
    }
};
std::ostream& operator<<(std::ostream& out, const Outcome& outcome) {
    const char* tables[] = {"-", "untouched", "grey ramp", "from file"};
    return out << "answer " << outcome.answer << (outcome.threwBadAlloc ? ", threw bad_alloc" : "") << ", table "
               << tables[static_cast<int>(outcome.table)];
}

// Colours no grey ramp has: entry i is (255 - i, i, 7).
ColorTable distinctColours() {
    ColorTable table;
    for (int i = 0; i < 256; ++i) {
        table[static_cast<std::size_t>(i)] =
            ColorEntry{static_cast<std::uint8_t>(255 - i), static_cast<std::uint8_t>(i), 7, 255};
    }
    return table;
}

bool sameTable(const ColorTable& a, const ColorTable& b) { return std::memcmp(a.data(), b.data(), sizeof a) == 0; }

Table tableKind(const ColorTable& table) {
    ColorTable grey;
    fillGreyRamp(grey);
    if (sameTable(table, grey)) {
        return Table::greyRamp;
    }
    return sameTable(table, distinctColours()) ? Table::fromFile : Table::untouched;
}

// A word longer than any string kept inside its own object, so that reading it allocates.
constexpr const char* longMapUnits = "MAPUNITS furlongs-per-fortnight\n";

enum class Operation { identify, createReader, open };

struct Scenario {
    const char* name;
    Operation operation;
    std::string header;
    std::vector<std::uint8_t> image;
    const char* clr;  // null: no such file
    const char* pal;
    // The outcome the operation promises when point fails.
    std::function<Outcome(const FaultPoint&)> expected;
    // SCENE.BIL and SCENE.HDR, whose header is found by listing the folder, in place of scene.bil and scene.hdr.
    bool upperCaseNames = false;
};

class FaultSweep {
public:
    explicit FaultSweep(const Scenario& scenario) : scenario_(scenario) {
        if (scenario.upperCaseNames) {
            imagePath_ = testing::writeImage(dir_, "SCENE", scenario.header, scenario.image, ".BIL");
            std::filesystem::rename(dir_.path("SCENE.hdr"), dir_.path("SCENE.HDR"));
        } else {
            imagePath_ = testing::writeImage(dir_, "scene", scenario.header, scenario.image);
        }
        if (scenario.clr != nullptr) {
            dir_.write("scene.clr", scenario.clr);
        }
        if (scenario.pal != nullptr) {
            dir_.write("scene.pal", scenario.pal);
        }
    }

    // Runs the operation from fresh objects with point failing; nullopt when the fault was not reached.
    std::optional<Outcome> run(const FaultPoint& point) {
        testing::QuietStream stream(imagePath_);
        testing::HeldResources before = testing::heldResources();
        std::optional<Outcome> outcome = runOnce(stream, point);
        testing::HeldResources after = testing::heldResources();
        EXPECT_EQ(after, before) << scenario_.name << ", " << nameOf(point) << " left something held";
        return outcome;
    }

private:
    std::optional<Outcome> runOnce(testing::QuietStream& stream, const FaultPoint& point) {
        GeoSpotAnalyzer analyzer;
        Outcome outcome;
        if (scenario_.operation == Operation::identify) {
            arm(point);
            outcome.answer = analyzer.identify(&stream, nullptr);
            bool wasReached = reached(point);
            disarm();
            return wasReached ? std::optional<Outcome>(outcome) : std::nullopt;
        }
        EXPECT_EQ(analyzer.identify(&stream, nullptr), kaRecognised) << scenario_.name;
        std::unique_ptr<KaFileReader, KaReleaser> reader;
        if (scenario_.operation == Operation::createReader) {
            arm(point);
            try {
                reader.reset(analyzer.createReader(&stream));
            } catch (const std::bad_alloc&) {
                outcome.threwBadAlloc = true;
            }
            outcome.answer = reader ? 1 : 0;
            bool wasReached = reached(point);
            disarm();
            return wasReached ? std::optional<Outcome>(outcome) : std::nullopt;
        }
        reader.reset(analyzer.createReader(&stream));
        arm(point);
        outcome.answer = reader->open(0);
        bool wasReached = reached(point);
        disarm();
        outcome.table = tableKind(static_cast<GeoSpotReader&>(*reader).currentDescription().colorTable);
        if (outcome.answer == 0) {
            std::vector<std::uint8_t> row(64);
            EXPECT_EQ(reader->readRow(0, row.data()), 0) << scenario_.name << ": a reader that did not open gave a row";
        }
        return wasReached ? std::optional<Outcome>(outcome) : std::nullopt;
    }

    const Scenario& scenario_;
    testing::TempDir dir_;
    std::string imagePath_;
};

Outcome answer(std::int32_t value, Table table = Table::notLooked) { return Outcome{value, false, table}; }

std::vector<Scenario> scenarios() {
    const std::vector<std::uint8_t> oneBand = testing::patternBytes(8, 1);
    const std::vector<std::uint8_t> threeBands = testing::patternBytes(24, 2);
    // One band: every allocation of open is the colour table loader's. Three bands: the word's is open's own.
    const std::string oneBandHeader = "NCOLS 4\nNROWS 2\nXDIM 2\nYDIM 2\nMAPUNITS feet\n";
    const std::string threeBandHeader = std::string("NCOLS 4\nNROWS 2\nNBANDS 3\nBAND_RGB 321\n") + longMapUnits;
    static const std::string colours = testing::distinctColorTableText();
    return {
        {"identify", Operation::identify, oneBandHeader, oneBand, nullptr, nullptr,
         [](const FaultPoint& point) {
             // A failed existence check leads to the listing, which still finds the header by its own name.
             return answer(point.call == OsCall::entryExists ? 2 : 0);
         }},
        {"identify, upper-case names", Operation::identify, oneBandHeader, oneBand, nullptr, nullptr,
         [](const FaultPoint& point) {
             // No SCENE.hdr exists, as a failed existence check says; a listing that fails anywhere finds nothing.
             return answer(point.call == OsCall::entryExists ? 2 : 0);
         },
         true},
        {"createReader", Operation::createReader, oneBandHeader, oneBand, nullptr, nullptr,
         [](const FaultPoint& point) {
             // The reader's storage (nothrow: null), then the copy of the header path (thrown on to the host).
             return point.nth == 1 ? answer(0) : Outcome{0, true, Table::notLooked};
         }},
        {"open, one band with a .clr file", Operation::open, oneBandHeader, oneBand, colours.c_str(), nullptr,
         [](const FaultPoint& point) {
             if (!point.call) {
                 return answer(0, Table::greyRamp);  // the colour table's path
             }
             bool header = point.nth == 1;
             switch (*point.call) {
                 case OsCall::openForReading:  // a .clr file that does not open leads to ".pal", absent here
                 case OsCall::createMapping:
                 case OsCall::mapView:
                     return header ? answer(0, Table::untouched) : answer(1, Table::greyRamp);
                 case OsCall::readFromStart:  // a file error, as when its length cannot be had
                 case OsCall::queryLength:    // a file error passes from the loader to open
                 case OsCall::allocateZeroed:
                     return answer(0, header ? Table::untouched : Table::greyRamp);
                 case OsCall::entryExists:  // the listing still finds the .clr file by its own name
                 case OsCall::directoryStamp:
                 case OsCall::openDirectory:
                 case OsCall::readDirectoryEntry:
                     return answer(1, Table::fromFile);
             }
             return answer(-1);
         }},
        {"open, one band with a .pal file", Operation::open, oneBandHeader, oneBand, nullptr, colours.c_str(),
         [](const FaultPoint& point) {
             if (!point.call) {
                 return answer(0, Table::greyRamp);
             }
             bool header = point.nth == 1;
             switch (*point.call) {
                 case OsCall::openForReading:  // #2 is the absent .clr file, #3 the .pal file
                     return header ? answer(0, Table::untouched)
                                   : answer(1, point.nth == 2 ? Table::fromFile : Table::greyRamp);
                 case OsCall::createMapping:
                 case OsCall::mapView:
                     return header ? answer(0, Table::untouched) : answer(1, Table::greyRamp);
                 case OsCall::readFromStart:
                 case OsCall::queryLength:
                 case OsCall::allocateZeroed:
                     return answer(0, header ? Table::untouched : Table::greyRamp);
                 case OsCall::entryExists:     // a failed listing for the absent .clr file leaves ".pal"
                 case OsCall::directoryStamp:  // no stamp: listed as if never kept
                 case OsCall::openDirectory:
                 case OsCall::readDirectoryEntry:
                     return answer(1, Table::fromFile);
             }
             return answer(-1);
         }},
        {"open, three bands", Operation::open, threeBandHeader, threeBands, colours.c_str(), nullptr,
         [](const FaultPoint&) {
             return answer(0, Table::untouched);
         }},  // the header, band buffers, the word
    };
}

TEST(FaultSweep, EveryInjectedFaultGivesItsAnswerAndLeavesNothingHeld) {
    testing::FaultScope seamFaults;
    testing::AllocationFaultScope allocationFaults;
    std::vector<std::optional<OsCall>> kinds(std::begin(testing::allOsCalls), std::end(testing::allOsCalls));
    kinds.push_back(std::nullopt);

    int injected = 0;
    for (const Scenario& scenario : scenarios()) {
        FaultSweep sweep(scenario);
        int points = 0;
        for (const std::optional<OsCall>& kind : kinds) {
            for (int nth = 1;; ++nth) {
                FaultPoint point{kind, nth};
                std::optional<Outcome> outcome = sweep.run(point);
                if (!outcome) {
                    break;
                }
                ++points;
                Outcome want = scenario.expected(point);
                EXPECT_EQ(*outcome, want) << scenario.name << ", " << nameOf(point);
            }
        }
        // A sweep that reaches no fault point tests nothing.
        EXPECT_GT(points, 0) << scenario.name;
        std::printf("%s: %d fault points\n", scenario.name, points);
        injected += points;
    }
    std::printf("fault points injected: %d\n", injected);
}

}  // namespace
}  // namespace kaspotrd
