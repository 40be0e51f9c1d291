#!/usr/bin/env python3
"""Checks what a release hands out besides the program.

  check_release.py --licences FILE --sources DIR [--runtime COPYRIGHT]...
      FILE holds, whole, the debian/copyright of every Debian source package
      unpacked in DIR (each one a library the release's build compiles in)
      and each COPYRIGHT file named (a runtime linked in from a binary
      package).
  check_release.py --party DIR
      DIR holds quorvalenti.nfo (at most 80 columns of ASCII, 32 KB),
      FILE_ID.DIZ (at most 10 lines of 45 ASCII characters) and
      screenshot.png (400x300, at most 64 KB).

Prints one line per failure; exits 1 if there was any.
"""
import argparse
import pathlib
import struct
import sys

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


def text_of(path):
    """A text file's lines, whichever line ends it has."""
    return path.read_bytes().decode('utf-8', errors='replace').replace('\r\n', '\n')


def check_licences(licences, sources, runtimes):
    text = text_of(licences)
    packages = [d for d in sorted(sources.iterdir()) if (d / 'debian' / 'copyright').is_file()]
    check(packages, f'{sources}: no unpacked Debian source package')
    for package in packages:
        name = (package / 'debian' / 'changelog').read_text().split(' ', 1)[0]
        check(text_of(package / 'debian' / 'copyright').strip() in text,
              f'{licences}: no debian/copyright of {name}, which {package} holds')
    for runtime in runtimes:
        check(text_of(runtime).strip() in text, f'{licences}: no {runtime}')


def ascii_lines(path, columns, most_lines=None):
    data = path.read_bytes()
    check(all(32 <= b < 127 or b in (10, 13) for b in data), f'{path.name}: not plain ASCII')
    lines = data.decode('ascii', errors='replace').replace('\r\n', '\n').rstrip('\n').split('\n')
    long = [n + 1 for n, line in enumerate(lines) if len(line) > columns]
    check(not long, f'{path.name}: lines {long} are longer than {columns} characters')
    if most_lines is not None:
        check(len(lines) <= most_lines, f'{path.name}: {len(lines)} lines, more than {most_lines}')
    return lines


def check_party(folder):
    nfo = folder / 'quorvalenti.nfo'
    check(nfo.stat().st_size <= 32 * 1024, f'{nfo.name}: over 32 KB')
    text = '\n'.join(ascii_lines(nfo, 80))
    for needed in ('Q U O R V A L E N T I', 'HOW TO START IT', 'Escape', 'CREDITS'):
        check(needed in text, f'{nfo.name}: no "{needed}"')
    ascii_lines(folder / 'FILE_ID.DIZ', 45, 10)
    shot = (folder / 'screenshot.png').read_bytes()
    check(shot[:8] == b'\x89PNG\r\n\x1a\n' and shot[12:16] == b'IHDR', 'screenshot.png: not a PNG')
    width, height = struct.unpack('>II', shot[16:24])
    check((width, height) == (400, 300), f'screenshot.png: {width}x{height}, not 400x300')
    check(len(shot) <= 64 * 1024, f'screenshot.png: {len(shot)} bytes, over 64 KB')


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--licences', type=pathlib.Path)
    parser.add_argument('--sources', type=pathlib.Path)
    parser.add_argument('--runtime', type=pathlib.Path, action='append', default=[])
    parser.add_argument('--party', type=pathlib.Path)
    arguments = parser.parse_args()
    if arguments.licences:
        check_licences(arguments.licences, arguments.sources, arguments.runtime)
    if arguments.party:
        check_party(arguments.party)
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
