"""list_charsets() as the registry holds the charsets and as iconv reads
them, and convert() between any two charsets, against Python's codecs."""

import re

import pytest

import charsetrecode

from conftest import ROOT

REGISTRY = ROOT / "Core" / "CharsetRecode" / "decision" / "CharsetRegistry.cpp"
ROW = re.compile(r'^\s*\{"([^"]+)", "([^"]*)", Script::(\w+),', re.MULTILINE)


def test_list_charsets_gives_the_registrys_rows_in_its_order():
    rows = ROW.findall(REGISTRY.read_text())
    assert rows, f"no rows read from {REGISTRY}"
    listed = charsetrecode.list_charsets()
    assert [(c["charset"], " ".join(c["aliases"]), c["script"]) for c in listed] == rows
    languages = {c["charset"]: c["languages"] for c in listed}
    assert languages["WINDOWS-1251"] == ["ru", "uk", "be", "bg", "sr-Cyrl", "mk"]
    assert languages["ISO-2022-CN"] == ["zh-Hans", "zh-Hant"]


def test_list_charsets_all_holds_what_iconv_converts_and_each_is_read():
    converted = charsetrecode.list_charsets(all=True)
    names = {c["charset"] for c in converted} | {a for c in converted for a in c["aliases"]}
    for name in ["UTF-8", "UTF-16LE", "KOI8-R", "IBM1047", "ISO-2022-JP-3", "CP1251", "ASCII"]:
        assert name in names
    for decided in charsetrecode.list_charsets():
        assert decided["charset"] in names
    # Each is one the conversions read (of text in it: no sample fits all).
    for charset in converted:
        assert charsetrecode.convert(b"", to="UTF-8", from_=charset["charset"]) == b""
    assert set(converted[0]) == {"charset", "aliases"}


RUSSIAN = "Съешь же ещё этих мягких французских булок, да выпей чаю.\n"
GREEK = "Ξεσκεπάζω την ψυχοφθόρα βδελυγμία.\n"
JAPANESE = "いろはにほへと ちりぬるを\n"

# from_ | to | text | Python's codecs for each (None: the same name)
CASES = [
    ("UTF-8", "WINDOWS-1251", RUSSIAN, "utf-8", "cp1251"),
    ("KOI8-R", "UTF-8", RUSSIAN, "koi8-r", "utf-8"),
    ("WINDOWS-1251", "IBM866", RUSSIAN, "cp1251", "cp866"),
    ("ISO-8859-7", "UTF-16LE", GREEK, "iso-8859-7", "utf-16-le"),
    ("UTF-8", "UTF-16BE", GREEK, "utf-8", "utf-16-be"),
    ("UTF-8", "SHIFT_JIS", JAPANESE, "utf-8", "shift_jis"),
    ("EUC-JP", "ISO-2022-JP", JAPANESE, "euc-jp", "iso-2022-jp"),
    (None, "KOI8-R", RUSSIAN, "cp1251", "koi8-r"),
    (None, "UTF-8", RUSSIAN, "koi8-r", "utf-8"),
]


@pytest.mark.parametrize("from_, to, text, source_codec, target_codec", CASES)
def test_convert_writes_what_the_codecs_write(from_, to, text, source_codec, target_codec):
    data = (text * 8).encode(source_codec)
    assert charsetrecode.convert(data, to=to, from_=from_) == (text * 8).encode(target_codec)
    # Bytes-like objects are bytes too.
    assert charsetrecode.convert(bytearray(data), to=to, from_=from_) == (text * 8).encode(target_codec)


def test_utf16_has_a_mark_unless_asked_not_to():
    assert charsetrecode.convert(b"ab", to="UTF-16", from_="UTF-8") == b"\xff\xfea\x00b\x00"
    assert charsetrecode.convert(b"ab", to="UTF-16", from_="UTF-8", unicode_mark=False) == b"\x00a\x00b"
    assert charsetrecode.convert(b"ab", to="UTF-8", from_="UTF-8", mark=True) == b"\xef\xbb\xbfab"


def test_a_character_the_target_lacks_fails_or_is_replaced_or_dropped():
    text = "a\nb\nc\u0151d".encode()
    with pytest.raises(charsetrecode.RecodeError) as failed:
        charsetrecode.convert(text, to="WINDOWS-1252", from_="UTF-8")
    assert failed.value.reason == "'\u0151' (U+0151) at line 3, byte 5 has no form in WINDOWS-1252"
    assert (failed.value.offset, failed.value.charset) == (5, "WINDOWS-1252")
    assert charsetrecode.convert(text, to="WINDOWS-1252", from_="UTF-8", unrepresentable="drop") == b"a\nb\ncd"
    replaced = charsetrecode.convert(text, to="WINDOWS-1252", from_="UTF-8", unrepresentable="replace")
    assert replaced.startswith(b"a\nb\nc") and replaced.endswith(b"d") and len(replaced) > len(b"a\nb\ncd")


@pytest.mark.parametrize(
    "data, kwargs, raised, message",
    [
        (b"abc", {"to": "NO-SUCH-CHARSET", "from_": "UTF-8"}, charsetrecode.RecodeError, "Cannot convert to NO-SUCH"),
        (b"abc", {"to": "UTF-8", "from_": "NO-SUCH-CHARSET"}, charsetrecode.RecodeError, "Cannot convert from NO-SUCH"),
        (b"ab\xff", {"to": "KOI8-R", "from_": "UTF-8"}, charsetrecode.RecodeError, "invalid UTF-8 sequence at byte 2"),
        (b"\x00\x01\x02\x03\x89PNG\x00\x00\x00\rIHDR\x00\x00\x00\x10", {"to": "UTF-8"}, charsetrecode.RecodeError,
         "binary data"),
        (b"abc", {"to": "KOI8-R", "from_": "UTF-8", "unrepresentable": "ignore"}, ValueError, "'fail', 'replace'"),
        ("abc", {"to": "KOI8-R"}, TypeError, "bytes, not str"),
        (b"abc", {"to": ""}, ValueError, "empty"),
    ],
)
def test_each_failure_raises_its_error(data, kwargs, raised, message):
    with pytest.raises(raised, match=re.escape(message)):
        charsetrecode.convert(data, **kwargs)


def test_a_named_charset_that_reads_no_language_is_refused_unless_forced():
    greek = "Η συνάντηση της επιτροπής έγινε την Τρίτη, και όλοι συμφώνησαν για τον προϋπολογισμό.\n"
    data = greek.encode("cp1253")
    with pytest.raises(charsetrecode.RecodeError, match="KOI8-R reads it as no language .*Greek.*force=True"):
        charsetrecode.convert(data, to="UTF-8", from_="KOI8-R")
    assert charsetrecode.convert(data, to="UTF-8", from_="KOI8-R", force=True) == data.decode("koi8_r").encode()
