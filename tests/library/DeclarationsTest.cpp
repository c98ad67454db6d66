/*
 * Checks the search for charset names that a text declares about itself, in XML, HTML, CSS, editor
 * modelines and Python comments, and the rewriting of such a head to name UTF-8. A table of heads
 * drives one parameterized test: FindDeclarations runs on a head, and its result goes with that
 * same head to DeclaringUtf8, since the offsets found count from the head's first byte. Two plain
 * tests follow, one for heads cut short, one for the kind each declaration is given.
 */
#include "detail/Declarations.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

using Tarsel::Core::detail::DeclarationKind;
using Tarsel::Core::detail::DeclaringUtf8;
using Tarsel::Core::detail::FindDeclarations;

namespace {

struct Case {
  const char* name;
  std::string head;
  // What each declaration found names, in order; and the head saying UTF-8.
  std::vector<std::string> charsets;
  // Empty stands for a head that must come back unchanged, which spares the rows that find nothing
  // from repeating it.
  std::string rewritten;
};

// The new name follows the style of the old one. In the XML, HTML and CSS rows a name without
// small letters becomes UTF-8 and any other utf-8, so EUC-KR gives UTF-8 and Shift_JIS gives
// utf-8. The editor and Python rows take utf-8 even for GB18030.
std::vector<Case> Cases() {
  return {
      {"xml", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<a/>", {"ISO-8859-1"},
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a/>"},
      {"xml_single_quotes_spaces_after_a_mark", "\xEF\xBB\xBF<?xml version='1.0' encoding = 'windows-1252' ?><a/>",
       {"windows-1252"}, "\xEF\xBB\xBF<?xml version='1.0' encoding = 'utf-8' ?><a/>"},
      {"xml_not_at_the_start", "<a/><?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", {}, ""},
      {"xml_quote_not_closed", "<?xml version=\"1.0\" encoding=\"ISO-8859-1'?>", {}, ""},
      {"xml_utf16_after_conversion", "<?xml version=\"1.0\" encoding=\"UTF-16\"?><a/>", {"UTF-16"},
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a/>"},
      {"html_meta_charset", "<html><head><META CHARSET=windows-1251></head>", {"windows-1251"},
       "<html><head><META CHARSET=utf-8></head>"},
      {"html_http_equiv",
       "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\">\n<p>",
       {"Shift_JIS"}, "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\n<p>"},
      {"html_content_without_http_equiv", "<meta name=x content=\"text/html; charset=Shift_JIS\">", {}, ""},
      {"xhtml_both", "<?xml version=\"1.0\" encoding=\"EUC-KR\"?>\n<html><meta charset=\"EUC-KR\"/>",
       {"EUC-KR", "EUC-KR"}, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html><meta charset=\"UTF-8\"/>"},
      {"html_meta_beyond_1024_bytes", std::string(1100, ' ') + "<meta charset=\"big5\">", {}, ""},
      {"css", "@charset \"ISO-8859-15\";\nbody{}", {"ISO-8859-15"}, "@charset \"UTF-8\";\nbody{}"},
      {"css_not_as_css_reads_it", "@charset 'ISO-8859-15';", {}, ""},
      {"emacs", "/* -*- mode: c; coding: latin-1 -*- */\n", {"latin-1"}, "/* -*- mode: c; coding: utf-8 -*- */\n"},
      // The words searched for where they end the head, and after a start that is not one.
      {"emacs_to_the_heads_end", "-*-coding:koi8-r-*-", {"koi8-r"}, "-*-coding:utf-8-*-"},
      {"html_meta_after_a_false_start", "<me<<META charset=cp1250>", {"cp1250"}, "<me<<META charset=utf-8>"},
      {"vim_modeline_on_the_second_line", "#!/usr/bin/python\n# vim: set fileencoding=cp1252 :\nx = 1\n", {"cp1252"},
       "#!/usr/bin/python\n# vim: set fileencoding=utf-8 :\nx = 1\n"},
      {"python", "#!/usr/bin/env python\n# coding=GB18030\nprint()\n", {"GB18030"},
       "#!/usr/bin/env python\n# coding=utf-8\nprint()\n"},
      {"python_third_line", "#!/bin/sh\n\n# coding: latin-1\n", {}, ""},
      {"prose_that_says_coding", "Decoding: latin-1 is what we did\n", {}, ""},
      {"vim_fenc", "vim: fenc=koi8-r:\n", {"koi8-r"}, "vim: fenc=utf-8:\n"},
      {"already_utf8_stays", "<?xml version=\"1.0\" encoding=\"utf8\"?>", {"utf8"},
       "<?xml version=\"1.0\" encoding=\"utf8\"?>"},
      {"nothing", "Hello, world\n", {}, ""},
  };
}

class DeclarationsTest : public testing::TestWithParam<Case> {};

TEST_P(DeclarationsTest, FindsAndRewrites) {
  const Case& c = GetParam();
  const auto found = FindDeclarations(c.head, true);
  std::vector<std::string> charsets;
  for (const auto& declaration : found) {
    charsets.push_back(declaration.charset);
    // The range covers the bare name, without quotes or delimiters: in "-*-coding:koi8-r-*-" it is
    // offset 10, length 6. DeclaringUtf8 depends on this to leave everything around the name as it
    // was.
    EXPECT_EQ(c.head.substr(declaration.offset, declaration.length), declaration.charset);
  }
  EXPECT_EQ(charsets, c.charsets);
  // In xhtml_both each EUC-KR shrinks from six bytes to five, so replacing the first one moves the
  // second a byte forward from its recorded offset. The rewriting has to allow for that.
  EXPECT_EQ(DeclaringUtf8(c.head, found), c.rewritten.empty() ? c.head : c.rewritten);
}

// The names become part of the test names, where googletest wants letters, digits and underscores
// and no duplicates.
INSTANTIATE_TEST_SUITE_P(Heads, DeclarationsTest, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// A head cut inside a name says nothing of the name: the rest may follow.
TEST(Declarations, ANameTheHeadCutsCountsOnlyAtTheTextsEnd) {
  // The name could go on as windows-1250 or windows-1252. With false, more text may follow and the
  // cut name is dropped; with true, the head is the whole text and the name counts as it stands.
  const std::string cut = "<meta charset=windows-12";
  EXPECT_TRUE(FindDeclarations(cut, false).empty());
  ASSERT_EQ(FindDeclarations(cut, true).size(), 1u);
  EXPECT_EQ(FindDeclarations("# coding: latin-1", false).size(), 0u);
  // The newline ends the name, so it is complete even though more text may follow.
  EXPECT_EQ(FindDeclarations("# coding: latin-1\n", false).size(), 1u);
}

TEST(Declarations, KindsAreTold) {
  const auto found = FindDeclarations("<meta http-equiv=content-type content='text/html;charset=x'>", true);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].kind, DeclarationKind::HtmlContentType);
  // This line also has the shape of a Python coding comment; the Emacs markers must decide the
  // kind.
  EXPECT_EQ(FindDeclarations("# -*- coding: latin-1 -*-\n", true).at(0).kind, DeclarationKind::EmacsCoding);
  EXPECT_EQ(FindDeclarations("# coding: latin-1\n", true).at(0).kind, DeclarationKind::PythonCoding);
}

} // namespace
