// The benchmark's stand-in for a command that converts between charsets:
// CharsetEncoding::Convert of one file into another.
//   convert_between FROM TO IN OUT [replace|drop]

#include <cstdio>
#include <exception>
#include <string>

#include <Tarsel/Core/DataInputFile.h>
#include <Tarsel/Core/DataOutputFile.h>

#include <CharsetRecode/CharsetEncoding.h>

// Takes two charsets, two paths and an optional mode from the command line, makes one Convert
// call, and reports by exit status: 0 when it returns, 1 on a standard exception, 2 on a wrong
// argument count.
int main(int argc, char** argv) {
  using namespace Tarsel::Core;
  if (argc != 5 && argc != 6) {
    std::fprintf(stderr, "usage: convert_between FROM TO IN OUT [replace|drop]\n");
    return 2;
  }
  try {
    ConversionOptions options;
    const std::string mode = argc == 6 ? argv[5] : "";
    // Fail is the result for an absent mode and for a word other than these two.
    options.unrepresentable = mode == "replace" ? Unrepresentable::Replace
                              : mode == "drop"  ? Unrepresentable::Drop
                                                : Unrepresentable::Fail;
    // The input comes first: if creating it throws, the output path is never touched.
    const auto input = DataInputFile::Create(Tarsel::ioPath(argv[3]));
    const auto output = DataOutputFile::Create(Tarsel::ioPath(argv[4]));
    const ConversionResult result = CharsetEncoding::Convert(*input, *output, argv[1], argv[2], options);
    // Replaced or dropped characters are only reported on stderr; the exit status stays 0.
    if (result.charactersReplaced != 0 || result.charactersDropped != 0)
      std::fprintf(stderr, "replaced %llu, dropped %llu\n", static_cast<unsigned long long>(result.charactersReplaced),
                   static_cast<unsigned long long>(result.charactersDropped));
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "convert_between: %s\n", error.what());
    return 1;
  }
}
