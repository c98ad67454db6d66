// The language fallback against a scripted platform: this test compiles the
// fallback's source itself and stands in for every platform operation it
// calls, so that each path can be taken and the array's release counted.

#include "DetectCharsetEncoding_mac.cpp"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../support/Iconv.h"
#include "decision/CharsetRegistry.h"

// Each CFStringRef the fallback receives points to one of these. The flags choose its path: with
// the defaults the text comes through the direct pointer, and clearing offersDirectPointer forces
// the copy, which copySucceeds can then make fail.
struct PlatformString {
  std::string text;
  bool offersDirectPointer = true;
  bool copySucceeds = true;
  std::optional<CFIndex> maximumSize; // the text's length unless set
};

struct PlatformArray {
  // The entries don't own their strings: they point into the script's strings, or are null for a
  // null entry.
  std::vector<const PlatformString*> entries;
};

namespace {

// State shared by the tests and the platform functions below: Prepare sets what the functions
// answer, the functions record how they were called, and the test reads the records after Fallback
// returns.
struct Script {
  bool givesArray = true;
  std::vector<std::optional<PlatformString>> languages; // nullopt: a null entry
  PlatformArray array;
  std::vector<PlatformString> strings;
  int releases = 0;
  std::vector<CFIndex> indicesRead;
  std::vector<CFIndex> copyBufferSizes;
};

Script script;

// Replaces the whole script, so the release count and the recorded calls start from nothing. That
// lets one test prepare and run twice and still expect a single release each time.
void Prepare(std::vector<std::optional<PlatformString>> languages, bool givesArray = true) {
  script = Script{};
  script.givesArray = givesArray;
  // The array keeps addresses of elements of strings, so the vector must not reallocate while it
  // grows. Null entries are counted too, which only reserves more than is needed.
  script.strings.reserve(languages.size());
  for (const auto& language : languages) {
    if (language)
      script.strings.push_back(*language);
    // A null language adds no string but still takes its place in the array, so the indices match
    // the order given to Prepare.
    script.array.entries.push_back(language ? &script.strings.back() : nullptr);
  }
}

std::string Fallback() { return Tarsel::Core::CharsetEncoding::UserLanguageCharset(); }

PlatformString Tag(std::string text) {
  PlatformString string;
  string.text = std::move(text);
  return string;
}

// A language that the platform passes only as a copy.
PlatformString CopiedOnly(std::string text) {
  PlatformString string = Tag(std::move(text));
  string.offersDirectPointer = false;
  return string;
}

} // namespace

extern "C" {

// The address handed out is that of the script's own array, which CFRelease later compares with
// what it is given.
CFArrayRef CFLocaleCopyPreferredLanguages(void) { return script.givesArray ? &script.array : nullptr; }
CFIndex CFArrayGetCount(CFArrayRef array) { return static_cast<CFIndex>(array->entries.size()); }
const void* CFArrayGetValueAtIndex(CFArrayRef array, CFIndex index) {
  script.indicesRead.push_back(index);
  // The index is recorded first, then checked: at() throws on an index outside the array, a
  // negative one included, since the cast makes it huge.
  return array->entries.at(static_cast<std::size_t>(index));
}
CFIndex CFStringGetLength(CFStringRef string) { return static_cast<CFIndex>(string->text.size()); }
const char* CFStringGetCStringPtr(CFStringRef string, CFStringEncoding encoding) {
  EXPECT_EQ(encoding, kCFStringEncodingASCII);
  return string->offersDirectPointer ? string->text.c_str() : nullptr;
}
// The call passes a length and no string, so the scripted maximum is found through the first
// string of that length that sets one. For "ja" with a maximum of 6, length 2 gives 6; without a
// set maximum it would give 2.
CFIndex CFStringGetMaximumSizeForEncoding(CFIndex length, CFStringEncoding encoding) {
  EXPECT_EQ(encoding, kCFStringEncodingASCII);
  for (const PlatformString& string : script.strings)
    if (static_cast<CFIndex>(string.text.size()) == length && string.maximumSize)
      return *string.maximumSize;
  return length;
}
Boolean CFStringGetCString(CFStringRef string, char* buffer, CFIndex bufferSize, CFStringEncoding encoding) {
  EXPECT_EQ(encoding, kCFStringEncodingASCII);
  script.copyBufferSizes.push_back(bufferSize);
  // This must run before the text is copied in, as it reads all bufferSize bytes as the caller
  // left them.
  for (CFIndex i = 0; i < bufferSize; ++i)
    EXPECT_EQ(buffer[i], '\0') << "the buffer is passed zeroed";
  // The terminator needs a byte as well: a text of 2 bytes fits a buffer of 3 but fails with one
  // of 2.
  if (!string->copySucceeds || static_cast<CFIndex>(string->text.size()) >= bufferSize)
    return false;
  // std::string::copy writes no terminator, so the next line adds it.
  string->text.copy(buffer, string->text.size());
  buffer[string->text.size()] = '\0';
  return true;
}
void CFRelease(CFTypeRef object) {
  EXPECT_EQ(object, &script.array) << "only the array is released";
  ++script.releases;
}

} // extern "C"

TEST(FallbackPaths, NoArrayGivesNothingAndReleasesNothing) {
  Prepare({}, /*givesArray=*/false);
  EXPECT_EQ(Fallback(), "");
  EXPECT_EQ(script.releases, 0);
}

TEST(FallbackPaths, AnArrayWithoutEntriesIsReleasedOnce) {
  Prepare({});
  EXPECT_EQ(Fallback(), "");
  EXPECT_EQ(script.releases, 1);
  EXPECT_TRUE(script.indicesRead.empty());
}

TEST(FallbackPaths, ANullOrEmptyFirstEntryGivesNothing) {
  // The second entry would give CP1251 if the fallback moved on past the null, so the empty answer
  // shows that it stops there. The empty tag below is tried the same way.
  Prepare({std::nullopt, Tag("ru")});
  EXPECT_EQ(Fallback(), "");
  EXPECT_EQ(script.releases, 1);
  Prepare({Tag(""), Tag("ru")});
  EXPECT_EQ(Fallback(), "");
  EXPECT_EQ(script.releases, 1);
}

TEST(FallbackPaths, TheDirectPointerIsTakenFirst) {
  Prepare({Tag("ru-RU")});
  EXPECT_EQ(Fallback(), "CP1251");
  EXPECT_EQ(script.releases, 1);
  // No recorded size means CFStringGetCString was never called.
  EXPECT_TRUE(script.copyBufferSizes.empty());
}

TEST(FallbackPaths, WithoutADirectPointerTheTagIsCopiedIntoMaximumPlusOneBytes) {
  PlatformString language = CopiedOnly("ja");
  // A maximum unlike the text's length tells the two apart: 6 + 1 gives the 7 expected below,
  // where the length would have given 3.
  language.maximumSize = 6;
  Prepare({language});
  EXPECT_EQ(Fallback(), "MS_KANJI");
  EXPECT_EQ(script.copyBufferSizes, std::vector<CFIndex>{7});
  EXPECT_EQ(script.releases, 1);
}

TEST(FallbackPaths, AFailedCopyGivesNothing) {
  PlatformString language = CopiedOnly("ru");
  language.copySucceeds = false;
  Prepare({language});
  EXPECT_EQ(Fallback(), "");
  // One recorded size shows that the copy was tried, and not tried again after it failed.
  EXPECT_EQ(script.copyBufferSizes.size(), 1u);
  EXPECT_EQ(script.releases, 1);
}

TEST(FallbackPaths, AMaximumSizeOfMinusOneLeavesTheTagEmpty) {
  PlatformString language = CopiedOnly("ru");
  // kCFNotFound is -1, so adding one for the terminator leaves a size of 0.
  language.maximumSize = kCFNotFound;
  Prepare({language});
  EXPECT_EQ(Fallback(), "");
  EXPECT_TRUE(script.copyBufferSizes.empty()) << "a buffer of no bytes was passed";
  EXPECT_EQ(script.releases, 1);
}

TEST(FallbackPaths, OnlyTheFirstLanguageIsConsulted) {
  // The first tag has no charset and the second has one, so a fallback that searched on for a
  // usable language would answer CP1251.
  Prepare({Tag("zh-Hans-CN"), Tag("ru")});
  EXPECT_EQ(Fallback(), "");
  EXPECT_EQ(script.indicesRead, std::vector<CFIndex>{0});
  EXPECT_EQ(script.releases, 1);
}

TEST(FallbackPaths, NeitherArgumentChangesTheAnswer) {
  Prepare({Tag("ru-RU")});
  using Tarsel::Core::CharsetEncoding;
  // The two calls differ in both path and second argument, yet each must give the charset of
  // ru-RU.
  EXPECT_EQ(CharsetEncoding::DetectCharsetEncodingImpl(Tarsel::ioPath(""), ""), "CP1251");
  EXPECT_EQ(CharsetEncoding::DetectCharsetEncodingImpl(Tarsel::ioPath("/etc/passwd"), "KOI8-R"), "CP1251");
}

TEST(FallbackPaths, EachProducedCodePageHasItsCharsetName) {
  struct Case {
    const char* tag;
    const char* charset;
  };
  // Tags come with and without a region or script, and both Chinese forms appear because they lead
  // to different charsets. "hi-IN" and "xx" must give an empty name.
  for (const Case& c : {Case{"hi-IN", ""}, Case{"th", "CP874"}, Case{"ja", "MS_KANJI"}, Case{"zh-CN", "GB18030"},
                        Case{"ko", "KOREAN"}, Case{"zh-Hant", "BIG-5"}, Case{"cs", "CP1250"}, Case{"ru", "CP1251"},
                        Case{"en-US", "CP1252"}, Case{"el", "CP1253"}, Case{"tr", "CP1254"}, Case{"he", "CP1255"},
                        Case{"ar", "CP1256"}, Case{"lt", "CP1257"}, Case{"vi-VN", "CP1258"}, Case{"xx", ""}}) {
    Prepare({Tag(c.tag)});
    EXPECT_EQ(Fallback(), c.charset) << c.tag;
  }
}

TEST(IconvCharsetTable, NamesEveryCodePageKey) {
  using Tarsel::Core::FindIconvCharsetEncoding;
  struct Case {
    const char* codePage;
    const char* charset;
  };
  // The keys are code page numbers written as text, and two of them may share a name: 936 and
  // 54936 both give GB18030, while 949 and 51949 differ.
  for (const Case& c :
       {Case{"28591", "CP819"},       Case{"28592", "ISO-8859-2"},  Case{"28595", "CYRILLIC"},
        Case{"28596", "ARABIC"},      Case{"28597", "GREEK"},       Case{"28598", "HEBREW"},
        Case{"28600", "ISO-8859-10"}, Case{"28606", "ISO-8859-16"}, Case{"20866", "KOI8-R"},
        Case{"21866", "KOI8-U"},      Case{"850", "CP850"},         Case{"866", "IBM866"},
        Case{"10000", "MAC"},         Case{"936", "GB18030"},       Case{"54936", "GB18030"},
        Case{"949", "KOREAN"},        Case{"51949", "EUC-KR"},      Case{"52936", "HZ"},
        Case{"20932", "EUC-JP"},      Case{"50221", "ISO-2022-JP"}, Case{"50225", "ISO-2022-KR"},
        Case{"1361", "CP1361"},       Case{"943", "CP943"},         Case{"437", "CP437"},
        Case{"869", "CP869"},         Case{"1125", "CP1125"}})
    EXPECT_EQ(FindIconvCharsetEncoding(c.codePage), c.charset) << c.codePage;
}

TEST(IconvCharsetTable, MatchesOnlyTheExactKey) {
  using Tarsel::Core::FindIconvCharsetEncoding;
  // Keys are compared as text, not as numbers: "01251" equals 1251 in value and "12510" begins
  // with it, yet neither may match.
  for (const char* codePage : {"", "0", "CP1251", " 1251", "1251 ", "01251", "1251.0", "12510"})
    EXPECT_EQ(FindIconvCharsetEncoding(codePage), "") << '"' << codePage << '"';
}

// The table keeps its own spellings; the registry's aliases lead each one to
// the row a decision answers for the same code page, and glibc opens it.
TEST(IconvCharsetTable, EachProducedCodePageLeadsToItsRegistryRow) {
  using Tarsel::Core::FindIconvCharsetEncoding;
  namespace decision = Tarsel::Core::decision;
  struct Case {
    const char* codePage;
    const char* row;
  };
  // The row's name may differ from the table's: 949 gives "KOREAN", which must lead to the row
  // CP949.
  for (const Case& c : {Case{"874", "CP874"}, Case{"932", "CP932"}, Case{"936", "GB18030"}, Case{"949", "CP949"},
                        Case{"950", "BIG5"}, Case{"1250", "WINDOWS-1250"}, Case{"1251", "WINDOWS-1251"},
                        Case{"1252", "WINDOWS-1252"}, Case{"1253", "WINDOWS-1253"}, Case{"1254", "WINDOWS-1254"},
                        Case{"1255", "WINDOWS-1255"}, Case{"1256", "WINDOWS-1256"}, Case{"1257", "WINDOWS-1257"},
                        Case{"1258", "WINDOWS-1258"}}) {
    const std::string name = FindIconvCharsetEncoding(c.codePage);
    const decision::CharsetRow* row = decision::FindCharset(name);
    // The row is dereferenced next, so a null one has to end the test here.
    ASSERT_NE(row, nullptr) << c.codePage << " gives " << name;
    EXPECT_STREQ(row->name, c.row) << c.codePage << " gives " << name;
    EXPECT_TRUE(testing_support::IconvToUtf8(decision::GlibcName(name), "a").has_value()) << name;
  }
}

// A registry row's code page that the table names is named for that row, or
// for the row it is the superset of (950 is "BIG-5", read by CP950).
TEST(IconvCharsetTable, NamesEachRegistryCodePageForItsRow) {
  using Tarsel::Core::FindIconvCharsetEncoding;
  namespace decision = Tarsel::Core::decision;
  for (const decision::CharsetRow& row : decision::Charsets()) {
    if (row.codePage == 0)
      continue;
    const std::string name = FindIconvCharsetEncoding(std::to_string(row.codePage));
    // The table need not hold every code page of the registry; one it lacks gives an empty name
    // and is passed over.
    if (name.empty())
      continue;
    const decision::CharsetRow* named = decision::FindCharset(name);
    ASSERT_NE(named, nullptr) << row.codePage << " gives " << name;
    // The superset is held as a name, so it is looked up to compare rows by address, as with named
    // itself.
    const bool itsSubset = named->superset != nullptr && decision::FindCharset(named->superset) == &row;
    EXPECT_TRUE(named == &row || itsSubset) << row.codePage << " gives " << name << ", the row of " << named->name;
  }
}
