#!/usr/bin/env python3
"""Whether a program can load its modules: it finds each by its file name in its own search
path (RUNPATH), and every symbol a module leaves undefined is defined by the program (which
exports its symbols for its modules) or by a library that the program or the module needs. The
dynamic linker would otherwise refuse the module when the user first needs it, long after the
program started; this finds it when the program is built or installed.

    modules.py PROGRAM MODULE...

Prints each symbol that nothing defines and exits with 1; exits with 0 when all resolve."""
import os
import subprocess
import sys


def symbols(path, defined):
    """The dynamic symbols of path, without their versions: those it defines, or those it
    needs (strong ones only: a weak one may stay undefined)."""
    option = "--defined-only" if defined else "--undefined-only"
    out = subprocess.run(["nm", "-D", option, path], check=True, capture_output=True,
                         text=True).stdout
    names = set()
    for line in out.splitlines():
        fields = line.split()
        if len(fields) < 2:
            continue
        kind, name = fields[-2], fields[-1]
        if not defined and kind in ("w", "v"):
            continue
        names.add(name.split("@")[0])
    return names


def libraries(path):
    """The shared libraries path needs, found as the dynamic linker finds them."""
    out = subprocess.run(["ldd", path], check=True, capture_output=True, text=True).stdout
    found = []
    for line in out.splitlines():
        if "=>" in line:
            target = line.split("=>")[1].split("(")[0].strip()
            if target.startswith("/"):
                found.append(target)
        elif line.strip().startswith("/"):
            found.append(line.split("(")[0].strip())
    return found


def search_path(program):
    """The folders the program's own dlopen() looks in first, $ORIGIN made its folder."""
    out = subprocess.run(["readelf", "-d", program], check=True, capture_output=True,
                         text=True).stdout
    origin = os.path.dirname(os.path.realpath(program))
    folders = []
    for line in out.splitlines():
        if "(RUNPATH)" in line or "(RPATH)" in line:
            value = line.split("[", 1)[1].rsplit("]", 1)[0]
            folders += [f.replace("$ORIGIN", origin) for f in value.split(":") if f]
    return folders


def found_as(program, module):
    """Where the program finds a module of that file name, or None."""
    for folder in search_path(program):
        candidate = os.path.join(folder, os.path.basename(module))
        if os.path.exists(candidate):
            return candidate
    return None


def main(argv):
    if len(argv) < 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    program, modules = argv[1], argv[2:]
    provided = symbols(program, True)
    for library in libraries(program):
        provided |= symbols(library, True)
    missing = 0
    for module in modules:
        where = found_as(program, module)
        if where is None or not os.path.samefile(where, module):
            print(f"{program} does not find {module} in its search path "
                  f"{':'.join(search_path(program))}" + (f" (it finds {where})" if where else ""))
            missing += 1
            continue
        available = set(provided)
        for library in libraries(module):
            available |= symbols(library, True)
        for name in sorted(symbols(module, False) - available):
            print(f"{module}: {name}: defined by neither {program} nor a library either needs")
            missing += 1
    if missing == 0:
        print(f"{program} can load {len(modules)} module(s): it finds each, and every symbol "
              "they need resolves")
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
