#!/usr/bin/env bash
# What the shared libraries export: the whole public interface and the type
# information handlers need across the boundary, and nothing internal.
#   exported-symbols-test.sh libCharsetRecode.so libCoreInt.so libTarsel.io.so
set -uo pipefail
library=$(nm -D --defined-only "$1" | c++filt)
core=$(nm -D --defined-only "$2" | c++filt)
io=$(nm -D --defined-only "$3" | c++filt)
failures=0

require() { # TEXT-OF-SYMBOLS WHAT...
  local symbols=$1
  shift
  for name in "$@"; do
    grep -qF -- "$name" <<<"$symbols" || { echo "FAIL not exported: $name"; failures=$((failures + 1)); }
  done
}

require "$library" \
  "T Tarsel::Core::CharsetEncoding::CheckForUnicode" \
  "T Tarsel::Core::CharsetEncoding::DetectCharsetEncoding[" \
  "T Tarsel::Core::CharsetEncoding::DetectStringCharsetEncoding" \
  "T Tarsel::Core::CharsetEncoding::DetectCharsetEncodingImpl" \
  "T Tarsel::Core::CharsetEncoding::UserLanguageCharset" \
  "T Tarsel::Core::CharsetEncoding::Utf8FromUtf16" \
  "T Tarsel::Core::GetDefaultWindowsCodePageForISOLanguage" \
  "Tarsel::Core::CharsetEncoding::UTF8[" "Tarsel::Core::CharsetEncoding::UTF16_BE[" \
  "Tarsel::Core::CharsetEncoding::UTF16_LE[" "Tarsel::Core::CharsetEncoding::UTF32_BE[" \
  "Tarsel::Core::CharsetEncoding::UTF32_LE[" "R Tarsel::Core::CharsetEncoding::UTF8_BOM" \
  "R Tarsel::Core::CharsetEncoding::UTF16_BE_BOM" "R Tarsel::Core::CharsetEncoding::UTF16_LE_BOM" \
  "R Tarsel::Core::CharsetEncoding::UTF32_BE_BOM" "R Tarsel::Core::CharsetEncoding::UTF32_LE_BOM" \
  "typeinfo for Tarsel::Core::InvalidUtf16Sequence" "typeinfo for Tarsel::Core::UnsupportedCharset" \
  "typeinfo for Tarsel::Core::InvalidCharsetInput" "T Tarsel::Core::CharsetEncoding::Utf8FromCharset" \
  "T Tarsel::Core::CharsetEncoding::CheckStringForUnicode" \
  "T Tarsel::Core::CharsetEncoding::DecideCharset" "T Tarsel::Core::DecisionBasisName" \
  "T Tarsel::Core::CharsetEncoding::ConvertToUtf8" "T Tarsel::Core::CharsetEncoding::ConvertsFrom" \
  "T Tarsel::Core::CharsetEncoding::KernelPaths" \
  "T Tarsel::Core::DecidedCharsets" "T Tarsel::Core::ConvertibleCharsets"

# The C interface, by its plain C names.
require "$library" \
  "T charsetrecode_status_message" "T charsetrecode_error_status" "T charsetrecode_error_message" \
  "T charsetrecode_error_free" "T charsetrecode_version" "T charsetrecode_decide_file" \
  "T charsetrecode_decide_descriptor" "T charsetrecode_decide_buffer" "T charsetrecode_decision_charset" \
  "T charsetrecode_decision_basis" "T charsetrecode_decision_language" "T charsetrecode_decision_language_name" \
  "T charsetrecode_decision_margin" "T charsetrecode_decision_reason" "T charsetrecode_decision_binary" \
  "T charsetrecode_decision_free" "T charsetrecode_convert_file" "T charsetrecode_convert_buffer" \
  "T charsetrecode_free"

require "$core" \
  "typeinfo for Tarsel::Exception" \
  "typeinfo for Tarsel::Core::CoreException" \
  "typeinfo for Tarsel::Core::IOException" \
  "typeinfo for boost::exception_detail::clone_impl<Tarsel::Core::IOException>" \
  "typeinfo for boost::error_info<Tarsel::TagDescription, std::__cxx11::basic_string<char" \
  "typeinfo for boost::error_info<Tarsel::TagCallStack, std::__cxx11::basic_string<char" \
  "T Tarsel::GetCallStack" "T Tarsel::intrusive_ptr_add_ref" "T Tarsel::intrusive_ptr_release" \
  "T Tarsel::ioPath::utf8string"

require "$io" \
  "T Tarsel::Core::DataInputFile::Create" "T Tarsel::Core::DataInputFile::Read" \
  "T Tarsel::Core::DataInputFile::Seek" "T Tarsel::Core::DataOutputFile::Create" \
  "T Tarsel::Core::DataOutputFile::Write" "T Tarsel::Core::IsSameFile" \
  "T Tarsel::Core::DataOutputFile::Open" "T Tarsel::Core::DataOutputFile::Empty" \
  "T Tarsel::Core::DataOutputFile::Finish" "T Tarsel::Core::DataOutputFile::Identity" \
  "T Tarsel::Core::DataInputFile::Identity" "T Tarsel::Core::DataInputFile::Peek" \
  "T Tarsel::Core::DataInputFile::FromDescriptor" "T Tarsel::Core::DataOutputFile::FromDescriptor" \
  "T Tarsel::Core::DataOutputFile::CreateBeside" "T Tarsel::Core::DataOutputFile::ReplaceTarget" \
  "T Tarsel::Core::DataOutputFile::ReplaceTargetIfUnchanged" "T Tarsel::Core::DataOutputFile::KeepAttributesOf" \
  "T Tarsel::Core::DataOutputFile::TemporaryPath" "T Tarsel::Core::DataInputFile::OpenToReplace" \
  "T Tarsel::Core::DataInputFile::TryLock" "T Tarsel::Core::DataInputFile::CurrentStatus" \
  "T Tarsel::Core::DataOutputFile::Window" "T Tarsel::Core::DataOutputFile::Commit" \
  "T Tarsel::Core::Folder::Open" "T Tarsel::Core::Folder::OfFile" "T Tarsel::Core::Folder::OpenChild" \
  "T Tarsel::Core::Folder::OpenParent" "T Tarsel::Core::Folder::RemoveLeftovers"

# Nothing of the library's insides: the tables, the helpers, the platform
# layer linked into it, the decoder.
internal=$(grep -E 'FindIconvCharsetEncoding|mapLCIDToCodePage|codesetToEncoding|::items|::values|ThrowConversionFailure|WriteFailed|DefaultLocaleName|HoldsBackLastUnit|UnitAt|Utf16ToUtf8|UnitIterator|Decode(Scalar|Sse2|Ssse3|Avx2)|DecoderFor|BestDecoder|X86Decoder|RunnableVectorUnits|EncodeSurrogatePair|PackingShuffles|GlibcName|OpenConverter|ConverterClose|TextWriter|ThrowWriteFailed|LocaleCodeset|AsciiLanguageTag|Platform::|PlatformArray|PlatformString|CFLocale|CFArray|CFString|CFRelease|DetectorDelete|WeighCandidates|ReadAs|JudgeReading|UnmarkedUnicode|IsMultiByteUtf8|ReusedDetectorAnswer|LettersOutsideOneAlphabet|FindDeclarations|DeclaringUtf8|InputOfBytes|MemoryOutput|c_interface::|ConfiguredName|ReadConfiguration|anonymous namespace' <<<"$library$'\n'$core$'\n'$io")
if [ -n "$internal" ]; then
  echo "FAIL exported internal names:"
  echo "$internal"
  failures=$((failures + 1))
fi
internalIo=$(grep -E 'ThrowSystemError|OpenForReading|OpenFile|Examine|IdentityOf|PageAlignedBuffer|NewTemporaryName|detail::system' <<<"$io")
[ -z "$internalIo" ] || { echo "FAIL exported internal names: $internalIo"; failures=$((failures + 1)); }

echo "symbols: $([ $failures -eq 0 ] && echo "all checks passed" || echo "$failures failed")"
[ $failures -eq 0 ]
