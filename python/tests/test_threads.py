"""Threads: the calls release the GIL while they read and convert, and give
the same answers side by side as one after another."""

import concurrent.futures
import os
import subprocess
import sys
import textwrap

import charsetrecode
from conftest import ROOT

CORPUS = sorted(p for p in (ROOT / "tests/decision-corpus").glob("*/*") if p.is_file())


def outcome(path):
    decision = charsetrecode.decide(path)
    try:
        text = charsetrecode.to_utf8(path.read_bytes())
    except charsetrecode.RecodeError as refused:
        text = ("refused", refused.reason)
    return decision.charset, decision.margin, text


def test_threads_give_the_same_answers():
    alone = [outcome(p) for p in CORPUS]
    with concurrent.futures.ThreadPoolExecutor(max_workers=8) as pool:
        together = list(pool.map(outcome, CORPUS))
    assert together == alone


def test_a_read_waits_without_the_gil(tmp_path):
    # The call opens a FIFO, which waits for its writer: the main thread can
    # be that writer only if the waiting call let go of the GIL. Held, the
    # child hangs and the timeout says so.
    fifo = tmp_path / "fifo"
    os.mkfifo(fifo)
    script = textwrap.dedent(f"""
        import threading, charsetrecode
        answers = {{}}
        for call in ("decide", "to_utf8"):
            def run():
                answers[call] = getattr(charsetrecode, call)({str(fifo)!r})
            reader = threading.Thread(target=run)
            reader.start()
            with open({str(fifo)!r}, "wb") as writer:
                writer.write("Здравствуйте, дорогие друзья! ".encode("cp1251") * 50)
            reader.join()
        print(answers["decide"].charset, answers["to_utf8"][:13])
    """)
    done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, timeout=60,
                          env=dict(os.environ))
    assert done.returncode == 0, done.stderr
    assert done.stdout.split() == ["WINDOWS-1251", "Здравствуйте,"]
