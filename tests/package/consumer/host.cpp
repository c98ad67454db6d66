// A host application built against the installed package: it includes
// every public header and uses the library across the shared-library
// boundary, the way a desktop application does.

#include <CharsetRecode/CharsetEncoding.h>
#include <CharsetRecode/CharsetErrors.h>
#include <CharsetRecode/InvalidUtf16Sequence.h>
#include <Tarsel/CallStack.h>
#include <Tarsel/Core/DataInputFile.h>
#include <Tarsel/Core/DataOutputFile.h>
#include <Tarsel/Core/FileIdentity.h>
#include <Tarsel/Exception.h>
#include <Tarsel/IRefCountable.h>
#include <Tarsel/InputStream.h>
#include <Tarsel/OutputStream.h>
#include <Tarsel/Throw.h>
#include <Tarsel/ioPath.h>

#include <cstdio>
#include <iostream>
#include <string>

#include <boost/exception/get_error_info.hpp>

using Tarsel::ioPath;
using Tarsel::Core::CharsetEncoding;

namespace {

// Failed checks add up here and do not stop the run, so one run can report several; main turns the
// count into its exit status.
int failures = 0;

void Check(bool ok, const std::string& what) {
  if (!ok) {
    std::cerr << "host: " << what << '\n';
    ++failures;
  }
}

// A byte count other than the one asked for is recorded as a failed check, and main goes on.
void WriteFile(const std::string& path, const std::string& bytes) {
  const auto file = Tarsel::Core::DataOutputFile::Create(ioPath(path));
  Check(file->Write(bytes.data(), bytes.size()) == bytes.size(), "write " + path);
}

} // namespace

// Exits with 2 for a wrong call, 1 when a check failed and 0 otherwise. The steps share files and
// must keep their order: utf8.txt holds the result of the UTF-16 conversion until the charset
// conversion writes it anew.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: host SCRATCH-DIRECTORY\n";
    return 2;
  }
  const std::string directory = argv[1];

  const std::string koi8 = directory + "/koi8.txt";
  WriteFile(koi8, "\xf7\xe3\xe5\xf2\xe1 \xf7\xe5\xfe\xe5\xf2\xcf\xcd \xcd\xd9 \xc4\xcf\xcc\xc7\xcf \xc7\xd5\xcc\xd1\xcc\xc9 "
                  "\xd0\xcf \xce\xc1\xc2\xc5\xd2\xc5\xd6\xce\xcf\xca, \xd2\xc1\xda\xc7\xcf\xd7\xc1\xd2\xc9\xd7\xc1\xcc\xc9");
  Check(CharsetEncoding::DetectCharsetEncoding(ioPath(koi8)) == "KOI8-R", "detect a KOI8-R file");
  // The size 5 is the four bytes of the mark and a closing zero. It takes an array type to give
  // that: a pointer would measure 8 on a 64-bit system.
  Check(CharsetEncoding::UTF16_LE == "UTF-16LE" && sizeof CharsetEncoding::UTF32_BE_BOM == 5, "the constants");

  const std::string utf16 = directory + "/utf16.txt";
  // The length is given because the text holds zero bytes. After the mark come 'A' as 41 00 and
  // the pair D83D DE00 as 3D D8 00 DE, which is U+1F600. The literal is split because 'A' is a
  // hexadecimal digit and would join the escape before it.
  WriteFile(utf16, std::string("\xff\xfe" "A\0=\xd8\x00\xde", 8));
  const std::string utf8 = directory + "/utf8.txt";
  CharsetEncoding::Utf8FromUtf16(ioPath(utf16), ioPath(utf8));
  Check(CharsetEncoding::CheckForUnicode(ioPath(utf8)) == "UTF-8", "convert a file");
  const auto converted = Tarsel::Core::DataInputFile::Create(ioPath(utf8));
  char bytes[16];
  // Three bytes of mark, one for 'A' and four for U+1F600 make 8; the buffer has room for 16, so
  // surplus output would show as a mismatch.
  Check(std::string(bytes, converted->Read(bytes, sizeof bytes)) == "\xef\xbb\xbf" "A\xf0\x9f\x98\x80",
        "the converted bytes");

  // On Linux each write to /dev/full fails for lack of space. The catch also needs the host and
  // the shared library to agree on the exception's type; otherwise it would escape main.
  try {
    CharsetEncoding::Utf8FromUtf16(ioPath(utf16), ioPath("/dev/full"));
    Check(false, "a write to /dev/full did not throw");
  } catch (const Tarsel::Core::IOException& exception) {
    // get_error_info gives null when the exception carries no such detail, so the pointer is
    // tested before it is read.
    const std::string* description = boost::get_error_info<Tarsel::ErrorDescription>(exception);
    Check(description != nullptr && *description == "Write '/dev/full' failed", "the description");
    Check(boost::get_error_info<Tarsel::ErrorCallStack>(exception) != nullptr, "the call stack");
  }

  const std::string broken = directory + "/broken.txt";
  // The mark is followed by DC00, a trail surrogate with no lead before it. The offset expected
  // below is 2 because the mark's two bytes count.
  WriteFile(broken, std::string("\xff\xfe\x00\xdc", 4));
  try {
    CharsetEncoding::Utf8FromUtf16(ioPath(broken), ioPath(utf8));
    Check(false, "invalid UTF-16 did not throw");
  } catch (const Tarsel::Core::InvalidUtf16Sequence& exception) {
    Check(std::string(exception.what()) == "Invalid UTF-16", "the decoder's exception");
    Check(exception.utf16_word() == 0xDC00 && exception.byte_offset() == 2, "the invalid unit and its place");
  }

  const std::string cp1251 = directory + "/cp1251.txt";
  WriteFile(cp1251, "\xcf\xf0\xe8\xe2\xe5\xf2");
  CharsetEncoding::Utf8FromCharset(ioPath(cp1251), ioPath(utf8), "WINDOWS-1251");
  const auto recoded = Tarsel::Core::DataInputFile::Create(ioPath(utf8));
  // Six one-byte letters become two bytes each: with the mark that is 3 + 12 = 15 bytes, which
  // still fits the buffer of 16.
  Check(std::string(bytes, recoded->Read(bytes, sizeof bytes)) == "\xef\xbb\xbf\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82",
        "the recoded bytes");
  try {
    CharsetEncoding::Utf8FromCharset(ioPath(cp1251), ioPath(utf8), "NO-SUCH-CHARSET");
    Check(false, "an unknown charset was taken");
  } catch (const Tarsel::Core::UnsupportedCharset& exception) {
    Check(exception.charset() == "NO-SUCH-CHARSET", "the unsupported charset's name");
  }

  Check(Tarsel::Core::GetDefaultWindowsCodePageForISOLanguage("el-GR") == "1253", "a code page");
  Check(Tarsel::Core::IsSameFile(ioPath(utf8), ioPath(utf8)), "the same file");
  Check(!Tarsel::GetCallStack().empty(), "a call stack");
  if (failures == 0)
    std::cout << "host: all checks passed\n";
  return failures == 0 ? 0 : 1;
}
