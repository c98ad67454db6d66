#pragma once

#include <memory>
#include <string>

#include "CharsetTable.h"
#include "IconvConverter.h"

namespace Tarsel::Core::detail {

// A converter with the table of its charset, probed on first use.
struct CachedConverter {
  Converter converter;
  std::unique_ptr<CharsetTable> table;
  bool probed = false;
  // Resetting the converter brings back all of its initial state: true
  // only where a path proved the charset stateless (its table, or UTF-8).
  // glibc's UTF-16 and UTF-32 converters, for one, keep the byte order of
  // the last mark they saw through a reset.
  bool resettable = false;

  CharsetTable* Table() {
    if (!probed) {
      table = CharsetTable::Probe(Handle(converter));
      probed = true;
    }
    return table.get();
  }
};

// The calling thread's converter for a charset, held for one conversion.
// Each thread keeps the converters (and tables) of the last few charsets it
// converted from, so that many files pay for opening glibc's converter
// modules and for the probe once; a lease takes one out of the thread's
// cache, or opens it, and puts it back, in its initial state, at the end.
// A converter that a reset may not bring back to it is replaced by a fresh
// one, opened before the old one is closed, so that glibc keeps the module.
class ConverterLease {
public:
  using Open = Converter (*)(const std::string& charset);

  ConverterLease(const std::string& charset, Open open);
  ~ConverterLease();
  ConverterLease(const ConverterLease&) = delete;
  ConverterLease& operator=(const ConverterLease&) = delete;

  CachedConverter& operator*() const { return *held_; }
  CachedConverter* operator->() const { return held_.get(); }

private:
  std::string charset_;
  std::unique_ptr<CachedConverter> held_;
};

} // namespace Tarsel::Core::detail
