/*
 * Checks how locale settings become an ordered list of language tags. Single entries are tested
 * first, then whole environments handed over as plain values, so those cases leave the process's
 * own variables alone. The array test is different: it sets LANGUAGE for real, because the
 * CoreFoundation call takes no environment argument. A last test gives a very long list to the
 * same function as the environment cases.
 */
#include <Platform/CoreFoundation.h>
#include <Platform/PreferredLanguages.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

using Platform::LanguageEnvironment;
using Platform::LanguageTagFromEntry;
using Platform::PreferredLanguageTags;
using Tags = std::vector<std::string>;

// A charset after the dot is dropped. A known modifier becomes a script between language and
// region, so "uz_UZ.UTF-8@cyrillic" gives "uz-Cyrl-UZ", while "@euro" just goes. An empty tag
// means that the entry names no language.
TEST(PreferredLanguages, TurnsLocaleNamesIntoTags) {
  struct Case {
    const char* entry;
    const char* tag;
  };
  // Each element spells out Case because a loop over a braced list can deduce the element type
  // only from typed elements.
  for (const Case& c : {
           Case{"ru_RU.UTF-8", "ru-RU"},
           Case{"sr_RS@latin", "sr-Latn-RS"},
           Case{"uz_UZ.UTF-8@cyrillic", "uz-Cyrl-UZ"},
           Case{"sr@latin", "sr-Latn"},
           Case{"pt_BR", "pt-BR"},
           Case{"de_DE@euro", "de-DE"},
           Case{"ja.eucJP", "ja"},
           Case{"en_US.ISO-8859-1@other", "en-US"},
           Case{"be_BY@latin_x", "be-BY"}, // a modifier is matched whole
           Case{"de", "de"},                // already tags: kept as spelled
           Case{"zh-Hant", "zh-Hant"},
           Case{"en-029", "en-029"},
           Case{"RU", "RU"},
           Case{"C", ""},
           Case{"POSIX", ""},
           Case{"C.UTF-8", ""},
           Case{"POSIX@x", ""},
           Case{"", ""},
           Case{"_RU", ""}, // no language
           Case{".UTF-8", ""},
       })
    EXPECT_EQ(LanguageTagFromEntry(c.entry), c.tag) << '"' << c.entry << '"';
}

// The entries of LANGUAGE come first, then one tag from the first of the other three values that
// is neither null nor empty. Duplicates are judged as tags: "de:de_DE:de" with "de_DE.UTF-8" gives
// only "de" and "de-DE".
TEST(PreferredLanguages, ReadsLanguageThenTheFirstLocaleVariableSet) {
  struct Case {
    LanguageEnvironment environment;
    Tags tags;
  };
  const Case cases[] = {
      {{"ru_RU:en_US", nullptr, nullptr, nullptr}, {"ru-RU", "en-US"}},
      {{nullptr, nullptr, nullptr, "ja_JP.UTF-8"}, {"ja-JP"}},
      {{nullptr, nullptr, nullptr, "C.UTF-8"}, {}},
      {{nullptr, nullptr, nullptr, nullptr}, {}},
      {{"", "", "", ""}, {}},
      {{"de:fr", "el_GR.UTF-8", "it_IT", "es_ES"}, {"de", "fr", "el-GR"}},
      {{nullptr, "", "it_IT", "es_ES"}, {"it-IT"}},
      {{nullptr, nullptr, "", "es_ES"}, {"es-ES"}},
      {{"::de::C:POSIX:", nullptr, nullptr, nullptr}, {"de"}},
      {{"de:de_DE:de", nullptr, nullptr, "de_DE.UTF-8"}, {"de", "de-DE"}},
      {{"C", nullptr, nullptr, "fr_FR"}, {"fr-FR"}},
      {{"caf\xc3\xa9:de", nullptr, nullptr, nullptr}, {"caf\xc3\xa9", "de"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PreferredLanguageTags(c.environment), c.tags)
        << "LANGUAGE=" << (c.environment.language ? c.environment.language : "(unset)");
}

TEST(PreferredLanguagesArray, OffersAsciiOnlyForAsciiStrings) {
  ::setenv("LANGUAGE", "caf\xc3\xa9:de", 1);
  // The variable has to be set before this call and can go right after it, as the array is already
  // built.
  const CFArrayRef array = CFLocaleCopyPreferredLanguages();
  ::unsetenv("LANGUAGE");
  ASSERT_NE(array, nullptr);
  ASSERT_EQ(CFArrayGetCount(array), 2);

  // The array keeps ownership of its strings, so they are not released here and may be used only
  // until the array is.
  const auto accented = static_cast<CFStringRef>(CFArrayGetValueAtIndex(array, 0));
  EXPECT_EQ(CFStringGetCStringPtr(accented, kCFStringEncodingASCII), nullptr);
  char buffer[16] = {};
  EXPECT_FALSE(CFStringGetCString(accented, buffer, sizeof buffer, kCFStringEncodingASCII));

  const auto german = static_cast<CFStringRef>(CFArrayGetValueAtIndex(array, 1));
  EXPECT_EQ(CFStringGetLength(german), 2);
  EXPECT_STREQ(CFStringGetCStringPtr(german, kCFStringEncodingASCII), "de");
  // The maximum size leaves out the closing zero: "de" counts as 2, yet a buffer of 2 is refused
  // and one of 3 is enough.
  EXPECT_EQ(CFStringGetMaximumSizeForEncoding(2, kCFStringEncodingASCII), 2);
  EXPECT_FALSE(CFStringGetCString(german, buffer, 2, kCFStringEncodingASCII)) << "no room for the zero";
  EXPECT_TRUE(CFStringGetCString(german, buffer, 3, kCFStringEncodingASCII));
  EXPECT_STREQ(buffer, "de");
  CFRelease(array);
}

TEST(PreferredLanguages, ReadsAVeryLongListInTime) {
  // As long as the environment can be; a list compared with itself entry
  // by entry would not end in any useful time.
  std::string language;
  for (int i = 0; i < 200000; ++i)
    language += "l" + std::to_string(i) + ":";
  const Tags tags = PreferredLanguageTags({language.c_str(), nullptr, nullptr, "de_DE"});
  // The 200,000 names all differ and de_DE adds one more; the empty entry after the last colon
  // adds none.
  ASSERT_EQ(tags.size(), 200001u);
  EXPECT_EQ(tags.front(), "l0");
  EXPECT_EQ(tags.back(), "de-DE");
}
