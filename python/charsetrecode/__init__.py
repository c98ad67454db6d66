"""Tells a text's charset, and converts it to UTF-8: libCharsetRecode's
decision and conversion, and charset-recode's safe replacement of files.

Every call that reads or converts releases the GIL, so threads run in
parallel. Data is ``bytes`` (or any bytes-like object); a ``str`` or an
``os.PathLike`` names a file.
"""

import math

from ._errors import RecodeError
from ._charsetrecode import (
    Candidate,
    Decision,
    FileConversion,
    convert,
    convert_file,
    decide,
    list_charsets,
    to_utf8,
    to_utf8_bytes,
)

__all__ = [
    "Candidate",
    "Decision",
    "FileConversion",
    "RecodeError",
    "confidence",
    "convert",
    "convert_file",
    "decide",
    "detect",
    "list_charsets",
    "to_utf8",
    "to_utf8_bytes",
]


def confidence(decision):
    """How sure a decision is, from 0 to 1, derived from its margin.

    An answer that led the next reading of other text by ``margin`` bits is
    2**margin times as likely as that reading, so of the two it is the
    right one with probability 1 / (1 + 2**-margin). A byte-order mark, an
    empty input, ASCII and a reading no other came near (margin 0) give 1.0;
    no answer gives 0.0.
    """
    if not decision:
        return 0.0
    if decision.basis != "content" or decision.margin <= 0:
        return 1.0
    return 1.0 / (1.0 + math.pow(2.0, -decision.margin))


def detect(data):
    """The shape of chardet's ``detect``: a dict of ``encoding`` (an iconv
    name, or None where the decision refuses: it does not guess),
    ``confidence`` (see :func:`confidence`) and ``language`` (the language's
    name in English, "" when no language model took part).
    """
    if not isinstance(data, (bytes, bytearray, memoryview)):
        raise TypeError(f"Expected object of type bytes or bytearray, got: {type(data)}")
    decision = decide(bytes(data) if not isinstance(data, bytes) else data)
    if not decision:
        return {"encoding": None, "confidence": 0.0, "language": None}
    return {
        "encoding": decision.charset,
        "confidence": confidence(decision),
        "language": decision.language_name or "",
    }
