// Written by scripts/make-calibration from decision/calibration/held-out-counts.tsv
// (22251 held-out samples); do not edit: count again, or change the rules, and run
// the script again.

#include "CalibrationTable.h"

#include <iterator>

namespace Tarsel::Core::decision {
namespace {

// By the leading charset's prior, the least evidence (characters scored
// where the readings differ) from which a margin holds, in bits; no
// margin (UINT32_MAX) where the held-out set saw a wrong leader at every lead.
const CalibratedMargin kMargins[] = {
    {0, 1, UINT32_MAX},
    {0, 2, 10},
    {0, 6, 8},
    {0, 768, 6},
    {0, 1024, 1},
    {6, 1, UINT32_MAX},
    {6, 2, 12},
    {6, 8, 1},
};

// By kind (syllables or not), the least evidence from which a reading
// may cost up to this many bits a character and be text.
const CalibratedFloor kFloors[] = {
    {false, 1, 12},
    {false, 1024, 14},
    {true, 1, 15},
    {true, 32, 17},
    {true, 48, 21},
};

// By language (its tag), the least evidence from which a reading in it
// may cost up to this many bits a character and be text, where that is
// less than its kind's floor: under what noise read as it costs.
const CalibratedLanguageFloor kLanguageFloors[] = {
    {"vi", 1, 10},
    {"vi", 96, 11},
    {"vi", 192, 12},
    {"vi", 1024, 14},
};

} // namespace

const CalibratedMargin* CalibratedMargins() { return kMargins; }
std::size_t CalibratedMarginCount() { return std::size(kMargins); }
const CalibratedFloor* CalibratedFloors() { return kFloors; }
std::size_t CalibratedFloorCount() { return std::size(kFloors); }
const CalibratedLanguageFloor* CalibratedLanguageFloors() { return kLanguageFloors; }
std::size_t CalibratedLanguageFloorCount() { return std::size(kLanguageFloors); }

} // namespace Tarsel::Core::decision
