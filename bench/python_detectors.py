"""One detector over the decision corpus, in this process: the time per file
and how many files it read right, refused and read as other text. Right is
the text iconv reads by the folder's name; binary/ and refused/ are right
when refused. A peer's answer is read by Python's codec of that name; one
that names no codec, or cannot read the file, is a refusal, as the
corpus's measure counts it.

    python3 python_detectors.py ours|chardet|charset-normalizer CORPUS
    python3 python_detectors.py threads CORPUS     (ours, on 1, 2, 4 and 8 threads)

Each detector's second row is the same for the files of at most 1 KiB.
"""

import os
import statistics
import subprocess
import sys
import time

MUST_REFUSE = {"binary", "refused"}
SHORT = 1024  # bytes


def corpus_files(corpus):
    for label in sorted(os.listdir(corpus)):
        folder = os.path.join(corpus, label)
        if os.path.isdir(folder):
            for name in sorted(os.listdir(folder)):
                yield label, os.path.join(folder, name)


def without_mark(text):
    return text[1:] if text.startswith("\ufeff") else text


def truth(label, path):
    if label in MUST_REFUSE:
        return None
    utf8 = subprocess.run(["iconv", "-f", label, "-t", "UTF-8", path], capture_output=True, check=True).stdout
    return without_mark(utf8.decode("utf-8"))


def peer_reading(detect):
    def read(data):
        encoding = detect(data)["encoding"]
        if encoding is None:
            return None
        try:
            return without_mark(data.decode(encoding))
        except (LookupError, UnicodeDecodeError):
            return None

    return detect, read


def our_reading():
    import charsetrecode

    def read(data):
        try:
            return without_mark(charsetrecode.to_utf8(data, keep_declarations=True))
        except charsetrecode.RecodeError:
            return None

    return charsetrecode.detect, read


def detector(name):
    if name == "ours":
        return our_reading()
    if name == "chardet":
        import chardet

        return peer_reading(chardet.detect)
    if name == "charset-normalizer":
        import charset_normalizer

        return peer_reading(charset_normalizer.detect)
    raise SystemExit(f"python_detectors.py: unknown detector {name}")


def timed(call, inputs):
    times = []
    for data in inputs:
        start = time.perf_counter_ns()
        call(data)
        times.append(time.perf_counter_ns() - start)
    return times


def threads(corpus):
    """The wall time of deciding the corpus, four times over, on 1, 2, 4 and 8
    threads of one process: every call releases the GIL."""
    import concurrent.futures

    import charsetrecode

    inputs = [open(path, "rb").read() for _, path in corpus_files(corpus)] * 4
    for count in (1, 2, 4, 8):
        with concurrent.futures.ThreadPoolExecutor(count) as pool:
            list(pool.map(charsetrecode.decide, inputs[:100]))
            start = time.perf_counter_ns()
            list(pool.map(charsetrecode.decide, inputs))
            wall = time.perf_counter_ns() - start
        print(f"threads {count:<12} {len(inputs):>6} {wall * 1e-3 / len(inputs):>10.1f} µs a file {wall * 1e-6:>9.0f} ms")


def main():
    name, corpus = sys.argv[1], sys.argv[2]
    if name == "threads":
        threads(corpus)
        return
    files = list(corpus_files(corpus))
    inputs = [open(path, "rb").read() for _, path in files]
    wanted = [truth(label, path) for label, path in files]
    detect, read = detector(name)
    timed(detect, inputs[:20])  # first use: tables, models, imports
    detect_times = timed(detect, inputs)
    read_times = timed(read, inputs)
    right = refused = wrong = 0
    for (label, _), data, want in zip(files, inputs, wanted):
        got = read(data)
        if got is None:
            if label in MUST_REFUSE:
                right += 1
            else:
                refused += 1
        elif want is not None and got == want:
            right += 1
        else:
            wrong += 1
    us = 1e-3
    print(f"{name:<20} {len(files):>6} {statistics.mean(detect_times) * us:>10.1f} "
          f"{statistics.median(detect_times) * us:>10.1f} {statistics.mean(read_times) * us:>10.1f} "
          f"{sum(detect_times) * 1e-6:>9.0f} {right:>6} {refused:>7} {wrong:>6}")
    # Where a call costs most for what it reads: the short files alone.
    short = [(t, r) for data, t, r in zip(inputs, detect_times, read_times) if len(data) <= SHORT]
    short_detect = [t for t, _ in short]
    print(f"{name + ' ≤ 1 KiB':<20} {len(short):>6} {statistics.mean(short_detect) * us:>10.1f} "
          f"{statistics.median(short_detect) * us:>10.1f} {statistics.mean(r for _, r in short) * us:>10.1f} "
          f"{sum(short_detect) * 1e-6:>9.0f}")


if __name__ == "__main__":
    main()
