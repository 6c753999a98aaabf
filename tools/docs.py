#!/usr/bin/env python3
"""Keeps the documentation true to the programs.

    tools/docs.py help BUILD [--write]   the usage blocks in the guides against the real --help
    tools/docs.py commands BUILD         runs the shell examples of the guides and man pages
    tools/docs.py pictures BUILD         the pictures in docs/ against what tools/screenshots.sh makes

`help` compares each block that follows a line `<!-- the output of: PROGRAM --help -->` with
what the built PROGRAM prints; with --write it puts the real output in place.

`commands` runs every shell example of README.md, the guides in docs/ and the man pages'
EXAMPLES against the simulator: a serial adapter they name is a simulated box, /tmp/box a
path in a folder of the run's own, the window runs offscreen for a few seconds. What cannot run
here (installing, the development commands this test runs under) is passed by with its reason.
An example fails when a program of ours says its command line is wrong (exit status 2), is not
found, or crashes; a check that ends with 0 or 1 (the box passed or failed) is what an example
may show.
"""
import os
import re
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
PROGRAMS = {"boxtest": "boxtest", "boxtest-check": "boxtest-check", "boxtest-sim": "boxtest-sim"}
GUIDES = [ROOT / "README.md", ROOT / "CONTRIBUTING.md", *sorted((ROOT / "docs").glob("*.md"))]
MAN_PAGES = sorted((ROOT / "data" / "man").glob("*.1"))

# Lines that do not run here, and why.
NOT_HERE = [
    (re.compile(r"^\s*(sudo\b|apt-get\b)"), "changes the system"),
    (re.compile(r"^\s*\./dev\b"), "a development command: this test runs under one"),
    (re.compile(r"^\s*cmake\b"), "installs"),
    (re.compile(r"^\s*(make|ninja)\b"), "builds"),
]


def fail(message):
    print(message, file=sys.stderr)
    return 1


# --- usage blocks --------------------------------------------------------------------------

HELP_MARK = re.compile(r"^<!-- the output of: (\S+) --help -->$")


def help_blocks(text):
    """(program, start, end) of each marked block's content lines."""
    lines = text.split("\n")
    i = 0
    while i < len(lines):
        mark = HELP_MARK.match(lines[i])
        if mark and i + 1 < len(lines) and lines[i + 1].startswith("```"):
            end = i + 2
            while end < len(lines) and not lines[end].startswith("```"):
                end += 1
            yield mark.group(1), i + 2, end
            i = end
        i += 1


def check_help(build, write):
    failures = 0
    for guide in GUIDES:
        text = guide.read_text(encoding="utf-8")
        lines = text.split("\n")
        replaced = False
        for program, start, end in reversed(list(help_blocks(text))):
            if program not in PROGRAMS:
                failures += fail(f"{guide.name}: no such program: {program}")
                continue
            real = subprocess.run([str(build / PROGRAMS[program]), "--help"],
                                  capture_output=True, text=True, timeout=30)
            want = real.stdout.rstrip("\n").split("\n")
            if lines[start:end] != want:
                if write:
                    lines[start:end] = want
                    replaced = True
                else:
                    failures += fail(f"{guide.relative_to(ROOT)}: the block of `{program} --help` "
                                     f"is not what it prints (tools/docs.py help BUILD --write)")
        if replaced:
            guide.write_text("\n".join(lines), encoding="utf-8")
    return failures


# --- shell examples ------------------------------------------------------------------------

def markdown_examples(path):
    """The shell blocks of a Markdown file: (where, text)."""
    text = path.read_text(encoding="utf-8")
    for match in re.finditer(r"^```sh\n(.*?)^```", text, re.S | re.M):
        line = text[:match.start()].count("\n") + 1
        yield f"{path.relative_to(ROOT)}:{line}", match.group(1)


def roff_to_text(text):
    for roff, plain in (("\\-", "-"), ("\\(aq", "'"), ("\\(dq", '"'), ("\\e", "\\"),
                        ("\\(:a", "ä"), ("\\(lq", "\""), ("\\(rq", "\"")):
        text = text.replace(roff, plain)
    return text


def man_examples(path):
    """The .nf/.fi blocks of a man page's EXAMPLES section."""
    text = path.read_text(encoding="utf-8")
    start = text.find(".SH EXAMPLES")
    if start < 0:
        return
    section = text[start:]
    following = section.find("\n.SH ", 1)
    if following > 0:
        section = section[:following]
    for match in re.finditer(r"^\.nf\n(.*?)^\.fi", section, re.S | re.M):
        line = text[:start + match.start()].count("\n") + 1
        yield f"{path.relative_to(ROOT)}:{line}", roff_to_text(match.group(1))


def commands_of(script):
    """Splits a block into whole shell commands (a command may span lines)."""
    commands, pending = [], []
    for line in script.split("\n"):
        pending.append(line)
        candidate = "\n".join(pending)
        if candidate.rstrip().endswith("\\"):
            continue
        if subprocess.run(["bash", "-n"], input=candidate, text=True,
                          capture_output=True).returncode == 0:
            commands.append(candidate)
            pending = []
    if pending:
        commands.append("\n".join(pending))
    return commands


WRAPPER = r"""#!/usr/bin/env bash
# {name} as the examples run it: a wrong command line, a missing program or a crash is noted.
real={real}
{body}
"""

CHECK_BODY = r"""
"$real" "$@"; status=$?
case $status in 0|1) ;; *) printf '%s\n' "boxtest-check $*: exit status $status" >>"$DOCS_FAILURES" ;; esac
exit $status
"""

SIM_BODY = r"""
"$real" "$@" & pid=$!
trap 'kill $pid 2>/dev/null; wait $pid; exit 0' TERM INT
wait $pid; status=$?
if [ $status -ne 0 ] && [ $status -lt 128 ]; then
    printf '%s\n' "boxtest-sim $*: exit status $status" >>"$DOCS_FAILURES"
fi
exit $status
"""

# The window: it opens offscreen and runs for two seconds; a wrong command line ends it at once.
WINDOW_BODY = r"""
QT_QPA_PLATFORM=offscreen timeout -s TERM 2 "$real" "$@"; status=$?
case $status in 0|124|143) ;; *) printf '%s\n' "boxtest $*: exit status $status" >>"$DOCS_FAILURES" ;; esac
exit 0
"""


def prepare(build, folder):
    bin_dir = folder / "bin"
    bin_dir.mkdir()
    for name, body in (("boxtest-check", CHECK_BODY), ("boxtest-sim", SIM_BODY),
                       ("boxtest", WINDOW_BODY)):
        wrapper = bin_dir / name
        wrapper.write_text(WRAPPER.format(name=name, real=shlex.quote(str(build / name)),
                                          body=body))
        wrapper.chmod(0o755)
    return bin_dir


def start_adapters(build, folder, count=2):
    """Simulated boxes standing in for the serial adapters the examples name."""
    by_id = folder / "by-id"
    by_id.mkdir()
    boxes = []
    for n in range(1, count + 1):
        link = by_id / f"usb-box-{n}"
        boxes.append(subprocess.Popen([str(build / "boxtest-sim"), "--kind", "zelk", "--link",
                                       str(link), "--log", os.devnull],
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
    for _ in range(100):
        if all((by_id / f"usb-box-{n}").exists() for n in range(1, count + 1)):
            break
        subprocess.run(["sleep", "0.05"])
    return by_id, boxes


def localise(command, folder, by_id):
    """The example as it runs here: adapters are simulated boxes, /tmp/ a folder of its own."""
    first = by_id / "usb-box-1"
    command = command.replace("/tmp/", f"{folder}/tmp/")
    command = re.sub(r"/dev/serial/by-id/\*", f"{by_id}/*", command)
    command = re.sub(r"/dev/serial/by-id/[\w.:-]+", str(first), command)
    command = re.sub(r"/dev/tty(USB|ACM|S)\d+", str(first), command)
    # a simulator started in the background is given a moment to make its link
    if re.match(r"^\s*boxtest-sim\b", command) and command.rstrip().endswith("&"):
        link = re.search(r"--link\s+(\S+)", command)
        wait = f'for _ in $(seq 100); do [ -e {link.group(1)} ] && break; sleep 0.05; done' \
            if link else "sleep 0.5"
        command = command.rstrip() + "\n" + wait
    # one started in the foreground runs until stopped: here, a second
    elif re.match(r"^\s*boxtest-sim\b", command):
        command = "timeout -s TERM 1 " + command.strip()
    return command


def run_examples(build):
    examples = []
    for guide in GUIDES:
        examples += list(markdown_examples(guide))
    for page in MAN_PAGES:
        examples += list(man_examples(page))
    failures = 0
    ran = passed_by = 0
    for where, script in examples:
        with tempfile.TemporaryDirectory(prefix="boxtest-docs-") as tmp:
            folder = Path(tmp)
            (folder / "tmp").mkdir()
            bin_dir = prepare(build, folder)
            notes = folder / "failures"
            notes.touch()
            by_id, boxes = start_adapters(build, folder)
            lines = ["set -u", "trap 'kill $(jobs -p) 2>/dev/null; wait' EXIT",
                     f"cd {shlex.quote(str(folder))}"]
            ran_before = ran
            for command in commands_of(script):
                reason = next((why for pattern, why in NOT_HERE if pattern.search(command)), None)
                if reason:
                    passed_by += 1
                    print(f"{where}: passed by ({reason}): {command.strip()}")
                    continue
                if command.strip() and not command.strip().startswith("#"):
                    ran += 1
                lines.append(localise(command, folder, by_id))
            env = dict(os.environ, PATH=f"{bin_dir}:{os.environ['PATH']}",
                       DOCS_FAILURES=str(notes), QT_QPA_PLATFORM="offscreen")
            try:
                result = subprocess.run(["bash", "-c", "\n".join(lines)], env=env, cwd=folder,
                                        capture_output=True, text=True, timeout=120)
                output = result.stdout + result.stderr
            except subprocess.TimeoutExpired:
                output = "took longer than two minutes"
                notes.write_text(notes.read_text() + "the example did not end\n")
            for box in boxes:
                box.send_signal(signal.SIGTERM)
                box.wait(timeout=10)
            noted = notes.read_text().strip()
            if "syntax error" in output:
                noted += "\nthe example is no valid shell"
            if noted or "command not found" in output:
                failures += fail(f"{where}: the example does not work as written:\n"
                                 f"{noted}\n--- its output:\n{output.strip()}")
            elif ran > ran_before:
                print(f"{where}: ran")
    print(f"{ran} commands of {len(examples)} examples ran, {passed_by} passed by")
    return failures


# --- pictures ------------------------------------------------------------------------------

# A picture matches when it has the same size and at most this share of its pixels differ by
# more than the fuzz (a device's number in a path, the text cursor, anti-aliasing).
PICTURE_FUZZ = "15%"
PICTURE_MOST_DIFFERENT = 0.02


def different_pixels(a, b):
    result = subprocess.run(["compare", "-metric", "AE", "-fuzz", PICTURE_FUZZ, str(a), str(b),
                             "null:"], capture_output=True, text=True)
    try:
        return int(float(result.stderr.split()[0]))
    except (ValueError, IndexError):
        return None


def size_of(picture):
    result = subprocess.run(["identify", "-format", "%w %h", str(picture)], capture_output=True,
                            text=True, check=True)
    width, height = map(int, result.stdout.split())
    return width, height


def check_pictures(build):
    for tool in ("Xvfb", "xdotool", "import", "compare", "identify"):
        if not shutil.which(tool):
            return fail(f"{tool} is missing (Debian: xvfb xdotool imagemagick)")
    ours = sorted((ROOT / "docs").glob("*.png"))
    for attempt in (1, 2):  # a picture taken before the window settled is taken again
        failures = []
        with tempfile.TemporaryDirectory(prefix="boxtest-pictures-") as tmp:
            made = subprocess.run([str(ROOT / "tools" / "screenshots.sh"), str(build), tmp],
                                  capture_output=True, text=True, timeout=240)
            if made.returncode != 0:
                failures.append(f"tools/screenshots.sh failed:\n{made.stdout}{made.stderr}")
            fresh = sorted(Path(tmp).glob("*.png"))
            if [p.name for p in fresh] != [p.name for p in ours]:
                failures.append(f"docs/ holds {[p.name for p in ours]}, the script makes "
                                f"{[p.name for p in fresh]}")
            for picture in ours:
                new = Path(tmp) / picture.name
                if not new.exists():
                    continue
                if size_of(picture) != size_of(new):
                    failures.append(f"docs/{picture.name}: {size_of(picture)}, now {size_of(new)}")
                    continue
                width, height = size_of(new)
                differ = different_pixels(picture, new)
                if differ is None or differ > PICTURE_MOST_DIFFERENT * width * height:
                    failures.append(f"docs/{picture.name}: {differ} of {width * height} pixels "
                                    f"differ from what the window shows now")
            if not failures:
                print(f"{len(ours)} pictures match what the window shows")
                return 0
            if attempt == 2:
                for failure in failures:
                    fail(failure)
                fail("make them again: tools/screenshots.sh BUILD")
                return 1
    return 1


def main():
    if len(sys.argv) < 3 or sys.argv[1] not in ("help", "commands", "pictures"):
        print(__doc__, file=sys.stderr)
        return 2
    build = Path(sys.argv[2]).resolve()
    for name in PROGRAMS.values():
        if not (build / name).exists():
            return fail(f"{build / name} is not built")
    if not shutil.which("bash"):
        return fail("bash is missing")
    if sys.argv[1] == "help":
        return 1 if check_help(build, "--write" in sys.argv[3:]) else 0
    if sys.argv[1] == "pictures":
        return check_pictures(build)
    return 1 if run_examples(build) else 0


if __name__ == "__main__":
    sys.exit(main())
