/*
 * Checks the lookup from a language tag to its Windows code page, which is given as decimal text.
 * One table of expected groups drives the full check, tag by tag, and its counts guard the table
 * itself against lost or doubled entries. The remaining tests pin down how script and region
 * change the answer, that near misses give an empty string, and that changing a result leaves
 * later lookups alone. "0" is the answer for a known tag, so it must stay distinct from the empty
 * string of an unknown one.
 */
#include <CharsetRecode/CharsetEncoding.h>

#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

using Tarsel::Core::GetDefaultWindowsCodePageForISOLanguage;

namespace {

// The size is written by hand and compared with the number of tags read from the string, so a tag
// dropped or added by accident shows up. Changing a group means changing its size and the total of
// 351 as well.
struct CodePageGroup {
  const char* codePage;
  std::size_t size;
  const char* tags; // separated by blanks
};

// Every language tag the table knows, by the code page it must give.
const CodePageGroup kExpectedGroups[] = {
    {"0", 61,
         "am am-ET hy hy-AM as as-IN bn bn-BD bn-IN dv dv-MV ka ka-GE gu gu-IN hi hi-IN iu-Cans "
         "iu-Cans-CA kn kn-IN kk kk-KZ km km-KH kok kok-IN lo lo-LA ml ml-IN mt mt-MT mi mi-NZ mr "
         "mr-IN mn-Mong mn-Mong-CN ne ne-NP or or-IN ps ps-AF pa pa-IN sa sa-IN si si-LK syr syr-SY "
         "ta ta-IN te te-IN bo bo-CN ii ii-CN "},
    {"874", 2,
         "th th-TH "},
    {"932", 2,
         "ja ja-JP "},
    {"936", 4,
         "zh zh-Hans zh-CN zh-SG "},
    {"949", 2,
         "ko ko-KR "},
    {"950", 4,
         "zh-Hant zh-HK zh-MO zh-TW "},
    {"1250", 28,
         "sq sq-AL bs bs-Latn bs-Latn-BA hr hr-HR hr-BA cs cs-CZ hu hu-HU pl pl-PL ro ro-RO sr "
         "sr-Latn sr-Latn-BA sr-Latn-ME sr-Latn-CS sr-Latn-RS sk sk-SK sl sl-SI tk tk-TM "},
    {"1251", 35,
         "az-Cyrl az-Cyrl-AZ ba ba-RU be be-BY bs-Cyrl bs-Cyrl-BA bg bg-BG ky ky-KG mk-MK mk mn "
         "mn-Cyrl mn-MN ru ru-RU sr-Cyrl sr-Cyrl-BA sr-Cyrl-ME sr-Cyrl-CS sr-Cyrl-RS tg tg-Cyrl "
         "tg-Cyrl-TJ tt tt-RU uk uk-UA uz-Cyrl uz-Cyrl-UZ sah sah-RU "},
    {"1252", 168,
         "af af-ZA gsw gsw-FR eu eu-ES br br-FR ca ca-ES co co-FR da da-DK nl nl-BE nl-NL en en-AU "
         "en-BZ en-CA en-029 en-IN en-IE en-JM en-MY en-NZ en-PH en-SG en-ZA en-TT en-GB en-US "
         "en-ZW fo fo-FO fil fil-PH fi fi-FI fr fr-BE fr-CA fr-FR fr-LU fr-MC fr-CH fy fy-NL gl "
         "gl-ES de de-AT de-DE de-LI de-LU de-CH kl kl-GL ha ha-Latn ha-Latn-NG is is-IS ig ig-NG "
         "id id-ID iu iu-Latn iu-Latn-CA ga ga-IE xh xh-ZA zu zu-ZA it it-IT it-CH qut qut-GT rw "
         "rw-RW sw sw-KE dsb dsb-DE lb lb-LU ms ms-BN ms-MY arn arn-CL moh moh-CA no nb nn nb-NO "
         "nn-NO oc oc-FR pt pt-BR pt-PT quz quz-BO quz-EC quz-PE rm rm-CH smn smj se sms sma smn-FI "
         "smj-NO smj-SE se-FI se-NO se-SE sms-FI sma-NO sma-SE gd gd-GB nso nso-ZA tn tn-ZA es "
         "es-AR es-BO es-CL es-CO es-CR es-DO es-EC es-SV es-GT es-HN es-MX es-NI es-PA es-PY es-PE "
         "es-PR es-ES es-US es-UY es-VE sv sv-FI sv-SE tzm tzm-Latn tzm-Latn-DZ hsb hsb-DE cy cy-GB "
         "wo wo-SN yo yo-NG "},
    {"1253", 2,
         "el el-GR "},
    {"1254", 8,
         "az az-Latn az-Latn-AZ tr tr-TR uz uz-Latn uz-Latn-UZ "},
    {"1255", 2,
         "he he-IL "},
    {"1256", 25,
         "ar ar-DZ ar-BH ar-EG ar-IQ ar-JO ar-KW ar-LB ar-LY ar-MA ar-OM ar-QA ar-SA ar-SY ar-TN "
         "ar-AE ar-YE prs prs-AF fa fa-IR ur ur-PK ug ug-CN "},
    {"1257", 6,
         "et et-EE lv lv-LV lt lt-LT "},
    {"1258", 2,
         "vi vi-VN "},
};

} // namespace

TEST(CodePageTable, GivesEachKnownTagItsCodePage) {
  std::set<std::string> seen;
  for (const CodePageGroup& group : kExpectedGroups) {
    // Extraction splits at blanks, so the blank that ends each line of a joined literal keeps its
    // last tag apart from the first of the next line.
    std::istringstream tags(group.tags);
    std::size_t size = 0;
    // The count rises only after a tag was read and checked; the failed read that ends the loop
    // adds nothing.
    for (std::string tag; tags >> tag; ++size) {
      // The set outlives the groups, so a tag listed under two code pages is caught as well as one
      // repeated within a group.
      EXPECT_TRUE(seen.insert(tag).second) << tag << " is expected twice";
      EXPECT_EQ(GetDefaultWindowsCodePageForISOLanguage(tag), group.codePage) << tag;
    }
    EXPECT_EQ(size, group.size) << "code page " << group.codePage;
  }
  EXPECT_EQ(seen.size(), 351u);
}

TEST(CodePageTable, LetsScriptAndRegionSelectAnotherCodePage) {
  struct Case {
    const char* tag;
    const char* codePage;
  };
  // Each element spells out Case because the loop deduces its list type from the elements, which
  // bare braces would not allow. The pairs show both directions: "sr" gives 1250 and "sr-Cyrl"
  // 1251, while "mn" gives 1251 and "mn-Mong" 0.
  for (const Case& c : {Case{"az", "1254"}, Case{"az-Latn-AZ", "1254"}, Case{"az-Cyrl", "1251"},
                        Case{"az-Cyrl-AZ", "1251"}, Case{"uz", "1254"}, Case{"uz-Cyrl-UZ", "1251"},
                        Case{"sr", "1250"}, Case{"sr-Cyrl", "1251"}, Case{"bs", "1250"}, Case{"bs-Cyrl-BA", "1251"},
                        Case{"mn", "1251"}, Case{"mn-Mong", "0"}, Case{"mn-Mong-CN", "0"}, Case{"iu", "1252"},
                        Case{"iu-Cans", "0"}, Case{"zh", "936"}, Case{"zh-Hans", "936"}, Case{"zh-CN", "936"},
                        Case{"zh-Hant", "950"}, Case{"zh-HK", "950"}, Case{"zh-MO", "950"}, Case{"zh-TW", "950"},
                        Case{"en-029", "1252"}, Case{"hi-IN", "0"}})
    EXPECT_EQ(GetDefaultWindowsCodePageForISOLanguage(c.tag), c.codePage) << c.tag;
}

TEST(CodePageTable, MatchesOnlyTheExactBytes) {
  // No case folding, trimming or falling back to a shorter tag: "zh-Hans-CN" gives nothing
  // although "zh-Hans" and "zh-CN" are both known.
  for (const char* tag : {"", "RU", "Ru-RU", "ru-ru", "ru_RU", " ru", "ru ", "ru-RU ", "zh-Hans-CN", "en-US-x",
                          "ru-RU.UTF-8", "e", "english"})
    EXPECT_EQ(GetDefaultWindowsCodePageForISOLanguage(tag), "") << '"' << tag << '"';
  // The explicit length keeps the zero byte in the tag; read as a C string it would be "ru" and
  // give 1251.
  EXPECT_EQ(GetDefaultWindowsCodePageForISOLanguage(std::string("ru\0", 3)), "");
}

TEST(CodePageTable, HandsOutCopies) {
  std::string first = GetDefaultWindowsCodePageForISOLanguage("ru");
  first += "garbage";
  EXPECT_EQ(GetDefaultWindowsCodePageForISOLanguage("ru"), "1251");
}
