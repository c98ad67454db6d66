#!/usr/bin/env python3
"""scripts/programs-run against small scripts, each with the programs it
runs; and scripts/check-deps of a script on a PATH that holds a program of
no package: named like a word of a comment or a message, which it must not
judge, or like a command the script runs, which it must.
  python3 programs_run_test.py SOURCE-DIR"""

import os
import pathlib
import subprocess
import sys
import tempfile
import unittest

SOURCE = pathlib.Path(sys.argv.pop(1)).resolve()

CASES = [
    ("comments and messages run nothing",
     "# shred it first, then rm\nrm -f x  # wget would do\necho \"run make && jq later\" 'or curl | gzip'\n",
     {"rm", "echo"}),
    ("a heredoc's body is data, but for what an unquoted one expands",
     "cat <<'EOF'\nwget http://example\nEOF\ncat <<-EOF\n\t$(uname -r) and `hostname`\n\tcurl\n\tEOF\nsort f\n",
     {"cat", "uname", "hostname", "sort"}),
    ("substitutions, pipelines, lists, subshells and process substitution",
     "x=$(date | tr a b)\n(cd d && make) | sort; diff <(ls) <(stat f) || true &\n",
     {"date", "tr", "cd", "make", "sort", "diff", "ls", "stat", "true"}),
    ("assignments, redirections and descriptors before and after a command",
     "LC_ALL=C sort >out 2>&1 <in\nexec 5>lock\narray=(gzip tar)\n",
     {"sort", "exec"}),
    ("commands that run another one",
     "env -u X FOO=1 jq .\ntimeout -s KILL 5 sleep 1\nxargs -n 1 wc <list\nfind . -exec md5sum {} +\n"
     "runuser -u nobody -- id\nsh -c 'uname; cut -c1 f'\nstrace -f -o log cmp a b\nflock -x 5\n"
     "trap 'rm -rf \"$d\"' EXIT\nscript -qec 'tty' /dev/null\n",
     {"env", "jq", "timeout", "sleep", "xargs", "wc", "find", "md5sum", "runuser", "id", "sh", "uname", "cut",
      "strace", "cmp", "flock", "trap", "rm", "script", "tty"}),
    ("hyperfine's commands, with the outer shell's expansions in them",
     "hyperfine -N --runs 3 --export-json \"$o\" --prepare 'sync' \"cp $a $b\" \"iconv -f X $f\"\n",
     {"hyperfine", "sync", "cp", "iconv"}),
    ("case patterns, for lists, tests and arithmetic",
     "case $x in\n  tar|zip) gzip f ;;\n  (bzip2) ;;\n  *) seq 3 ;;\nesac\n"
     "for p in curl wget; do od \"$p\"; done\nfor ((i = 0; i < 3; i++)); do :; done\n"
     "[[ $a < b ]] && ((i++)) && grep x f\nif ! [ -e f ]; then tail f; fi\n",
     {"gzip", "seq", "od", "grep", "tail"}),
    ("functions are no programs, and one that runs its arguments runs them",
     "helper() { ls; }\nhelper\nfunction other { head f; }\nother\nas_user() { runuser -u u -- \"$@\"; }\n"
     "as_user chmod 600 f\n",
     {"ls", "head", "runuser", "chmod"}),
    ("a word with an expansion or a slash names no program on the PATH",
     "\"$tool\" detect\n$cmd x\n./local/script\n\"$root/scripts/build\" b\ncommand -v jq >/dev/null\n",
     {"command"}),
]


def programs(text, suffix=""):
    with tempfile.NamedTemporaryFile("w", suffix=suffix, delete=False) as script:
        script.write(text)
    try:
        out = subprocess.run([str(SOURCE / "scripts/programs-run"), script.name], check=True,
                             capture_output=True, text=True).stdout
    finally:
        os.unlink(script.name)
    return set(out.split())


class ProgramsRun(unittest.TestCase):
    def test_bash(self):
        for what, text, expected in CASES:
            with self.subTest(what):
                self.assertEqual(programs("#!/usr/bin/env bash\n" + text), expected)

    def test_python_subprocess_lists(self):
        text = ('#!/usr/bin/python3\n"""runs curl, says the docstring"""\nimport subprocess\n'
                '# wget in a comment\nsubprocess.run(["dpkg-deb", "-x", d], check=True)\n'
                'subprocess.run(["apt-get", "download"] + names)\nprint("tar")\n')
        self.assertEqual(programs(text), {"dpkg-deb", "apt-get"})


class CheckDeps(unittest.TestCase):
    SCRIPT = ("#!/usr/bin/env bash\n"
              "# Reads the `byte` first; then reads it all\n"
              "cat <<'PROGRAM'\n// a `sizeof` in a heredoc's C++ comment\nPROGRAM\n"
              "echo \"an unknown option; frobnicate its lines\"\n"
              "jq . f\n")

    def check_deps(self, fake):
        """check-deps of SCRIPT, with a program of no package named `fake` first on the PATH."""
        with tempfile.TemporaryDirectory() as folder:
            script = pathlib.Path(folder) / "script"
            script.write_text(self.SCRIPT)
            fakes = pathlib.Path(folder) / "bin"
            fakes.mkdir()
            program = fakes / fake
            program.write_text("#!/bin/sh\nexit 0\n")
            program.chmod(0o755)
            environment = dict(os.environ, PATH=str(fakes) + os.pathsep + os.environ["PATH"])
            return subprocess.run([str(SOURCE / "scripts/check-deps"), str(script)], env=environment,
                                  capture_output=True, text=True)

    def test_a_word_of_a_comment_or_a_message_is_not_judged(self):
        for word in ["byte", "reads", "sizeof", "frobnicate"]:
            with self.subTest(word):
                result = self.check_deps(word)
                self.assertEqual(result.returncode, 0, result.stderr)

    def test_a_command_the_script_runs_is(self):
        result = self.check_deps("jq")
        self.assertEqual(result.returncode, 1)
        self.assertIn("check-deps: jq belongs to no package", result.stderr)


if __name__ == "__main__":
    unittest.main()
