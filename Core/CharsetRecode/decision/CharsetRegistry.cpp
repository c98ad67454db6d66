// The charsets a decision weighs: a row each.

#include "CharsetRegistry.h"

#include <strings.h>

#include <cctype>
#include <cstring>
#include <iterator>
#include <map>
#include <sstream>

#include "MadeOnce.h"
#include "SingleByteTables.h"

namespace Tarsel::Core::decision {

namespace {

// The prior of a charset, in bits: what its readings must win by before it
// is answered over a charset of the main pages that reads the text otherwise.
constexpr unsigned kMainPage = 0;     // the Windows pages, the main ISO ones, the CJK standards
// CandidateReading::Total() adds 8 cost units for each bit of prior, so 6 here puts a reading 48
// units back: one that costs 1000 ranks as 1048, behind a main page's reading at 1040.
constexpr unsigned kMinorPage = 6;    // ISO pages of a few languages, KOI8-U, the vendor's Thai
// DOS and Mac pages, KOI8-RU, the Vietnamese standards: rare, but no rarer
// than a minor page to the held-out text: at 14 bits, the likeliest reading
// of 265 of its 4,682 samples of 60 bytes was wrong, mostly a Windows page's
// for a DOS or Mac page's text; at 6, of 148.
constexpr unsigned kRarePage = 6;

// The name is compared exactly, case included, so a single-byte row must be spelled as its table
// is. The verdict code indexes a row's table by the byte itself, from 0x80 to 0xFF, for
// single-byte readings that do not compose, and does not ask there whether the table is null.
const char32_t* TableOf(const char* charset) {
  for (std::size_t i = 0; i < kSingleByteTableCount; ++i)
    if (std::strcmp(kSingleByteTables[i].charset, charset) == 0)
      return kSingleByteTables[i].characters;
  return nullptr;
}

// ModelsOf() splits these lists at spaces and looks for a model whose tag is the same, case
// included. A tag that has no model is passed over silently, so a misspelt one just takes that
// language out of the scoring.
constexpr const char* kWestern = "en fr de es pt it ca nl da nb sv fi is ga eu gl sq";
// Serbian needs its script in the tag, here and in the Cyrillic list: tags are matched whole, so a
// bare "sr" would find neither "sr-Latn" nor "sr-Cyrl".
constexpr const char* kCentral = "pl cs sk hu ro hr sl sq sr-Latn de";
constexpr const char* kBaltic = "lt lv et";
constexpr const char* kCyrillic = "ru uk be bg sr-Cyrl mk";

// A row as it is written down below; Charsets() turns it into a CharsetRow by looking up the table
// and settling glibc's name. The strings are literals, so pointers to them stay good for the whole
// run.
struct Row {
  const char* name;
  // Split at spaces, so an alias cannot hold one. FindCharset() compares aliases by Key(), so one
  // spelling covers those that differ in case or punctuation: "cp1252" also answers to "CP-1252".
  const char* aliases;
  Script script;
  CharsetKind kind;
  unsigned priorBits;
  // The name of another row, or null. When both charsets read the input, Weigh() drops this one in
  // favour of that row. A name that finds no row raises no error: the subset is then weighed
  // beside its superset as a rival.
  const char* superset;
  const char* languages;
  unsigned codePage;
  // Last and with a default, so that a row may leave it out; Charsets() then puts the row's own
  // name in place of the null.
  const char* glibcName = nullptr; // when glibc opens it by another name than its own
};

// A row each, in the order of preference among charsets that read a text
// alike.
const Row kRows[] = {
    // Latin
    {"WINDOWS-1252", "cp1252 x-cp1252 ms-ansi", Script::Latin, CharsetKind::SingleByte, kMainPage, nullptr, kWestern, 1252},
    {"ISO-8859-1", "latin1 l1 iso_8859-1 cp819 ibm819 iso-ir-100", Script::Latin, CharsetKind::SingleByte, kMainPage,
     "WINDOWS-1252", kWestern, 28591},
    {"ISO-8859-15", "latin9 latin-9 l9 iso_8859-15", Script::Latin, CharsetKind::SingleByte, kMainPage, nullptr, kWestern, 28605},
    {"WINDOWS-1250", "cp1250 x-cp1250", Script::Latin, CharsetKind::SingleByte, kMainPage, nullptr, kCentral, 1250},
    {"ISO-8859-2", "latin2 l2 iso_8859-2 iso-ir-101", Script::Latin, CharsetKind::SingleByte, kMainPage, nullptr, kCentral, 28592},
    {"ISO-8859-16", "latin10 l10 iso_8859-16", Script::Latin, CharsetKind::SingleByte, kMinorPage, nullptr,
     "ro pl hu hr sl sq fr de it ga", 28606},
    {"WINDOWS-1254", "cp1254 x-cp1254", Script::Latin, CharsetKind::SingleByte, kMainPage, nullptr, "tr", 1254},
    {"ISO-8859-9", "latin5 l5 iso_8859-9", Script::Latin, CharsetKind::SingleByte, kMainPage, "WINDOWS-1254", "tr", 28599},
    {"ISO-8859-3", "latin3 l3 iso_8859-3", Script::Latin, CharsetKind::SingleByte, kMinorPage, nullptr, "mt eo tr", 28593},
    {"WINDOWS-1257", "cp1257 x-cp1257", Script::Latin, CharsetKind::SingleByte, kMainPage, nullptr, kBaltic, 1257},
    {"ISO-8859-13", "latin7 l7 iso_8859-13", Script::Latin, CharsetKind::SingleByte, kMainPage, nullptr, kBaltic, 28603},
    {"ISO-8859-4", "latin4 l4 iso_8859-4", Script::Latin, CharsetKind::SingleByte, kMinorPage, nullptr, kBaltic, 28594},
    {"ISO-8859-10", "latin6 l6 iso_8859-10", Script::Latin, CharsetKind::SingleByte, kMinorPage, nullptr,
     "is da nb sv fi et lt lv", 28600},
    {"ISO-8859-14", "latin8 l8 iso_8859-14", Script::Latin, CharsetKind::SingleByte, kMinorPage, nullptr, "ga", 28604},
    {"WINDOWS-1258", "cp1258 x-cp1258", Script::Latin, CharsetKind::SingleByte, kMainPage, nullptr, "vi", 1258},
    {"TCVN5712-1", "tcvn tcvn-5712 tcvn5712-1:1993 x-viet-tcvn5712", Script::Latin, CharsetKind::SingleByte, kRarePage,
     nullptr, "vi", 0},
    {"VISCII", "csviscii viscii1.1-1", Script::Latin, CharsetKind::SingleByte, kRarePage, nullptr, "vi", 0},
    {"IBM850", "cp850 850 csibm850", Script::Latin, CharsetKind::SingleByte, kRarePage, nullptr, kWestern, 850},
    {"IBM437", "cp437 437 csibm437", Script::Latin, CharsetKind::SingleByte, kRarePage, nullptr, "en fr de es it nl sv fi", 437},
    {"IBM860", "cp860 860", Script::Latin, CharsetKind::SingleByte, kRarePage, nullptr, "pt", 860},
    {"IBM863", "cp863 863", Script::Latin, CharsetKind::SingleByte, kRarePage, nullptr, "fr", 863},
    {"IBM865", "cp865 865", Script::Latin, CharsetKind::SingleByte, kRarePage, nullptr, "da nb", 865},
    {"IBM861", "cp861 861 cp-is", Script::Latin, CharsetKind::SingleByte, kRarePage, nullptr, "is", 861},
    {"IBM852", "cp852 852", Script::Latin, CharsetKind::SingleByte, kRarePage, nullptr, kCentral, 852},
    {"IBM857", "cp857 857", Script::Latin, CharsetKind::SingleByte, kRarePage, nullptr, "tr", 857},
    {"CP775", "ibm775 775", Script::Latin, CharsetKind::SingleByte, kRarePage, nullptr, kBaltic, 775},
    {"MACINTOSH", "mac macroman x-mac-roman csmacintosh", Script::Latin, CharsetKind::SingleByte, kRarePage, nullptr,
     kWestern, 10000},
    {"MAC-CENTRALEUROPE", "x-mac-ce maccentraleurope x-mac-centraleurroman", Script::Latin, CharsetKind::SingleByte,
     kRarePage, nullptr, kCentral, 10029},
    {"MAC-IS", "macicelandic x-mac-icelandic", Script::Latin, CharsetKind::SingleByte, kRarePage, nullptr, "is", 10079},
    // Cyrillic
    {"WINDOWS-1251", "cp1251 x-cp1251", Script::Cyrillic, CharsetKind::SingleByte, kMainPage, nullptr, kCyrillic, 1251},
    {"KOI8-R", "koi8 cskoi8r", Script::Cyrillic, CharsetKind::SingleByte, kMainPage, nullptr, "ru bg", 20866},
    {"KOI8-U", "koi8u", Script::Cyrillic, CharsetKind::SingleByte, kMinorPage, nullptr, "uk ru be", 21866},
    {"ISO-8859-5", "cyrillic iso_8859-5", Script::Cyrillic, CharsetKind::SingleByte, kMinorPage, nullptr, kCyrillic, 28595},
    {"IBM866", "cp866 866 csibm866", Script::Cyrillic, CharsetKind::SingleByte, kMinorPage, nullptr, "ru uk be bg", 866},
    {"KOI8-RU", "koi8ru", Script::Cyrillic, CharsetKind::SingleByte, kRarePage, nullptr, "ru uk be", 0},
    {"CP1125", "ruscii ibm848", Script::Cyrillic, CharsetKind::SingleByte, kRarePage, nullptr, "uk ru", 1125},
    {"IBM855", "cp855 855", Script::Cyrillic, CharsetKind::SingleByte, kRarePage, nullptr, kCyrillic, 855},
    {"MAC-CYRILLIC", "maccyrillic x-mac-cyrillic", Script::Cyrillic, CharsetKind::SingleByte, kRarePage, nullptr,
     kCyrillic, 10007},
    {"MAC-UK", "macukrainian x-mac-ukrainian", Script::Cyrillic, CharsetKind::SingleByte, kRarePage, nullptr,
     "uk ru be", 10017},
    // Greek
    {"WINDOWS-1253", "cp1253 x-cp1253", Script::Greek, CharsetKind::SingleByte, kMainPage, nullptr, "el", 1253},
    {"ISO-8859-7", "greek greek8 iso_8859-7 elot_928", Script::Greek, CharsetKind::SingleByte, kMainPage, nullptr, "el", 28597},
    {"CP737", "ibm737 737", Script::Greek, CharsetKind::SingleByte, kRarePage, nullptr, "el", 737},
    {"IBM869", "cp869 869 cp-gr", Script::Greek, CharsetKind::SingleByte, kRarePage, nullptr, "el", 869},
    // Hebrew
    {"WINDOWS-1255", "cp1255 x-cp1255", Script::Hebrew, CharsetKind::SingleByte, kMainPage, nullptr, "he", 1255},
    {"ISO-8859-8", "hebrew iso_8859-8 iso-8859-8-i visual logical", Script::Hebrew, CharsetKind::SingleByte, kMainPage,
     "WINDOWS-1255", "he", 28598},
    {"IBM862", "cp862 862", Script::Hebrew, CharsetKind::SingleByte, kRarePage, nullptr, "he", 862},
    // Arabic
    {"WINDOWS-1256", "cp1256 x-cp1256", Script::Arabic, CharsetKind::SingleByte, kMainPage, nullptr, "ar fa", 1256},
    {"ISO-8859-6", "arabic iso_8859-6 asmo-708", Script::Arabic, CharsetKind::SingleByte, kMainPage, nullptr, "ar", 28596},
    {"IBM864", "cp864 864", Script::Arabic, CharsetKind::SingleByte, kRarePage, nullptr, "ar", 864},
    // Thai
    {"CP874", "windows-874 ibm874 x-cp874", Script::Thai, CharsetKind::SingleByte, kMainPage, nullptr, "th", 874},
    {"TIS-620", "tis620 tis620-0 tis620.2529-1 tis620.2533-0", Script::Thai, CharsetKind::SingleByte, kMainPage, "CP874",
     "th", 0},
    {"ISO-8859-11", "iso_8859-11", Script::Thai, CharsetKind::SingleByte, kMinorPage, "CP874", "th", 0},
    // Japanese
    {"CP932", "windows-31j ms932 x-sjis ms_kanji x-ms-cp932 ibm943 cp943", Script::Japanese, CharsetKind::MultiByte,
     kMainPage, nullptr, "ja", 932},
    {"SHIFT_JIS", "sjis shift-jis csshiftjis", Script::Japanese, CharsetKind::MultiByte, kMainPage, "CP932", "ja", 0},
    {"EUC-JP", "eucjp x-euc-jp cseucpkdfmtjapanese ujis", Script::Japanese, CharsetKind::MultiByte, kMainPage, nullptr,
     "ja", 20932},
    {"ISO-2022-JP", "csiso2022jp jis", Script::Japanese, CharsetKind::SevenBit, kMainPage, nullptr, "ja", 50221},
    // Chinese
    {"GB18030", "gbk cp936 ms936 windows-936 x-gbk", Script::Chinese, CharsetKind::MultiByte, kMainPage, nullptr,
     "zh-Hans", 54936},
    {"GB2312", "euc-cn euccn x-euc-cn csgb2312 chinese", Script::Chinese, CharsetKind::MultiByte, kMainPage, "GB18030",
     "zh-Hans", 20936},
    {"ISO-2022-CN", "csiso2022cn", Script::Chinese, CharsetKind::SevenBit, kMainPage, nullptr, "zh-Hans zh-Hant", 50227},
    {"CP950", "ms950 windows-950 x-ms-cp950", Script::Chinese, CharsetKind::MultiByte, kMainPage, nullptr, "zh-Hant", 950},
    {"BIG5", "big-5 csbig5 x-x-big5 cn-big5", Script::Chinese, CharsetKind::MultiByte, kMainPage, "CP950", "zh-Hant", 0},
    {"EUC-TW", "euctw x-euc-tw", Script::Chinese, CharsetKind::MultiByte, kRarePage, nullptr, "zh-Hant", 51950},
    // Korean
    {"CP949", "uhc ks_c_5601-1987 ks_c_5601 windows-949 korean ksc5601", Script::Korean, CharsetKind::MultiByte,
     kMainPage, nullptr, "ko", 949},
    {"EUC-KR", "euckr cseuckr", Script::Korean, CharsetKind::MultiByte, kMainPage, "CP949", "ko", 51949},
    {"JOHAB", "cp1361", Script::Korean, CharsetKind::MultiByte, kRarePage, nullptr, "ko", 1361},
    {"ISO-2022-KR", "csiso2022kr", Script::Korean, CharsetKind::SevenBit, kMainPage, nullptr, "ko", 50225},
};

// The Unicode forms, each with the spellings iconv takes for it.
const UnicodeForm kUnicodeForms[] = {
    {"UTF-8", "UTF8", 65001, 1},
    {"UTF-16", "UTF16", 0, 2},
    {"UTF-16LE", "UTF16LE", 1200, 2},
    {"UTF-16BE", "UTF16BE", 1201, 2},
    {"UCS-2", "", 0, 2},
    {"UCS-2LE", "", 0, 2},
    {"UCS-2BE", "", 0, 2},
    {"UTF-32", "UTF32", 0, 4},
    {"UTF-32LE", "UTF32LE", 12000, 4},
    {"UTF-32BE", "UTF32BE", 12001, 4},
};

// The code page table's spellings that glibc reads otherwise or not at all,
// each with glibc's name of the same code page: 949 and IBM's 943. Every
// other spelling of that table glibc opens as it stands, or has no
// converter for ("HZ", "CP853").
const struct {
  // Compared whole by GlibcName(), ignoring case but not punctuation. These spellings are also
  // aliases in the registry, which serves another question: FindCharset("CP943") gives the CP932
  // row, while GlibcName("CP943") gives "IBM943".
  const char* spelling;
  const char* glibcName;
} kCodePageSpellings[] = {{"KOREAN", "CP949"}, {"CP943", "IBM943"}};

// Letters and digits only, in small letters: "x-mac-cyrillic" is "xmaccyrillic".
std::string Key(const std::string& name) {
  std::string key;
  // The casts matter: where char is signed, a byte from 0x80 is negative, and passing it to
  // isalnum or tolower is undefined. "ISO_8859-1" and "iso-8859-1" both come out as "iso88591",
  // while "ISO-8859-11" gives "iso885911" and stays apart.
  for (const char c : name)
    if (std::isalnum(static_cast<unsigned char>(c)))
      key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return key;
}

} // namespace

// Built at the first call and not changed afterwards. Other code depends on that: readings hold
// pointers to these rows and compare them by address, and ModelsOf() works out a row's index from
// its address.
const std::vector<CharsetRow>& Charsets() {
  static const std::vector<CharsetRow> charsets = [] {
    std::vector<CharsetRow> rows;
    // The order of kRows must carry over. Among readings of the same text, Weigh() picks the row
    // at the lowest address when no declaration decides: text that WINDOWS-1252 and ISO-8859-15
    // read alike is answered as WINDOWS-1252, the earlier row.
    for (const Row& row : kRows)
      rows.push_back({row.name, row.aliases, row.script, row.kind, row.priorBits, row.superset, row.languages,
                      row.kind == CharsetKind::SingleByte ? TableOf(row.name) : nullptr, row.codePage,
                      row.glibcName != nullptr ? row.glibcName : row.name});
    return rows;
  }();
  return charsets;
}

// Tries the exact names first, then names and aliases by Key(), so "Windows_1252" finds
// WINDOWS-1252 on the second try. Null when neither finds a row. The pointer is into Charsets()
// and stays good for the whole run.
const CharsetRow* FindCharset(const std::string& name) {
  // A row's own name, as the registry's rows name their supersets, without
  // the table of every spelling: each row's name finds that row alone.
  for (const CharsetRow& row : Charsets())
    if (name == row.name)
      return &row;
  // Made at the first name that is no row's exact spelling, and kept. It can hold row addresses
  // because Charsets() is complete before the loop over it starts.
  static const std::map<std::string, const CharsetRow*> byKey = [] {
    std::map<std::string, const CharsetRow*> keys;
    for (const CharsetRow& row : Charsets()) {
      // emplace keeps the entry already there, so if two rows share a key the earlier row has it,
      // even where the later row bears it as its name. An alias with the same key as its own row's
      // name changes nothing.
      keys.emplace(Key(row.name), &row);
      std::istringstream aliases(row.aliases);
      for (std::string alias; aliases >> alias;)
        keys.emplace(Key(alias), &row);
    }
    return keys;
  }();
  const auto found = byKey.find(Key(name));
  return found == byKey.end() ? nullptr : found->second;
}

// The row must be an element of Charsets(), not a copy and not the row of unmarked Unicode,
// because its position there picks the slot. The models come in the order of the row's language
// list.
const std::vector<const LanguageModel*>& ModelsOf(const CharsetRow& row) {
  // Made at a row's first reading: a short input reads few rows.
  static std::vector<MadeOnce<std::vector<const LanguageModel*>>> models(Charsets().size());
  // Subtracting the addresses gives the row's index: ISO-8859-1, second in kRows, uses slot 1. The
  // slots are sized from the same vector, so an index within it is in range.
  return models[static_cast<std::size_t>(&row - Charsets().data())].Get([&] {
    std::vector<const LanguageModel*> found;
    for (const char* tag = row.languages; *tag != '\0';) {
      // The tag is measured in place, not copied: at the start of "sr-Latn de" the length is 7,
      // and for the last tag it runs to the end of the string.
      const std::size_t length = std::strcspn(tag, " ");
      // A match needs the first `length` characters equal and the model's tag to end there;
      // without the second test "sr" would match "sr-Latn". Comparing first letters merely spares
      // most calls of strncmp. The length is 0 only if the list starts with a space, and then no
      // model is tried.
      for (std::size_t i = 0; i < LanguageModelCount() && length != 0; ++i)
        if (LanguageModels()[i].tag[0] == tag[0] && std::strncmp(tag, LanguageModels()[i].tag, length) == 0 &&
            LanguageModels()[i].tag[length] == '\0')
          found.push_back(&LanguageModels()[i]);
      tag += length;
      // Skips to the next tag, or stays on the terminating null, which ends the loop. Together the
      // two steps move forward even past a leading space.
      tag += std::strspn(tag, " ");
    }
    return found;
  });
}

const std::vector<UnicodeForm>& UnicodeForms() {
  static const std::vector<UnicodeForm> forms(std::begin(kUnicodeForms), std::end(kUnicodeForms));
  return forms;
}

// Unlike FindCharset(), this ignores case but not punctuation: "utf-8" and "utf8" are found,
// "utf_8" is not. Null for any other name, the registry's own charsets included.
const UnicodeForm* FindUnicodeForm(const std::string& name) {
  for (const UnicodeForm& form : UnicodeForms()) {
    if (::strcasecmp(name.c_str(), form.name) == 0)
      return &form;
    std::istringstream aliases(form.aliases);
    for (std::string alias; aliases >> alias;)
      if (::strcasecmp(name.c_str(), alias.c_str()) == 0)
        return &form;
  }
  return nullptr;
}

// Rests on UTF-8 being the one form in the table with one-byte units; another such form added
// there would be taken for UTF-8 here.
bool IsUtf8(const std::string& charset) {
  const UnicodeForm* form = FindUnicodeForm(charset);
  return form != nullptr && form->unitBytes == 1;
}

// True for the UCS-2 forms as well, since they too have two-byte units. False for a name that is
// no Unicode form.
bool IsUtf16(const std::string& charset) {
  const UnicodeForm* form = FindUnicodeForm(charset);
  return form != nullptr && form->unitBytes == 2;
}

// The result may point into `charset` itself, so it must not outlive that string; with a temporary
// argument, use it within the same expression.
const char* GlibcName(const std::string& charset) {
  // Only the rows' own names are tried, ignoring case. An alias such as "cp1252" matches no row
  // here and goes on to the steps below.
  for (const CharsetRow& row : Charsets())
    if (::strcasecmp(charset.c_str(), row.name) == 0)
      return row.glibcName;
  for (const auto& spelling : kCodePageSpellings)
    if (::strcasecmp(charset.c_str(), spelling.spelling) == 0)
      return spelling.glibcName;
  // Neither a row's name nor a listed spelling: handed back as it came, for iconv to accept or
  // refuse.
  return charset.c_str();
}

} // namespace Tarsel::Core::decision
