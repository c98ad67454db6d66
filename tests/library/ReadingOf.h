#pragma once

#include <string>
#include <vector>

#include "decision/CandidateReadings.h"

// The reading of `charset` among the candidates a decision made; null when
// it made none.
inline const Tarsel::Core::decision::CandidateReading*
Reading(const std::vector<Tarsel::Core::decision::CandidateReading>& readings, const char* charset) {
  for (const Tarsel::Core::decision::CandidateReading& reading : readings)
    if (std::string(reading.row->name) == charset)
      return &reading;
  return nullptr;
}
