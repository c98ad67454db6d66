"""RecodeError: one type for every failure of the text, with its reason and
the byte offset where the offending sequence begins."""

import pytest

import charsetrecode
from conftest import ROOT


@pytest.mark.parametrize(
    "data,charset,offset,reason",
    [
        (b"plain ascii, then \xc3\x28 broken", "UTF-8", 18, "invalid UTF-8 sequence at byte 18"),
        (b"ends inside a sequence \xe2\x82", "UTF-8", 23, "incomplete UTF-8 sequence at byte 23"),
        (b"\xff\xfea\x00b\x00\x00\xd8c\x00", "UTF-16LE", 6, "invalid UTF-16LE sequence at byte 6"),
    ],
)
def test_the_offset_is_where_the_sequence_begins(data, charset, offset, reason):
    with pytest.raises(charsetrecode.RecodeError) as failed:
        charsetrecode.to_utf8(data, from_=charset if charset == "UTF-8" else None)
    error = failed.value
    assert (error.charset, error.offset, error.reason) == (charset, offset, reason)
    assert isinstance(error, ValueError)


def test_a_file_keeps_its_offsets():
    with pytest.raises(charsetrecode.RecodeError) as failed:
        charsetrecode.to_utf8(ROOT / "examples/broken.utf-16le.txt")
    data = (ROOT / "examples/broken.utf-16le.txt").read_bytes()
    offset = failed.value.offset
    unit = int.from_bytes(data[offset:offset + 2], "little")
    assert 0xD800 <= unit <= 0xDFFF


def test_a_lone_last_byte_of_utf16_is_told():
    data = "\ufeffodd".encode("utf-16-le") + b"x"
    with pytest.warns(UnicodeWarning, match="lone last byte"):
        assert charsetrecode.to_utf8(data) == "odd"
