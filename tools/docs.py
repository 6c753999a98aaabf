#!/usr/bin/env python3
"""Keeps the documentation true to the programs.

    tools/docs.py help BUILD [--write]      the usage blocks in the guides against the real --help
    tools/docs.py commands BUILD [--write]  runs the shell examples of the guides and man pages,
                                            and the output blocks against the real output
    tools/docs.py pictures BUILD            the pictures in docs/ against what
                                            tools/screenshots.sh makes

`help` compares each block that follows a line `<!-- the output of: PROGRAM --help -->` with
what the built PROGRAM prints; with --write it puts the real output in place.

`commands` runs every shell example of README.md, the guides in docs/ and the man pages'
EXAMPLES against the simulator: a serial adapter they name is a simulated box, /tmp/box a
path in a folder of the run's own, the window runs offscreen for a few seconds. What cannot run
here (installing, the development commands this test runs under) is passed by with its reason.
An example fails when a program of ours says its command line is wrong (exit status 2), is not
found, or crashes; a check that ends with 0 or 1 (the box passed or failed) is what an example
may show.

`commands` also runs the command of each block that follows a line `<!-- the output of: COMMAND
-->` the same way (against a fresh simulated box, its standard output and standard error in one
stream, as a terminal shows them) and compares the block with what it printed: a block that
begins with `$ COMMAND` shows the output beneath that line. What changes from run to run is
masked on both sides, and nothing else: times and dates, durations in ms, pseudo-terminal
numbers, the version; the simulated box's device and the run's own folder are written back as
the guide names them. A `json` block is compared as JSON (the guide may spread it out), with
`started`, `duration_ms`, `ms` and `version` masked. A block that differs fails with a diff;
with --write the real output is put in its place. A block that begins with `$ ` and has no such
mark fails too: what a guide shows as a command's output is checked.
"""
import contextlib
import difflib
import json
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


@contextlib.contextmanager
def example_place(build):
    """A folder of the example's own, the programs' wrappers first on the PATH and simulated
    boxes behind the adapters: (folder, by_id, env, notes), the boxes stopped after."""
    with tempfile.TemporaryDirectory(prefix="boxtest-docs-") as tmp:
        folder = Path(tmp)
        (folder / "tmp").mkdir()
        bin_dir = prepare(build, folder)
        notes = folder / "failures"
        notes.touch()
        by_id, boxes = start_adapters(build, folder)
        env = dict(os.environ, PATH=f"{bin_dir}:{os.environ['PATH']}",
                   DOCS_FAILURES=str(notes), QT_QPA_PLATFORM="offscreen")
        try:
            yield folder, by_id, env, notes
        finally:
            for box in boxes:
                box.send_signal(signal.SIGTERM)
                box.wait(timeout=10)


def run_examples(build):
    examples = []
    for guide in GUIDES:
        examples += list(markdown_examples(guide))
    for page in MAN_PAGES:
        examples += list(man_examples(page))
    failures = 0
    ran = passed_by = 0
    for where, script in examples:
        with example_place(build) as (folder, by_id, env, notes):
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
            try:
                result = subprocess.run(["bash", "-c", "\n".join(lines)], env=env, cwd=folder,
                                        capture_output=True, text=True, timeout=120)
                output = result.stdout + result.stderr
            except subprocess.TimeoutExpired:
                output = "took longer than two minutes"
                notes.write_text(notes.read_text() + "the example did not end\n")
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


# --- output blocks -------------------------------------------------------------------------

OUTPUT_MARK = re.compile(r"^<!-- the output of: (.+?) -->$")

# What differs from run to run, masked alike in the guide and in the real output.
MASKS = [
    (re.compile(r"\b\d{4}-\d\d-\d\d[T ]\d\d:\d\d:\d\d(\.\d+)?(Z|[+-]\d\d:?\d\d)?"), "<time>"),
    (re.compile(r"\b\d+([.,]\d+)? ms\b"), "<duration> ms"),
    (re.compile(r"/dev/pts/\d+"), "/dev/pts/<n>"),
    (re.compile(r"\b(boxtest(?:-check|-sim)?) \d+(\.\d+)+\b"), r"\1 <version>"),
]
JSON_MASKED = {"started", "duration_ms", "ms", "version"}

# The device names an example may give a serial adapter by, as localise() finds them.
DEVICE_NAMES = re.compile(r"/dev/serial/by-id/[\w.:-]+|/dev/tty(?:USB|ACM|S)\d+")


def output_blocks(text):
    """(command, language, start, end) of each marked block: its content lines start:end."""
    lines = text.split("\n")
    for i, line in enumerate(lines):
        mark = OUTPUT_MARK.match(line)
        if not mark or HELP_MARK.match(line):
            continue
        if i + 1 >= len(lines) or not lines[i + 1].startswith("```"):
            yield mark.group(1), None, i + 1, i + 1
            continue
        end = i + 2
        while end < len(lines) and not lines[end].startswith("```"):
            end += 1
        yield mark.group(1), lines[i + 1][3:].strip(), i + 2, end


def unmarked_outputs(text):
    """The line numbers of fenced blocks that show a command's output without a mark."""
    lines = text.split("\n")
    fence = False
    for i, line in enumerate(lines):
        if line.startswith("```"):
            if not fence and i + 1 < len(lines) and lines[i + 1].startswith("$ ") and \
                    not (i > 0 and OUTPUT_MARK.match(lines[i - 1])):
                yield i + 1
            fence = not fence


def masked(text):
    for pattern, mask in MASKS:
        text = pattern.sub(mask, text)
    return text


def masked_json(value):
    if isinstance(value, dict):
        return {k: ("<masked>" if k in JSON_MASKED and v is not None else masked_json(v))
                for k, v in value.items()}
    if isinstance(value, list):
        return [masked_json(v) for v in value]
    return value


def json_lines(value):
    """JSON as the guides spread it out: members side by side, at most 100 characters a line,
    a list of objects one object a line (or more, indented)."""
    def compact(v):
        return json.dumps(v, ensure_ascii=False, separators=(", ", ": "))

    def packed(items, indent, first, width=100):
        out, line = [], first
        for n, item in enumerate(items):
            piece = item + ("," if n < len(items) - 1 else "")
            if line.strip() and len(line) + 1 + len(piece) > width:
                out.append(line)
                line = " " * indent + piece
            else:
                line += ("" if not line.strip() or line.endswith(("{", "[")) else " ") + piece
        out.append(line)
        return out

    if not isinstance(value, dict):
        return [compact(value)]
    out, pending = ["{"], []
    members = list(value.items())
    for n, (key, member) in enumerate(members):
        last = n == len(members) - 1
        if isinstance(member, list) and member and all(isinstance(m, dict) for m in member):
            if pending:
                flushed = packed(pending, 2, "  ")
                flushed[-1] += ","
                out += flushed
                pending = []
            out.append(f"  {compact(key)}: [")
            for m, item in enumerate(member):
                pieces = [f"{compact(k)}: {compact(v)}" for k, v in item.items()]
                lines = packed(pieces, 5, "    {")
                lines[-1] += "}" + ("," if m < len(member) - 1 else "")
                out += lines
            out.append("  ]" + ("" if last else ","))
        else:
            pending.append(f"{compact(key)}: {compact(member)}")
    if pending:
        out += packed(pending, 2, "  ")
    out.append("}")
    return out


def run_output(build, command):
    """What the command prints against a fresh simulated box, in the guide's names, and what
    went wrong on the way (empty when nothing did)."""
    with example_place(build) as (folder, by_id, env, notes):
        script = "\n".join(["set -u", f"cd {shlex.quote(str(folder))}",
                            "{ " + localise(command, folder, by_id) + "\n} 2>&1"])
        try:
            output = subprocess.run(["bash", "-c", script], env=env, cwd=folder,
                                    capture_output=True, text=True, timeout=120).stdout
        except subprocess.TimeoutExpired:
            return None, "the command did not end within two minutes"
        devices = DEVICE_NAMES.findall(command)
        if devices:
            output = output.replace(str(by_id / "usb-box-1"), devices[0])
        output = output.replace(f"{folder}/tmp/", "/tmp/").replace(f"{folder}/", "")
        return output, notes.read_text().strip()


def compare_output(where, command, language, shown, real):
    """None when the block shows what the command printed, else how they differ."""
    if language == "json":
        try:
            want = masked_json(json.loads("\n".join(shown)))
        except ValueError as error:
            return f"the block is no JSON: {error}"
        try:
            got = masked_json(json.loads(real))
        except ValueError as error:
            return f"the command printed no JSON ({error}):\n{real}"
        if json.dumps(want) == json.dumps(got):  # in the order of their members too
            return None
        a, b = json_lines(want), json_lines(got)
    else:
        a = [masked(line) for line in shown]
        b = [masked(line) for line in real.rstrip("\n").split("\n")]
        if a == b:
            return None
    diff = difflib.unified_diff(a, b, f"{where} (the guide)", f"{command} (the program)",
                                lineterm="")
    return "\n".join(diff)


def check_outputs(build, write):
    failures = 0
    for guide in GUIDES:
        text = guide.read_text(encoding="utf-8")
        name = guide.relative_to(ROOT)
        for line in unmarked_outputs(text):
            failures += fail(f"{name}:{line}: a command's output without "
                             f"<!-- the output of: COMMAND --> before it")
        lines = text.split("\n")
        changed = False
        for command, language, start, end in reversed(list(output_blocks(text))):
            where = f"{name}:{start}"
            if language is None:
                failures += fail(f"{where}: no block follows the mark of `{command}`")
                continue
            shown = lines[start:end]
            head = []
            if shown and shown[0].startswith("$ "):
                if shown[0] != f"$ {command}":
                    failures += fail(f"{where}: the block shows `{shown[0][2:]}`, its mark "
                                     f"`{command}`")
                    continue
                head, shown = shown[:1], shown[1:]
            real, noted = run_output(build, command)
            if real is None or noted:
                failures += fail(f"{where}: `{command}` does not run as written: {noted}")
                continue
            difference = compare_output(where, command, language, shown, real)
            if difference is None:
                print(f"{where}: the output of `{command}` is what it prints")
                continue
            if write and not difference.startswith("the command printed no JSON"):
                new = json_lines(json.loads(real)) if language == "json" else \
                    real.rstrip("\n").split("\n")
                lines[start:end] = head + new
                changed = True
                print(f"{where}: the output of `{command}` written anew")
            else:
                failures += fail(f"{where}: the block is not what `{command}` prints "
                                 f"(tools/docs.py commands BUILD --write puts it in place; times, "
                                 f"dates and paths are masked):\n{difference}")
        if changed:
            guide.write_text("\n".join(lines), encoding="utf-8")
    return failures


# --- pictures ------------------------------------------------------------------------------

# A picture matches when it has the same size and at most this share of its pixels differ by
# more than the fuzz (a device's number in a path, the text cursor, anti-aliasing).
PICTURE_FUZZ = "15%"
PICTURE_MOST_DIFFERENT = 0.02
# The measurement window shows readings taken for some seconds: how many, and so its numbers and
# the chart's lines, depend on how quickly the machine serves the simulator. Its controls,
# captions and layout still match; a control moved or a column added changes far more.
PICTURE_MOST_DIFFERENT_OF = {"6-messwerte.png": 0.06}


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
                most = PICTURE_MOST_DIFFERENT_OF.get(picture.name, PICTURE_MOST_DIFFERENT)
                if differ is None or differ > most * width * height:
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
    failures = check_outputs(build, "--write" in sys.argv[3:])
    failures += run_examples(build)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
