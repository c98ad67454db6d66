#!/usr/bin/env python3
"""The rules of scripts/make-calibration on small counts: a sample that gives
the decision what another gave is counted once, and an evidence bucket that
no prior has enough samples of asks what the bucket of less evidence asks,
not an infinite margin that every bucket below it would then ask too.
  python3 calibration_rules_test.py SOURCE-DIR"""

import csv
import importlib.machinery
import importlib.util
import math
import os
import pathlib
import sys
import tempfile
import unittest

SOURCE = pathlib.Path(sys.argv.pop(1)).resolve()


def load_script():
    path = str(SOURCE / "scripts" / "make-calibration")
    loader = importlib.machinery.SourceFileLoader("make_calibration", path)
    spec = importlib.util.spec_from_loader("make_calibration", loader)
    module = importlib.util.module_from_spec(spec)
    loader.exec_module(module)
    return module


CALIBRATION = load_script()
FIELDS = ["language", "script", "charset", "size", "bytes", "leader", "leader_prior", "leader_right", "runner_up",
          "lead_bits", "evidence", "leader_bits_per_character", "leader_language", "outcome",
          "syllables_bits_per_character", "alphabets_bits_per_character"]


def sample(size, lead, right="1"):
    return {"language": "it", "script": "Latin", "charset": "IBM850", "size": str(size), "bytes": str(size),
            "leader": "WINDOWS-1252", "leader_prior": "0", "leader_right": right, "runner_up": "IBM850",
            "lead_bits": lead, "evidence": "6", "leader_bits_per_character": "5.06", "leader_language": "it",
            "outcome": "refused", "syllables_bits_per_character": "-", "alphabets_bits_per_character": "-"}


class Counting(unittest.TestCase):
    def test_a_sample_that_repeats_another_counts_once(self):
        with tempfile.TemporaryDirectory() as work:
            samples = os.path.join(work, "samples.tsv")
            with open(samples, "w", encoding="utf-8", newline="") as out:
                writer = csv.DictWriter(out, FIELDS, delimiter="\t")
                writer.writeheader()
                # One document's only accented line, at three sizes, and
                # another sample that led by other bits.
                for size in (1024, 5120, 30720):
                    writer.writerow(sample(size, "14.875", right="0"))
                writer.writerow(sample(60, "20.500"))
            CALIBRATION.COUNTS = os.path.join(work, "counts.tsv")
            CALIBRATION.count(samples)
            used, cells, *_ = CALIBRATION.read_counts()
        self.assertEqual(used, 2)
        self.assertEqual(cells[0, 6, 14], (1, 1))
        self.assertEqual(cells[0, 6, 20], (1, 0))


class Margins(unittest.TestCase):
    def test_a_bucket_too_small_in_every_prior_asks_what_less_evidence_asks(self):
        cells = {
            # Evidence 2: wrong below 8 bits, right from there.
            (0, 2, 6): (200, 120), (0, 2, 8): (3000, 0),
            (6, 2, 6): (200, 100), (6, 2, 8): (3000, 0),
            # Evidence 3: too few samples in either prior.
            (0, 3, 10): (20, 0), (6, 3, 12): (10, 0),
            # Evidence 4: right from 4 bits.
            (0, 4, 3): (100, 60), (0, 4, 4): (3000, 0),
            (6, 4, 3): (100, 60), (6, 4, 4): (3000, 0),
        }
        by_prior = CALIBRATION.margins(cells)
        for evidence, margin in ((1, math.inf), (2, 8), (3, 8), (4, 4)):
            with self.subTest(evidence=evidence):
                self.assertEqual(CALIBRATION.strictest_margin(by_prior, evidence), margin)


if __name__ == "__main__":
    unittest.main()
