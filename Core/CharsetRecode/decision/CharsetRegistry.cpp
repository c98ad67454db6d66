// The charsets a decision weighs: a row each.

#include "CharsetRegistry.h"

#include <cctype>
#include <cstring>
#include <map>
#include <sstream>

#include "SingleByteTables.h"

namespace Tarsel::Core::decision {

namespace {

// The prior of a charset, in bits: what its readings must win by before it
// is answered over a charset of the main pages that reads the text otherwise.
constexpr unsigned kMainPage = 0;     // the Windows pages, the main ISO ones, the CJK standards
// Total() turns this into 6 * 8 = 48 cost units, so an ISO-8859-5 reading must cost over 48 units
// less than a different WINDOWS-1251 one to come out ahead of it.
constexpr unsigned kMinorPage = 6;    // ISO pages of a few languages, KOI8-U, the vendor's Thai
// 14 * 8 = 112 cost units by the same sum, so a short sample seldom holds enough evidence for one
// of these pages against a main one.
constexpr unsigned kRarePage = 14;    // DOS and Mac pages, KOI8-RU, the Vietnamese standards

// The comparison is exact, case included, so a single-byte row must be named just as its table is.
// A name without a table gives null, and the row is still made.
const char32_t* TableOf(const char* charset) {
  for (std::size_t i = 0; i < kSingleByteTableCount; ++i)
    if (std::strcmp(kSingleByteTables[i].charset, charset) == 0)
      return kSingleByteTables[i].characters;
  return nullptr;
}

// Each tag must equal a language model's tag exactly; ModelsOf passes over one that matches none,
// without an error. Several rows share each of these lists, so a change here reaches all of them.
constexpr const char* kWestern = "en fr de es pt it ca nl da nb sv fi is ga eu gl af sq";
// German is here as well as in the Western list, as the central European pages hold its letters
// too. Where the two pages give the same text, Weigh takes the earlier row, WINDOWS-1252.
constexpr const char* kCentral = "pl cs sk hu ro hr sl sq sr-Latn bs de";
constexpr const char* kBaltic = "lt lv et";
// Serbian has a tag for each of its scripts, sr-Cyrl here and sr-Latn in the central list, so that
// each page is scored against text in its own letters.
constexpr const char* kCyrillic = "ru uk be bg sr-Cyrl mk";

// A CharsetRow without its table, which Charsets() looks up by name. The rows are filled by
// position, so a field moved or added here has to be followed in every row and in Charsets().
struct Row {
  const char* name;
  // Split at spaces and passed through Key(), so a spelling that differs only in case or
  // punctuation needs no entry, and no alias can hold a space.
  const char* aliases;
  // Weigh also picks its plausibility floor by this.
  Script script;
  // Only SingleByte rows get a table.
  CharsetKind kind;
  // In whole bits; Total() scales it to the models' cost units.
  unsigned priorBits;
  // The name of another row, or null. Weigh looks it up through FindCharset, so a name the
  // registry does not hold would leave this charset competing with its superset.
  const char* superset;
  // Scoring can only use the languages named here, in the form of the lists above.
  const char* languages;
};

// A row each, in the order of preference among charsets that read a text
// alike.
const Row kRows[] = {
    // Latin
    {"WINDOWS-1252", "cp1252 x-cp1252 ms-ansi", Script::Latin, CharsetKind::SingleByte, kMainPage, nullptr, kWestern},
    {"ISO-8859-1", "latin1 l1 iso_8859-1 cp819 ibm819 iso-ir-100", Script::Latin, CharsetKind::SingleByte, kMainPage,
     "WINDOWS-1252", kWestern},
    {"ISO-8859-15", "latin9 latin-9 l9 iso_8859-15", Script::Latin, CharsetKind::SingleByte, kMainPage, nullptr, kWestern},
    {"WINDOWS-1250", "cp1250 x-cp1250", Script::Latin, CharsetKind::SingleByte, kMainPage, nullptr, kCentral},
    {"ISO-8859-2", "latin2 l2 iso_8859-2 iso-ir-101", Script::Latin, CharsetKind::SingleByte, kMainPage, nullptr, kCentral},
    {"ISO-8859-16", "latin10 l10 iso_8859-16", Script::Latin, CharsetKind::SingleByte, kMinorPage, nullptr,
     "ro pl hu hr sl sq fr de it ga"},
    {"WINDOWS-1254", "cp1254 x-cp1254", Script::Latin, CharsetKind::SingleByte, kMainPage, nullptr, "tr az"},
    {"ISO-8859-9", "latin5 l5 iso_8859-9", Script::Latin, CharsetKind::SingleByte, kMainPage, "WINDOWS-1254", "tr az"},
    {"ISO-8859-3", "latin3 l3 iso_8859-3", Script::Latin, CharsetKind::SingleByte, kMinorPage, nullptr, "mt eo tr"},
    {"WINDOWS-1257", "cp1257 x-cp1257", Script::Latin, CharsetKind::SingleByte, kMainPage, nullptr, kBaltic},
    {"ISO-8859-13", "latin7 l7 iso_8859-13", Script::Latin, CharsetKind::SingleByte, kMainPage, nullptr, kBaltic},
    {"ISO-8859-4", "latin4 l4 iso_8859-4", Script::Latin, CharsetKind::SingleByte, kMinorPage, nullptr, kBaltic},
    {"ISO-8859-10", "latin6 l6 iso_8859-10", Script::Latin, CharsetKind::SingleByte, kMinorPage, nullptr,
     "is da nb sv fi et lt lv"},
    {"ISO-8859-14", "latin8 l8 iso_8859-14", Script::Latin, CharsetKind::SingleByte, kMinorPage, nullptr, "ga cy"},
    {"WINDOWS-1258", "cp1258 x-cp1258", Script::Latin, CharsetKind::SingleByte, kMainPage, nullptr, "vi"},
    {"TCVN5712-1", "tcvn tcvn-5712 tcvn5712-1:1993 x-viet-tcvn5712", Script::Latin, CharsetKind::SingleByte, kRarePage,
     nullptr, "vi"},
    {"VISCII", "csviscii viscii1.1-1", Script::Latin, CharsetKind::SingleByte, kRarePage, nullptr, "vi"},
    {"IBM850", "cp850 850 csibm850", Script::Latin, CharsetKind::SingleByte, kRarePage, nullptr, kWestern},
    {"IBM437", "cp437 437 csibm437", Script::Latin, CharsetKind::SingleByte, kRarePage, nullptr, "en fr de es it nl sv fi"},
    {"IBM860", "cp860 860", Script::Latin, CharsetKind::SingleByte, kRarePage, nullptr, "pt"},
    {"IBM863", "cp863 863", Script::Latin, CharsetKind::SingleByte, kRarePage, nullptr, "fr"},
    {"IBM865", "cp865 865", Script::Latin, CharsetKind::SingleByte, kRarePage, nullptr, "da nb"},
    {"IBM861", "cp861 861 cp-is", Script::Latin, CharsetKind::SingleByte, kRarePage, nullptr, "is"},
    {"IBM852", "cp852 852", Script::Latin, CharsetKind::SingleByte, kRarePage, nullptr, kCentral},
    {"IBM857", "cp857 857", Script::Latin, CharsetKind::SingleByte, kRarePage, nullptr, "tr"},
    {"CP775", "ibm775 775", Script::Latin, CharsetKind::SingleByte, kRarePage, nullptr, kBaltic},
    {"MACINTOSH", "mac macroman x-mac-roman csmacintosh", Script::Latin, CharsetKind::SingleByte, kRarePage, nullptr,
     kWestern},
    {"MAC-CENTRALEUROPE", "x-mac-ce maccentraleurope x-mac-centraleurroman", Script::Latin, CharsetKind::SingleByte,
     kRarePage, nullptr, kCentral},
    {"MAC-IS", "macicelandic x-mac-icelandic", Script::Latin, CharsetKind::SingleByte, kRarePage, nullptr, "is"},
    // Cyrillic
    {"WINDOWS-1251", "cp1251 x-cp1251", Script::Cyrillic, CharsetKind::SingleByte, kMainPage, nullptr, kCyrillic},
    {"KOI8-R", "koi8 cskoi8r", Script::Cyrillic, CharsetKind::SingleByte, kMainPage, nullptr, "ru bg"},
    {"KOI8-U", "koi8u", Script::Cyrillic, CharsetKind::SingleByte, kMinorPage, nullptr, "uk ru be"},
    {"ISO-8859-5", "cyrillic iso_8859-5", Script::Cyrillic, CharsetKind::SingleByte, kMinorPage, nullptr, kCyrillic},
    {"IBM866", "cp866 866 csibm866", Script::Cyrillic, CharsetKind::SingleByte, kMinorPage, nullptr, "ru uk be bg"},
    {"KOI8-RU", "koi8ru", Script::Cyrillic, CharsetKind::SingleByte, kRarePage, nullptr, "ru uk be"},
    {"CP1125", "ruscii ibm848", Script::Cyrillic, CharsetKind::SingleByte, kRarePage, nullptr, "uk ru"},
    {"IBM855", "cp855 855", Script::Cyrillic, CharsetKind::SingleByte, kRarePage, nullptr, kCyrillic},
    {"MAC-CYRILLIC", "maccyrillic x-mac-cyrillic", Script::Cyrillic, CharsetKind::SingleByte, kRarePage, nullptr,
     kCyrillic},
    {"MAC-UK", "macukrainian x-mac-ukrainian", Script::Cyrillic, CharsetKind::SingleByte, kRarePage, nullptr,
     "uk ru be"},
    // Greek
    {"WINDOWS-1253", "cp1253 x-cp1253", Script::Greek, CharsetKind::SingleByte, kMainPage, nullptr, "el"},
    {"ISO-8859-7", "greek greek8 iso_8859-7 elot_928", Script::Greek, CharsetKind::SingleByte, kMainPage, nullptr, "el"},
    {"CP737", "ibm737 737", Script::Greek, CharsetKind::SingleByte, kRarePage, nullptr, "el"},
    {"IBM869", "cp869 869 cp-gr", Script::Greek, CharsetKind::SingleByte, kRarePage, nullptr, "el"},
    // Hebrew
    {"WINDOWS-1255", "cp1255 x-cp1255", Script::Hebrew, CharsetKind::SingleByte, kMainPage, nullptr, "he"},
    {"ISO-8859-8", "hebrew iso_8859-8 iso-8859-8-i visual logical", Script::Hebrew, CharsetKind::SingleByte, kMainPage,
     "WINDOWS-1255", "he"},
    {"IBM862", "cp862 862", Script::Hebrew, CharsetKind::SingleByte, kRarePage, nullptr, "he"},
    // Arabic
    {"WINDOWS-1256", "cp1256 x-cp1256", Script::Arabic, CharsetKind::SingleByte, kMainPage, nullptr, "ar fa ur"},
    {"ISO-8859-6", "arabic iso_8859-6 asmo-708", Script::Arabic, CharsetKind::SingleByte, kMainPage, nullptr, "ar"},
    {"IBM864", "cp864 864", Script::Arabic, CharsetKind::SingleByte, kRarePage, nullptr, "ar"},
    // Thai
    {"CP874", "windows-874 ibm874 x-cp874", Script::Thai, CharsetKind::SingleByte, kMainPage, nullptr, "th"},
    {"TIS-620", "tis620 tis620-0 tis620.2529-1 tis620.2533-0", Script::Thai, CharsetKind::SingleByte, kMainPage, "CP874",
     "th"},
    {"ISO-8859-11", "iso_8859-11", Script::Thai, CharsetKind::SingleByte, kMinorPage, "CP874", "th"},
    // Japanese
    {"CP932", "windows-31j ms932 x-sjis ms_kanji x-ms-cp932 ibm943 cp943", Script::Japanese, CharsetKind::MultiByte,
     kMainPage, nullptr, "ja"},
    {"SHIFT_JIS", "sjis shift-jis csshiftjis", Script::Japanese, CharsetKind::MultiByte, kMainPage, "CP932", "ja"},
    {"EUC-JP", "eucjp x-euc-jp cseucpkdfmtjapanese ujis", Script::Japanese, CharsetKind::MultiByte, kMainPage, nullptr,
     "ja"},
    {"ISO-2022-JP", "csiso2022jp jis", Script::Japanese, CharsetKind::SevenBit, kMainPage, nullptr, "ja"},
    // Chinese
    {"GB18030", "gbk cp936 ms936 windows-936 x-gbk", Script::Chinese, CharsetKind::MultiByte, kMainPage, nullptr,
     "zh-Hans"},
    {"GB2312", "euc-cn euccn x-euc-cn csgb2312 chinese", Script::Chinese, CharsetKind::MultiByte, kMainPage, "GB18030",
     "zh-Hans"},
    {"ISO-2022-CN", "csiso2022cn", Script::Chinese, CharsetKind::SevenBit, kMainPage, nullptr, "zh-Hans zh-Hant"},
    {"CP950", "ms950 windows-950 x-ms-cp950", Script::Chinese, CharsetKind::MultiByte, kMainPage, nullptr, "zh-Hant"},
    {"BIG5", "big-5 csbig5 x-x-big5 cn-big5", Script::Chinese, CharsetKind::MultiByte, kMainPage, "CP950", "zh-Hant"},
    {"EUC-TW", "euctw x-euc-tw", Script::Chinese, CharsetKind::MultiByte, kRarePage, nullptr, "zh-Hant"},
    // Korean
    {"CP949", "uhc ks_c_5601-1987 ks_c_5601 windows-949 korean ksc5601", Script::Korean, CharsetKind::MultiByte,
     kMainPage, nullptr, "ko"},
    {"EUC-KR", "euckr cseuckr", Script::Korean, CharsetKind::MultiByte, kMainPage, "CP949", "ko"},
    {"JOHAB", "cp1361", Script::Korean, CharsetKind::MultiByte, kRarePage, nullptr, "ko"},
    {"ISO-2022-KR", "csiso2022kr", Script::Korean, CharsetKind::SevenBit, kMainPage, nullptr, "ko"},
};

// Letters and digits only, in small letters: "x-mac-cyrillic" is "xmaccyrillic".
std::string Key(const std::string& name) {
  // "iso_8859-1" and "ISO-8859-1" both come to "iso88591". A name without a letter or digit gives
  // an empty key, which no row has. The casts matter: isalnum and tolower are undefined for
  // negative values, which a plain char from 0x80 may be.
  std::string key;
  for (const char c : name)
    if (std::isalnum(static_cast<unsigned char>(c)))
      key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return key;
}

} // namespace

// Built at the first call and never changed after, so the address of a row holds for the whole
// run. FindCharset, ModelsOf and Weigh all rely on that, comparing rows by pointer or counting
// from the first one.
const std::vector<CharsetRow>& Charsets() {
  static const std::vector<CharsetRow> charsets = [] {
    std::vector<CharsetRow> rows;
    // Keeps the order of kRows, which Weigh reads as the order of preference. The strings are
    // literals, so copying the pointers is enough.
    for (const Row& row : kRows)
      rows.push_back({row.name, row.aliases, row.script, row.kind, row.priorBits, row.superset, row.languages,
                      row.kind == CharsetKind::SingleByte ? TableOf(row.name) : nullptr});
    return rows;
  }();
  return charsets;
}

// Names and aliases share one map, and what is asked for goes through the same Key() as they did.
const CharsetRow* FindCharset(const std::string& name) {
  // Made once, at the first call, and only read afterwards, so threads may look names up together
  // without a lock.
  static const std::map<std::string, const CharsetRow*> byKey = [] {
    std::map<std::string, const CharsetRow*> keys;
    for (const CharsetRow& row : Charsets()) {
      // emplace keeps what is already there: when two rows claim one key, the earlier row has it.
      // An alias that comes to the same key as its own row's name is a harmless repeat.
      keys.emplace(Key(row.name), &row);
      std::istringstream aliases(row.aliases);
      for (std::string alias; aliases >> alias;)
        keys.emplace(Key(alias), &row);
    }
    return keys;
  }();
  // "X-SJIS" becomes "xsjis", an alias of CP932, while "sjis" is one of SHIFT_JIS: a single letter
  // can lead to another row.
  const auto found = byKey.find(Key(name));
  return found == byKey.end() ? nullptr : found->second;
}

// The models are matched to all rows at the first call; later calls only index the result, and the
// reference returned stays good for the whole run.
const std::vector<const LanguageModel*>& ModelsOf(const CharsetRow& row) {
  static const std::vector<std::vector<const LanguageModel*>> models = [] {
    std::vector<std::vector<const LanguageModel*>> byRow;
    // Goes through the rows in registry order, as the lookup at the end takes a row's position for
    // its index here.
    for (const CharsetRow& each : Charsets()) {
      std::vector<const LanguageModel*> found;
      // The models found come in the order of the row's tags, not in that of the model table.
      std::istringstream tags(each.languages);
      for (std::string tag; tags >> tag;)
        for (std::size_t i = 0; i < LanguageModelCount(); ++i)
          if (tag == LanguageModels()[i].tag)
            found.push_back(&LanguageModels()[i]);
      // Added even when no tag matched: leaving out an empty list would shift every later row onto
      // its neighbour's models.
      byRow.push_back(std::move(found));
    }
    return byRow;
  }();
  // The distance from the first row is the index: 0 for WINDOWS-1252, 1 for ISO-8859-1. So `row`
  // must be the registry's own element, as FindCharset returns it; for a copy the subtraction has
  // no meaning.
  return models[static_cast<std::size_t>(&row - Charsets().data())];
}

} // namespace Tarsel::Core::decision
