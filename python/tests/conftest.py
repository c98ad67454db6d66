import os
import pathlib

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]


@pytest.fixture
def examples():
    return ROOT / "examples"


@pytest.fixture
def corpus():
    return ROOT / "tests" / "decision-corpus"


@pytest.fixture(autouse=True)
def english_interface(monkeypatch):
    # The decision never guesses by the user's language, but its texts and
    # the fallback read the environment: the same answers on every machine.
    monkeypatch.setenv("LANGUAGE", "en_US")
    monkeypatch.setenv("LC_ALL", "C.UTF-8")
