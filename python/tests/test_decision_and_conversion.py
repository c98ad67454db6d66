"""The decision and the conversion on a table of files: marks, each family
of charsets, a refusal and binary data, through bytes and through paths."""

import pathlib

import pytest

import charsetrecode

# FILE in examples/ or the decision corpus | charset decided | basis |
# Python's codec for the same text (None: no text to convert)
CASES = [
    ("examples/letter-ru.utf-16le-with-mark.txt", "UTF-16LE", "mark", "utf-16"),
    ("examples/minutes-el.utf-16be-with-mark.txt", "UTF-16BE", "mark", "utf-16"),
    ("examples/letter-ru.utf-16le-no-mark.txt", "UTF-16LE", "content", "utf-16-le"),
    ("examples/recipe-fr.utf-8.txt", "UTF-8", "content", "utf-8"),
    ("examples/shopping.ascii.txt", "ASCII", "content", "ascii"),
    ("examples/letter-ru.koi8-r.txt", "KOI8-R", "content", "koi8-r"),
    ("examples/letter-ru.windows-1251.txt", "WINDOWS-1251", "content", "cp1251"),
    ("examples/minutes-el.iso-8859-7.txt", "WINDOWS-1253", "content", "cp1253"),
    ("examples/recipe-fr.iso-8859-1.txt", "WINDOWS-1252", "content", "cp1252"),
    ("examples/notice-ja.shift_jis.txt", "CP932", "content", "cp932"),
    ("examples/recipe-zh.gb18030.txt", "GB18030", "content", "gb18030"),
    ("tests/decision-corpus/EUC-KR/korean-long.txt", "CP949", "content", "cp949"),
]

REFUSED = [
    ("tests/decision-corpus/refused/utf-8-then-windows-1251.txt", False),
    ("examples/noise.bin", True),
    ("tests/decision-corpus/binary/program.elf", True),
]

ROOT = pathlib.Path(__file__).resolve().parents[2]


def the_text(data, codec):
    text = data.decode(codec)
    return text[1:] if text.startswith("\ufeff") else text


@pytest.mark.parametrize("name,charset,basis,codec", CASES)
def test_decides_and_converts_each_family(name, charset, basis, codec):
    path = ROOT / name
    data = path.read_bytes()
    for source in (data, path, str(path)):
        decision = charsetrecode.decide(source)
        assert decision.charset == charset
        assert decision.basis == basis
        assert bool(decision)
        assert charsetrecode.to_utf8(source) == the_text(data, codec)
    utf8 = charsetrecode.to_utf8_bytes(data)
    assert utf8 == the_text(data, codec).encode()
    assert charsetrecode.to_utf8_bytes(data, mark=True) == b"\xef\xbb\xbf" + utf8


def test_content_decisions_say_what_they_weighed():
    decision = charsetrecode.decide(ROOT / "examples/letter-ru.windows-1251.txt")
    assert (decision.language, decision.language_name) == ("ru", "Russian")
    assert decision.margin > 0
    assert decision.candidates and decision.candidates[0].charset
    losers = [c for c in decision.candidates if c.lost_because]
    assert losers and all(isinstance(c.lost_because, str) for c in losers)
    assert decision.non_ascii_bytes > 0 and decision.bytes_examined >= decision.non_ascii_bytes


@pytest.mark.parametrize("name,binary", REFUSED)
def test_refuses_what_it_cannot_tell(name, binary):
    path = ROOT / name
    decision = charsetrecode.decide(path)
    assert decision.charset is None and not decision
    assert decision.binary == binary
    assert decision.reason
    with pytest.raises(charsetrecode.RecodeError) as refused:
        charsetrecode.to_utf8(path.read_bytes())
    assert refused.value.offset is None
    assert refused.value.reason == str(refused.value)
    assert ("no text to convert" in refused.value.reason) == binary


def test_a_named_charset_reads_what_is_not_unicode():
    assert charsetrecode.to_utf8(b"caf\xe9", from_="ISO-8859-1") == "caf\xe9"
    # A mark says more than the name: UTF-16 stays UTF-16.
    assert charsetrecode.to_utf8("na\u00efve".encode("utf-16"), from_="ISO-8859-1") == "na\u00efve"
    with pytest.raises(charsetrecode.RecodeError) as unknown:
        charsetrecode.to_utf8(b"abc", from_="NO-SUCH-CHARSET")
    assert unknown.value.charset == "NO-SUCH-CHARSET"


def test_bytes_like_objects_are_data_and_other_types_are_refused():
    data = "\u041f\u0440\u0438\u0432\u0435\u0442, \u043c\u0438\u0440! ".encode("cp1251") * 20
    assert charsetrecode.to_utf8(bytearray(data)) == charsetrecode.to_utf8(memoryview(data))
    with pytest.raises(TypeError):
        charsetrecode.decide(42)


def test_a_missing_file_is_the_systems_error():
    with pytest.raises(FileNotFoundError) as missing:
        charsetrecode.to_utf8(ROOT / "no-such-file")
    assert "no-such-file" in str(missing.value)


def test_a_stream_is_decided_where_its_text_begins(tmp_path):
    # Past a head of ASCII the decision has seen nothing to tell by; the
    # conversion passes the ASCII through and decides the rest where it
    # begins.
    import os
    import threading

    ascii_head = b"plain log line\n" * 5000
    russian = "\u041f\u0440\u0438\u0432\u0435\u0442, \u043c\u0438\u0440! \u041a\u0430\u043a \u0434\u0435\u043b\u0430? " * 40
    fifo = tmp_path / "stream"
    os.mkfifo(fifo)

    def write():
        with open(fifo, "wb") as writer:
            writer.write(ascii_head + russian.encode("cp1251"))

    writer = threading.Thread(target=write)
    writer.start()
    text = charsetrecode.to_utf8(fifo)
    writer.join()
    assert text == ascii_head.decode() + russian


def test_the_sample_reaches_the_decision():
    data = (ROOT / "examples/letter-ru.koi8-r.txt").read_bytes()
    whole = charsetrecode.decide(data)
    sampled = charsetrecode.decide(data, sample=64)
    assert sampled.charset == whole.charset == "KOI8-R"
    assert whole.margin == charsetrecode.decide(data, sample=len(data)).margin
    assert sampled.margin != whole.margin


def test_each_call_reads_its_own_bytes_alone(tmp_path):
    """Calls one after another on a thread, longer and shorter inputs and
    outputs in turn, each as its file on disk reads: nothing of an earlier
    call's bytes or text is read or given back."""
    inputs = [(ROOT / case[0]).read_bytes() for case in CASES] + [b"", b"abc"]
    inputs = sorted(inputs, key=len, reverse=True) + sorted(inputs, key=len)
    for number, data in enumerate(inputs):
        path = tmp_path / str(number)
        path.write_bytes(data)
        for given in (data, bytearray(data)):
            decision, on_disk = charsetrecode.decide(given), charsetrecode.decide(path)
            assert (decision.charset, decision.basis, decision.bytes_examined) == (
                on_disk.charset, on_disk.basis, on_disk.bytes_examined)
            if on_disk:
                assert charsetrecode.to_utf8_bytes(given, keep_declarations=True) == \
                    charsetrecode.to_utf8_bytes(path, keep_declarations=True)
