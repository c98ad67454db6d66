"""The binding converts by the library's one policy, as the tool does: a
UTF-8 mark is kept, a named charset is checked against the text (force=True
converts as named), and reread_utf8 reads UTF-8 as the named charset."""

import pytest

import charsetrecode

GREEK = "Η συνάντηση του συλλόγου θα γίνει την Τρίτη στις επτά το απόγευμα στην αίθουσα του δημαρχείου.\n"
MARKED = b"\xef\xbb\xbf" + "garçon, déjà vu\n".encode("utf-8")


@pytest.mark.parametrize("mark,kept", [(None, True), (True, True), (False, False)])
def test_a_marked_utf8_file_is_left_as_it_is(tmp_path, mark, kept):
    path = tmp_path / "marked.txt"
    path.write_bytes(MARKED)
    done = charsetrecode.convert_file(path, in_place=True, **({} if mark is None else {"mark": mark}))
    assert (done.action, done.basis) == ("already UTF-8" if kept else "converted", "mark")
    assert path.read_bytes() == (MARKED if kept else MARKED[3:])


def test_a_file_given_a_mark_in_place_when_asked(tmp_path):
    path = tmp_path / "bare.txt"
    path.write_bytes(MARKED[3:])
    assert charsetrecode.convert_file(path, in_place=True).action == "already UTF-8"
    assert charsetrecode.convert_file(path, in_place=True, mark=True).action == "converted"
    assert path.read_bytes() == MARKED


def test_to_utf8_reads_a_marked_file_as_utf8_whatever_is_named():
    for from_ in (None, "KOI8-R"):
        assert charsetrecode.to_utf8(MARKED, from_=from_) == "garçon, déjà vu\n"
    assert charsetrecode.to_utf8_bytes(MARKED, from_="KOI8-R", reread_utf8=True, mark=True) == MARKED


@pytest.mark.parametrize("call", ["to_utf8", "convert_file"])
def test_a_name_that_reads_the_text_as_no_language_is_refused(tmp_path, call):
    path = tmp_path / "minutes.txt"
    data = GREEK.encode("cp1253")
    path.write_bytes(data)
    with pytest.raises(charsetrecode.RecodeError) as refused:
        if call == "to_utf8":
            charsetrecode.to_utf8(data, from_="KOI8-R")
        else:
            charsetrecode.convert_file(path, in_place=True, from_="KOI8-R")
    assert "KOI8-R reads it as no language" in str(refused.value)
    assert "WINDOWS-1253 reads it as Greek; force=True converts it as named" in str(refused.value)
    assert path.read_bytes() == data


def test_force_converts_as_named(tmp_path):
    data = GREEK.encode("cp1253")
    assert charsetrecode.to_utf8(data, from_="KOI8-R", force=True) == data.decode("koi8_r")
    path = tmp_path / "minutes.txt"
    path.write_bytes(data)
    done = charsetrecode.convert_file(path, in_place=True, from_="KOI8-R", force=True)
    assert (done.action, done.charset, done.basis) == ("converted", "KOI8-R", "named")
    assert path.read_text(encoding="utf-8") == data.decode("koi8_r")


def test_a_name_that_reads_its_file_plausibly_converts_it():
    data = "Дорогая мама, у нас всё хорошо. Погода тёплая, дети здоровы.\n".encode("koi8_r")
    assert charsetrecode.to_utf8(data, from_="KOI8-R") == data.decode("koi8_r")


@pytest.mark.parametrize("reread,expected", [(False, "garçon\n"), (True, "garÃ§on\n")])
def test_reread_utf8(tmp_path, reread, expected):
    data = "garçon\n".encode("utf-8")
    assert charsetrecode.to_utf8(data, from_="ISO-8859-1", reread_utf8=reread) == expected
    path = tmp_path / "letter.txt"
    path.write_bytes(data)
    done = charsetrecode.convert_file(path, in_place=True, from_="ISO-8859-1", reread_utf8=reread)
    assert done.action == ("converted" if reread else "already UTF-8")
    assert path.read_text(encoding="utf-8") == expected
