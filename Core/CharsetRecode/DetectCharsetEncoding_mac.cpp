// The preferred-language fallback: the user's first preferred interface
// language, through its default Windows code page, to an iconv charset name;
// and its two tables, a language tag's code page and a code page's name.

#include <CharsetRecode/CharsetEncoding.h>

#include <cstddef>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#if defined(__APPLE__)
#include <CoreFoundation/CoreFoundation.h>
#else
#include <Platform/CoreFoundation.h>
#endif

namespace Tarsel::Core {

namespace {

using CodePageMap = std::map<std::string, std::string>;

// The iconv charset name of a Windows code page ("1251" gives "CP1251"), the
// empty string for one without. Keys are compared byte for byte. The names
// keep this table's own spellings, which the charset registry's aliases
// lead to their rows; 866's, which no language gives, is the registry's.
std::string FindIconvCharsetEncoding(const std::string& codePage) {
  // The bound is written out, so a new row needs a new number: too small a bound does not compile,
  // and too large a one pads the array with pairs of empty strings, which would enter the map as
  // an empty key. Code pages are text here because the language table hands them over as text,
  // with no conversion between the two.
  static const CodePageMap::value_type values[67] = {
      {"28591", "CP819"}, {"28592", "ISO-8859-2"}, {"28593", "ISO-8859-3"}, {"28594", "ISO-8859-4"},
      {"28595", "CYRILLIC"}, {"28596", "ARABIC"}, {"28597", "GREEK"}, {"28598", "HEBREW"},
      {"28599", "ISO-8859-9"}, {"28600", "ISO-8859-10"}, {"28603", "ISO-8859-13"}, {"28604", "ISO-8859-14"},
      {"28605", "ISO-8859-15"}, {"28606", "ISO-8859-16"}, {"20866", "KOI8-R"}, {"21866", "KOI8-U"},
      {"1250", "CP1250"}, {"1251", "CP1251"}, {"1252", "CP1252"}, {"1253", "CP1253"}, {"1254", "CP1254"},
      {"1255", "CP1255"}, {"1256", "CP1256"}, {"1257", "CP1257"}, {"1258", "CP1258"}, {"850", "CP850"},
      {"862", "CP862"}, {"866", "IBM866"}, {"10000", "MAC"}, {"1133", "CP1133"}, {"874", "CP874"},
      {"936", "GB18030"}, {"949", "KOREAN"}, {"20932", "EUC-JP"}, {"932", "MS_KANJI"}, {"50221", "ISO-2022-JP"},
      {"54936", "GB18030"}, {"52936", "HZ"}, {"950", "BIG-5"}, {"51949", "EUC-KR"}, {"949", "CP949"},
      {"1361", "CP1361"}, {"50225", "ISO-2022-KR"}, {"856", "CP856"}, {"922", "CP922"}, {"943", "CP943"},
      {"1046", "CP1046"}, {"1124", "CP1124"}, {"1129", "CP1129"}, {"1161", "CP1161"}, {"1162", "CP1162"},
      {"1163", "CP1163"}, {"437", "CP437"}, {"737", "CP737"}, {"775", "CP775"}, {"852", "CP852"},
      {"853", "CP853"}, {"855", "CP855"}, {"857", "CP857"}, {"858", "CP858"}, {"860", "CP860"},
      {"861", "CP861"}, {"863", "CP863"}, {"864", "CP864"}, {"865", "CP865"}, {"869", "CP869"},
      {"1125", "CP1125"},
  };
  // Filled in array order: a key that stands twice ("949") keeps its first name.
  static const CodePageMap codesetToEncoding(std::begin(values), std::end(values));

  // Looked up with find rather than operator[], which would not compile on the const map and on a
  // mutable one would insert a row for each unknown page.
  const auto found = codesetToEncoding.find(codePage);
  // The page "0", which the language table gives to languages without a legacy code page, has no
  // row and so ends here as the empty string, just like an empty page. Korean shows the duplicate
  // rule at work: "949" yields "KOREAN", not "CP949".
  return found == codesetToEncoding.end() ? std::string() : found->second;
}

} // namespace

// Maps a language tag to its default Windows code page as decimal text by scanning the table for
// an equal tag. Two results mean that there is no usable page: "0" for a language listed without a
// legacy one, and the empty string for a tag that is not listed. FindIconvCharsetEncoding turns
// both into an empty name, so UserLanguageCharset need not tell them apart.
std::string GetDefaultWindowsCodePageForISOLanguage(const std::string& language) {
  // Built once, on the first call, and only read afterwards. Each language stands with its bare
  // tag and its regional or script forms as separate rows, because the lookup does not derive one
  // from the other. Every page named here other than "0" needs a row in FindIconvCharsetEncoding's
  // table, or its languages lose their fallback. The bound has to follow the number of rows, since
  // spare elements would be pairs of empty strings.
  static const std::pair<std::string, std::string> mapLCIDToCodePage[351] = {
      // no legacy code page
      {"am", "0"}, {"am-ET", "0"}, {"hy", "0"}, {"hy-AM", "0"}, {"as", "0"}, {"as-IN", "0"}, {"bn", "0"},
      {"bn-BD", "0"}, {"bn-IN", "0"}, {"dv", "0"}, {"dv-MV", "0"}, {"ka", "0"}, {"ka-GE", "0"}, {"gu", "0"},
      {"gu-IN", "0"}, {"hi", "0"}, {"hi-IN", "0"}, {"iu-Cans", "0"}, {"iu-Cans-CA", "0"}, {"kn", "0"},
      {"kn-IN", "0"}, {"kk", "0"}, {"kk-KZ", "0"}, {"km", "0"}, {"km-KH", "0"}, {"kok", "0"}, {"kok-IN", "0"},
      {"lo", "0"}, {"lo-LA", "0"}, {"ml", "0"}, {"ml-IN", "0"}, {"mt", "0"}, {"mt-MT", "0"}, {"mi", "0"},
      {"mi-NZ", "0"}, {"mr", "0"}, {"mr-IN", "0"}, {"mn-Mong", "0"}, {"mn-Mong-CN", "0"}, {"ne", "0"},
      {"ne-NP", "0"}, {"or", "0"}, {"or-IN", "0"}, {"ps", "0"}, {"ps-AF", "0"}, {"pa", "0"}, {"pa-IN", "0"},
      {"sa", "0"}, {"sa-IN", "0"}, {"si", "0"}, {"si-LK", "0"}, {"syr", "0"}, {"syr-SY", "0"}, {"ta", "0"},
      {"ta-IN", "0"}, {"te", "0"}, {"te-IN", "0"}, {"bo", "0"}, {"bo-CN", "0"}, {"ii", "0"}, {"ii-CN", "0"},
      // code page 874
      {"th", "874"}, {"th-TH", "874"},
      // code page 932
      {"ja", "932"}, {"ja-JP", "932"},
      // code page 936
      {"zh", "936"}, {"zh-Hans", "936"}, {"zh-CN", "936"}, {"zh-SG", "936"},
      // code page 949
      {"ko", "949"}, {"ko-KR", "949"},
      // code page 950
      {"zh-Hant", "950"}, {"zh-HK", "950"}, {"zh-MO", "950"}, {"zh-TW", "950"},
      // code page 1250
      {"sq", "1250"}, {"sq-AL", "1250"}, {"bs", "1250"}, {"bs-Latn", "1250"}, {"bs-Latn-BA", "1250"},
      {"hr", "1250"}, {"hr-HR", "1250"}, {"hr-BA", "1250"}, {"cs", "1250"}, {"cs-CZ", "1250"}, {"hu", "1250"},
      {"hu-HU", "1250"}, {"pl", "1250"}, {"pl-PL", "1250"}, {"ro", "1250"}, {"ro-RO", "1250"}, {"sr", "1250"},
      {"sr-Latn", "1250"}, {"sr-Latn-BA", "1250"}, {"sr-Latn-ME", "1250"}, {"sr-Latn-CS", "1250"},
      {"sr-Latn-RS", "1250"}, {"sk", "1250"}, {"sk-SK", "1250"}, {"sl", "1250"}, {"sl-SI", "1250"},
      {"tk", "1250"}, {"tk-TM", "1250"},
      // code page 1251
      {"az-Cyrl", "1251"}, {"az-Cyrl-AZ", "1251"}, {"ba", "1251"}, {"ba-RU", "1251"}, {"be", "1251"},
      {"be-BY", "1251"}, {"bs-Cyrl", "1251"}, {"bs-Cyrl-BA", "1251"}, {"bg", "1251"}, {"bg-BG", "1251"},
      {"ky", "1251"}, {"ky-KG", "1251"}, {"mk-MK", "1251"}, {"mk", "1251"}, {"mn", "1251"}, {"mn-Cyrl", "1251"},
      {"mn-MN", "1251"}, {"ru", "1251"}, {"ru-RU", "1251"}, {"sr-Cyrl", "1251"}, {"sr-Cyrl-BA", "1251"},
      {"sr-Cyrl-ME", "1251"}, {"sr-Cyrl-CS", "1251"}, {"sr-Cyrl-RS", "1251"}, {"tg", "1251"},
      {"tg-Cyrl", "1251"}, {"tg-Cyrl-TJ", "1251"}, {"tt", "1251"}, {"tt-RU", "1251"}, {"uk", "1251"},
      {"uk-UA", "1251"}, {"uz-Cyrl", "1251"}, {"uz-Cyrl-UZ", "1251"}, {"sah", "1251"}, {"sah-RU", "1251"},
      // code page 1252
      {"af", "1252"}, {"af-ZA", "1252"}, {"gsw", "1252"}, {"gsw-FR", "1252"}, {"eu", "1252"}, {"eu-ES", "1252"},
      {"br", "1252"}, {"br-FR", "1252"}, {"ca", "1252"}, {"ca-ES", "1252"}, {"co", "1252"}, {"co-FR", "1252"},
      {"da", "1252"}, {"da-DK", "1252"}, {"nl", "1252"}, {"nl-BE", "1252"}, {"nl-NL", "1252"}, {"en", "1252"},
      {"en-AU", "1252"}, {"en-BZ", "1252"}, {"en-CA", "1252"}, {"en-029", "1252"}, {"en-IN", "1252"},
      {"en-IE", "1252"}, {"en-JM", "1252"}, {"en-MY", "1252"}, {"en-NZ", "1252"}, {"en-PH", "1252"},
      {"en-SG", "1252"}, {"en-ZA", "1252"}, {"en-TT", "1252"}, {"en-GB", "1252"}, {"en-US", "1252"},
      {"en-ZW", "1252"}, {"fo", "1252"}, {"fo-FO", "1252"}, {"fil", "1252"}, {"fil-PH", "1252"}, {"fi", "1252"},
      {"fi-FI", "1252"}, {"fr", "1252"}, {"fr-BE", "1252"}, {"fr-CA", "1252"}, {"fr-FR", "1252"},
      {"fr-LU", "1252"}, {"fr-MC", "1252"}, {"fr-CH", "1252"}, {"fy", "1252"}, {"fy-NL", "1252"},
      {"gl", "1252"}, {"gl-ES", "1252"}, {"de", "1252"}, {"de-AT", "1252"}, {"de-DE", "1252"},
      {"de-LI", "1252"}, {"de-LU", "1252"}, {"de-CH", "1252"}, {"kl", "1252"}, {"kl-GL", "1252"},
      {"ha", "1252"}, {"ha-Latn", "1252"}, {"ha-Latn-NG", "1252"}, {"is", "1252"}, {"is-IS", "1252"},
      {"ig", "1252"}, {"ig-NG", "1252"}, {"id", "1252"}, {"id-ID", "1252"}, {"iu", "1252"}, {"iu-Latn", "1252"},
      {"iu-Latn-CA", "1252"}, {"ga", "1252"}, {"ga-IE", "1252"}, {"xh", "1252"}, {"xh-ZA", "1252"},
      {"zu", "1252"}, {"zu-ZA", "1252"}, {"it", "1252"}, {"it-IT", "1252"}, {"it-CH", "1252"}, {"qut", "1252"},
      {"qut-GT", "1252"}, {"rw", "1252"}, {"rw-RW", "1252"}, {"sw", "1252"}, {"sw-KE", "1252"}, {"dsb", "1252"},
      {"dsb-DE", "1252"}, {"lb", "1252"}, {"lb-LU", "1252"}, {"ms", "1252"}, {"ms-BN", "1252"},
      {"ms-MY", "1252"}, {"arn", "1252"}, {"arn-CL", "1252"}, {"moh", "1252"}, {"moh-CA", "1252"},
      {"no", "1252"}, {"nb", "1252"}, {"nn", "1252"}, {"nb-NO", "1252"}, {"nn-NO", "1252"}, {"oc", "1252"},
      {"oc-FR", "1252"}, {"pt", "1252"}, {"pt-BR", "1252"}, {"pt-PT", "1252"}, {"quz", "1252"},
      {"quz-BO", "1252"}, {"quz-EC", "1252"}, {"quz-PE", "1252"}, {"rm", "1252"}, {"rm-CH", "1252"},
      {"smn", "1252"}, {"smj", "1252"}, {"se", "1252"}, {"sms", "1252"}, {"sma", "1252"}, {"smn-FI", "1252"},
      {"smj-NO", "1252"}, {"smj-SE", "1252"}, {"se-FI", "1252"}, {"se-NO", "1252"}, {"se-SE", "1252"},
      {"sms-FI", "1252"}, {"sma-NO", "1252"}, {"sma-SE", "1252"}, {"gd", "1252"}, {"gd-GB", "1252"},
      {"nso", "1252"}, {"nso-ZA", "1252"}, {"tn", "1252"}, {"tn-ZA", "1252"}, {"es", "1252"}, {"es-AR", "1252"},
      {"es-BO", "1252"}, {"es-CL", "1252"}, {"es-CO", "1252"}, {"es-CR", "1252"}, {"es-DO", "1252"},
      {"es-EC", "1252"}, {"es-SV", "1252"}, {"es-GT", "1252"}, {"es-HN", "1252"}, {"es-MX", "1252"},
      {"es-NI", "1252"}, {"es-PA", "1252"}, {"es-PY", "1252"}, {"es-PE", "1252"}, {"es-PR", "1252"},
      {"es-ES", "1252"}, {"es-US", "1252"}, {"es-UY", "1252"}, {"es-VE", "1252"}, {"sv", "1252"},
      {"sv-FI", "1252"}, {"sv-SE", "1252"}, {"tzm", "1252"}, {"tzm-Latn", "1252"}, {"tzm-Latn-DZ", "1252"},
      {"hsb", "1252"}, {"hsb-DE", "1252"}, {"cy", "1252"}, {"cy-GB", "1252"}, {"wo", "1252"}, {"wo-SN", "1252"},
      {"yo", "1252"}, {"yo-NG", "1252"},
      // code page 1253
      {"el", "1253"}, {"el-GR", "1253"},
      // code page 1254
      {"az", "1254"}, {"az-Latn", "1254"}, {"az-Latn-AZ", "1254"}, {"tr", "1254"}, {"tr-TR", "1254"},
      {"uz", "1254"}, {"uz-Latn", "1254"}, {"uz-Latn-UZ", "1254"},
      // code page 1255
      {"he", "1255"}, {"he-IL", "1255"},
      // code page 1256
      {"ar", "1256"}, {"ar-DZ", "1256"}, {"ar-BH", "1256"}, {"ar-EG", "1256"}, {"ar-IQ", "1256"},
      {"ar-JO", "1256"}, {"ar-KW", "1256"}, {"ar-LB", "1256"}, {"ar-LY", "1256"}, {"ar-MA", "1256"},
      {"ar-OM", "1256"}, {"ar-QA", "1256"}, {"ar-SA", "1256"}, {"ar-SY", "1256"}, {"ar-TN", "1256"},
      {"ar-AE", "1256"}, {"ar-YE", "1256"}, {"prs", "1256"}, {"prs-AF", "1256"}, {"fa", "1256"},
      {"fa-IR", "1256"}, {"ur", "1256"}, {"ur-PK", "1256"}, {"ug", "1256"}, {"ug-CN", "1256"},
      // code page 1257
      {"et", "1257"}, {"et-EE", "1257"}, {"lv", "1257"}, {"lv-LV", "1257"}, {"lt", "1257"}, {"lt-LT", "1257"},
      // code page 1258
      {"vi", "1258"}, {"vi-VN", "1258"},
  };

  // The comparison is of whole tags, byte for byte: case counts, "_" does not stand for "-", and a
  // longer tag is not cut back to its language. So "sr" gives "1250" and "sr-Cyrl" gives "1251",
  // while a regional form without a row of its own gives nothing even where its bare language is
  // listed. If a tag stood twice, the first row would win.
  for (const auto& [tag, codePage] : mapLCIDToCodePage)
    if (tag == language)
      return codePage;
  // Reached for an unlisted tag and for the empty one that AsciiLanguageTag returns when it has no
  // text to give.
  return {};
}

namespace {

// Lets a unique_ptr hold a Core Foundation object, so that each early return in
// UserLanguageCharset gives up its reference.
struct ArrayRelease {
  // CFRelease must not be given null; unique_ptr keeps to that by calling its deleter only for a
  // non-null pointer.
  void operator()(const void* array) const noexcept { CFRelease(array); }
};
using OwnedArray = std::unique_ptr<const void, ArrayRelease>;

// Copies a Core Foundation string into a std::string, first by way of its internal storage and
// otherwise through a buffer. The caller keeps ownership of the string, which has to stay alive
// during the call; the result does not depend on it afterwards. Null, empty and non-ASCII input
// all give the empty string, which the language table then answers with no code page.
std::string AsciiLanguageTag(CFStringRef language) {
  if (language == nullptr)
    return {};
  // The length counts UTF-16 units, not bytes, which is why the buffer's size is worked out
  // separately below.
  const CFIndex length = CFStringGetLength(language);
  if (length == 0)
    return {};
  // A null here is no error: the function returns a pointer only when the string's storage can be
  // read directly in this encoding. The pointer belongs to the string, and the return copies the
  // characters while the string is still held.
  if (const char* direct = CFStringGetCStringPtr(language, kCFStringEncodingASCII))
    return direct;

  // This maximum leaves out the terminating zero, hence the one added below: a five-character tag
  // such as "ru-RU" needs a buffer of six.
  const CFIndex maximum = CFStringGetMaximumSizeForEncoding(length, kCFStringEncodingASCII);
  if (maximum + 1 <= 0) // kCFNotFound: no room for even the terminating zero
    return {};
  std::vector<char> buffer(static_cast<std::size_t>(maximum) + 1, '\0');
  // Fails when a character has no ASCII form. The tag is then dropped whole, not shortened or
  // filled with substitutes that might match another row.
  if (!CFStringGetCString(language, buffer.data(), static_cast<CFIndex>(buffer.size()), kCFStringEncodingASCII))
    return {};
  // Read up to the terminating zero, so unused room at the buffer's end does not become part of
  // the tag.
  return buffer.data();
}

} // namespace

// Chains the two tables: a first language of "ru-RU" gives page "1251" and then "CP1251", and "ja"
// gives "932" and then "MS_KANJI". Any step that finds nothing leads to an empty result and not an
// exception, and DecideCharset takes an empty result as no fallback answer.
std::string CharsetEncoding::UserLanguageCharset() {
  // A Copy function hands its caller a reference to release, so the result goes straight into an
  // owner.
  OwnedArray languages(CFLocaleCopyPreferredLanguages());
  if (!languages)
    return {};
  // Only a typed view of the same array; `languages` still owns it.
  const auto array = static_cast<CFArrayRef>(languages.get());
  // Index 0 may be read only if the array has an element, so the count is checked first.
  if (CFArrayGetCount(array) < 1)
    return {};

  // Only the most preferred language counts, spelled as the platform has it.
  const auto first = static_cast<CFStringRef>(CFArrayGetValueAtIndex(array, 0));
  // `first` is borrowed from the array and holds no reference of its own. The tag is copied out
  // and looked up in this one statement, while the array is still alive.
  const std::string codePage = GetDefaultWindowsCodePageForISOLanguage(AsciiLanguageTag(first));
  // From here on `array` and `first` dangle; `codePage` is a std::string of its own and remains
  // valid.
  languages.reset();
  return FindIconvCharsetEncoding(codePage);
}

// The answer depends on the user's language settings alone, so every file gets the same one. That
// is why DecideCharset can pass an empty path and codeset, and why the codeset that
// DetectCharsetEncoding works out from the locale does not change the result here.
std::string CharsetEncoding::DetectCharsetEncodingImpl(const ioPath& /*path*/, const std::string& /*codeset*/) {
  return UserLanguageCharset();
}

} // namespace Tarsel::Core
