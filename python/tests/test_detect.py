"""detect() in the shape of chardet's, so that code switches by its import;
the confidence comes from the decision's margin."""

import math

import chardet
import charset_normalizer
import pytest

import charsetrecode
from conftest import ROOT

SAMPLES = [
    ROOT / "examples/letter-ru.koi8-r.txt",
    ROOT / "examples/recipe-fr.iso-8859-1.txt",
    ROOT / "examples/recipe-zh.gb18030.txt",
    ROOT / "examples/shopping.ascii.txt",
    ROOT / "examples/letter-ru.utf-16le-with-mark.txt",
    ROOT / "examples/noise.bin",
]


def shape(result):
    return {key: type(value) for key, value in result.items()}


@pytest.mark.parametrize("path", SAMPLES, ids=lambda p: p.name)
def test_the_same_keys_and_types_as_the_peers(path):
    data = path.read_bytes()
    ours = charsetrecode.detect(data)
    for peer in (chardet.detect(data), charset_normalizer.detect(data)):
        assert ours.keys() == peer.keys()
        if ours["encoding"] is not None and peer["encoding"] is not None:
            assert shape(ours) == {"encoding": str, "confidence": float, "language": str}
    if ours["encoding"] is not None:
        assert 0.0 < ours["confidence"] <= 1.0
        # Wherever a peer's code would decode by the answer, it reads the text.
        assert charsetrecode.to_utf8(data)


def test_a_refusal_is_chardets_no_answer():
    data = (ROOT / "examples/noise.bin").read_bytes()
    assert charsetrecode.detect(data) == {"encoding": None, "confidence": 0.0, "language": None}
    assert chardet.detect(b"") == {"encoding": None, "confidence": 0.0, "language": None}


def test_the_confidence_is_the_margins_odds():
    decision = charsetrecode.decide(ROOT / "examples/recipe-fr.iso-8859-1.txt")
    assert decision.margin > 0
    expected = 1 / (1 + 2 ** -decision.margin)
    assert math.isclose(charsetrecode.detect((ROOT / "examples/recipe-fr.iso-8859-1.txt").read_bytes())["confidence"],
                        expected)
    assert charsetrecode.confidence(decision) == pytest.approx(expected)
    # A mark is certain; so is ASCII.
    assert charsetrecode.detect("\ufeffmark".encode("utf-8"))["confidence"] == 1.0
    assert charsetrecode.detect(b"plain words")["confidence"] == 1.0


def test_the_language_is_named_as_chardet_names_it():
    result = charsetrecode.detect((ROOT / "examples/letter-ru.koi8-r.txt").read_bytes())
    assert result["encoding"] == "KOI8-R" and result["language"] == "Russian"
    assert charsetrecode.detect(b"plain words")["language"] == ""


def test_detect_takes_bytes_alone_as_chardet_does():
    with pytest.raises(TypeError):
        charsetrecode.detect("a str is no bytes")
    with pytest.raises(TypeError):
        chardet.detect("a str is no bytes")
