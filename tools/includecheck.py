#!/usr/bin/python3
"""Checks every #include of the sources against the layer table of
docs/architecture.md.

    /usr/bin/python3 tools/includecheck.py [--root DIR] [--widgets-dir DIR]
    /usr/bin/python3 tools/includecheck.py --self-test [--root DIR]

The table is the first one in the document whose header names "folder" and
"may include". Each row gives a folder in backticks, the folders its files may
include (in backticks, or "any folder"), and whether it may use Qt Widgets
("yes" or "no"). A file belongs to the deepest folder of the table that holds
it; its own folder it may always include.

A quoted include is looked up as the compiler does: beside the including file
first, then from the source root. A path that names a folder of the table but
is not in the source tree (a header the build generates) counts as that
folder's. A bare name found neither way is an error, except in folders that
may include any folder (the tests find their helpers through the include
directories of their test libraries).

A folder without Qt Widgets includes no header of Qt Widgets (the headers of
--widgets-dir) and does not name Qt Widgets in its CMakeLists.txt.

Prints one line per violation and exits 1 when there is any.

--self-test checks the checker on small trees of its own, and the report
areas of the program's table: each area may include another only where the
table declares it (reports/actionplan/ builds on reports/request/).
"""

import argparse
import glob
import os
import re
import sys
import tempfile

SOURCE_SUFFIXES = ('.h', '.cpp', '.inc')
ANY = '*'

INCLUDE_RE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
BACKTICKS_RE = re.compile(r'`([^`]+)`')


class TableError(Exception):
    pass


def cells(line):
    line = line.strip()
    if not line.startswith('|'):
        return None
    return [c.strip() for c in line.strip('|').split('|')]


def folder_name(text):
    return text.strip().strip('/')


def read_table(doc_path):
    """{folder: (allowed set or ANY, widgets bool)} from the layer table."""
    with open(doc_path, encoding='utf-8') as f:
        lines = f.read().splitlines()
    layers = {}
    columns = None
    for line in lines:
        row = cells(line)
        if columns is None:
            if row and row[0].lower() == 'folder' and any('may include' in c.lower() for c in row):
                columns = [c.lower() for c in row]
            continue
        if row is None:
            break
        if all(set(c) <= set('-: ') for c in row):
            continue  # the line under the header
        record = dict(zip(columns, row))
        names = BACKTICKS_RE.findall(record.get('folder', ''))
        if len(names) != 1:
            raise TableError('a row of the layer table names no single folder: ' + line)
        folder = folder_name(names[0])
        allowed_text = next((v for k, v in record.items() if 'may include' in k), '')
        if 'any folder' in allowed_text.lower():
            allowed = ANY
        else:
            allowed = {folder_name(n) for n in BACKTICKS_RE.findall(allowed_text)}
        widgets_text = next((v for k, v in record.items() if 'widgets' in k), None)
        if widgets_text is None or widgets_text.lower() not in ('yes', 'no'):
            raise TableError('a row of the layer table says neither yes nor no for Qt Widgets: ' + line)
        if folder in layers:
            raise TableError('the layer table names a folder twice: ' + folder)
        layers[folder] = (allowed, widgets_text.lower() == 'yes')
    if not layers:
        raise TableError(doc_path + ' holds no layer table (a table with the columns "folder" and "may include")')
    return layers


def check_table(layers, root):
    problems = []
    for folder, (allowed, _) in sorted(layers.items()):
        if not os.path.isdir(os.path.join(root, folder)):
            problems.append(f'layer table: {folder}/ is no folder')
        if allowed is not ANY:
            for other in sorted(allowed):
                if other not in layers:
                    problems.append(f'layer table: {folder}/ may include {other}/, which is no row of the table')
    # The folders that may not include any folder must form no cycle.
    state = {}

    def visit(folder, path):
        state[folder] = 'open'
        allowed = layers[folder][0]
        for other in sorted(allowed if allowed is not ANY else ()):
            if other not in layers or other == folder:
                continue
            if state.get(other) == 'open':
                problems.append('layer table: a cycle: ' + ' -> '.join(path + [folder, other]))
            elif other not in state:
                visit(other, path + [folder])
        state[folder] = 'done'

    for folder in sorted(layers):
        if folder not in state:
            visit(folder, [])
    return problems


def layer_of(rel_dir, layers):
    """The deepest folder of the table that holds rel_dir, or None."""
    parts = [] if rel_dir in ('', '.') else rel_dir.split('/')
    for n in range(len(parts), 0, -1):
        candidate = '/'.join(parts[:n])
        if candidate in layers:
            return candidate
    return None


def is_build_dir(path):
    return os.path.exists(os.path.join(path, 'CMakeCache.txt'))


def source_files(root):
    for here, dirs, files in os.walk(root):
        dirs[:] = sorted(d for d in dirs
                         if not d.startswith('.') and not is_build_dir(os.path.join(here, d)))
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.join(here, name)


def widget_headers(widgets_dir):
    if not widgets_dir:
        found = sorted(glob.glob('/usr/include/*/qt6/QtWidgets')) + sorted(glob.glob('/usr/include/qt6/QtWidgets'))
        widgets_dir = found[0] if found else None
    if not widgets_dir or not os.path.isdir(widgets_dir):
        raise TableError('no folder of Qt Widgets headers (--widgets-dir)')
    return set(os.listdir(widgets_dir))


def resolve(root, including, text, layers):
    """The folder (relative to root) of an include, or None when it is no file of ours."""
    beside = os.path.normpath(os.path.join(os.path.dirname(including), text))
    if os.path.isfile(beside) and beside.startswith(root + os.sep):
        return os.path.dirname(os.path.relpath(beside, root)).replace(os.sep, '/')
    from_root = os.path.normpath(os.path.join(root, text))
    if os.path.isfile(from_root) and from_root.startswith(root + os.sep):
        return os.path.dirname(os.path.relpath(from_root, root)).replace(os.sep, '/')
    if '/' in text and layer_of(os.path.dirname(os.path.normpath(text)), layers):
        return os.path.dirname(os.path.normpath(text))  # made by the build
    return None


def check_tree(root, layers, widgets):
    root = os.path.abspath(root)
    problems = check_table(layers, root)
    top_folders = {f.split('/')[0] for f in layers}
    for path in source_files(root):
        rel = os.path.relpath(path, root).replace(os.sep, '/')
        own = layer_of(os.path.dirname(rel), layers)
        if own is None:
            problems.append(f'{rel}: its folder is in no row of the layer table')
            continue
        allowed, may_use_widgets = layers[own]
        with open(path, encoding='utf-8', errors='replace') as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE_RE.match(line)
                if not m:
                    continue
                bracket, text = m.groups()
                where = f'{rel}:{number}: #include {bracket}{text}{">" if bracket == "<" else chr(34)}'
                if bracket == '<':
                    if not may_use_widgets:
                        name = text[len('QtWidgets/'):] if text.startswith('QtWidgets/') else text
                        if (text.startswith('QtWidgets/') or '/' not in text) and name in widgets:
                            problems.append(f'{where}: {own}/ uses no Qt Widgets')
                    if text.split('/')[0] not in top_folders:
                        continue
                if text.endswith('.moc') or os.path.basename(text).startswith('moc_'):
                    continue
                target = resolve(root, path, text, layers)
                if target is None:
                    if bracket == '<' or allowed is ANY:
                        continue
                    problems.append(f'{where}: no such file beside it or from the source root')
                    continue
                target_layer = layer_of(target, layers)
                if target_layer is None:
                    problems.append(f'{where}: {target}/ is in no row of the layer table')
                elif target_layer != own and allowed is not ANY and target_layer not in allowed:
                    problems.append(f'{where}: {own}/ may not include {target_layer}/')
    for folder, (_, may_use_widgets) in sorted(layers.items()):
        cmake = os.path.join(root, folder, 'CMakeLists.txt')
        if may_use_widgets or not os.path.isfile(cmake):
            continue
        with open(cmake, encoding='utf-8') as f:
            for number, line in enumerate(f, 1):
                if re.search(r'\bWidgets\b', line.split('#')[0]):
                    problems.append(f'{folder}/CMakeLists.txt:{number}: {folder}/ links no Qt Widgets')
    return problems


def run(root, doc, widgets_dir):
    try:
        layers = read_table(doc)
        widgets = widget_headers(widgets_dir)
    except (OSError, TableError) as e:
        print(e)
        return 1
    problems = check_tree(root, layers, widgets)
    for p in problems:
        print(p)
    if problems:
        print(f'{len(problems)} include(s) against the layer table of {os.path.relpath(doc, root)}')
        return 1
    return 0


SELF_TEST_TABLE = """# Layers

| folder | may include | Qt Widgets |
|---|---|---|
| `low/` | nothing of ours | no |
| `low/sub/` | `low/` | no |
| `high/a/` | `low/`, `low/sub/` | yes |
| `high/b/` | `low/` | yes |
| `high/c/` | `low/`, `high/a/` | yes |
| `tests/` | any folder | yes |
"""

SELF_TEST_CASES = [
    # (name, file, text, violations expected)
    ('own folder', 'high/a/x.cpp', '#include "high/a/y.h"\n', 0),
    ('lower layer', 'high/a/x.cpp', '#include "low/sub/z.h"\n', 0),
    ('sibling', 'high/a/x.cpp', '#include "high/b/w.h"\n', 1),
    ('sibling, relative', 'high/a/x.cpp', '#include "../b/w.h"\n', 1),
    ('sibling, angle brackets', 'high/a/x.cpp', '#include <high/b/w.h>\n', 1),
    ('declared sibling', 'high/c/x.cpp', '#include "high/a/y.h"\n', 0),
    ('declared sibling, the other way', 'high/a/x.cpp', '#include "high/c/v.h"\n', 1),
    ('sibling not declared beside a declared one', 'high/c/x.cpp', '#include "high/b/w.h"\n', 1),
    ('upwards', 'low/sub/z.h', '#include "high/a/y.h"\n', 1),
    ('bare name beside', 'high/a/x.cpp', '#include "y.h"\n', 0),
    ('bare name elsewhere', 'high/a/x.cpp', '#include "w.h"\n', 1),
    ('generated header', 'low/sub/z.h', '#include "low/sub/made.inc"\n', 0),
    ('tests include anything', 'tests/t.cpp', '#include "high/b/w.h"\n#include "helper.h"\n', 0),
    ('widgets below', 'low/v.h', '#include <QWidget>\n#include <QtWidgets/QDialog>\n', 2),
    ('widgets above', 'high/b/w.h', '#include <QWidget>\n', 0),
    ('core below', 'low/v.h', '#include <QString>\n', 0),
    ('folder without row', 'other/o.cpp', '#include "low/v.h"\n', 1),
    ('widgets in CMake', 'low/CMakeLists.txt', 'target_link_libraries(low PUBLIC Qt6::Widgets)\n', 1),
]


def self_test(program_doc=None):
    base = {'high/a/y.h': '', 'high/b/w.h': '', 'high/c/v.h': '', 'low/sub/z.h': '', 'low/v.h': '', 'tests/t.cpp': '',
            'low/CMakeLists.txt': 'target_link_libraries(low PUBLIC Qt6::Core)\n'}
    widgets = {'QWidget', 'QDialog'}
    failures = 0
    for name, file, text, expected in SELF_TEST_CASES:
        with tempfile.TemporaryDirectory() as root:
            files = dict(base)
            files[file] = text
            for rel, content in files.items():
                os.makedirs(os.path.join(root, os.path.dirname(rel)), exist_ok=True)
                with open(os.path.join(root, rel), 'w', encoding='utf-8') as f:
                    f.write(content)
            doc = os.path.join(root, 'layers.md')
            with open(doc, 'w', encoding='utf-8') as f:
                f.write(SELF_TEST_TABLE)
            problems = check_tree(root, read_table(doc), widgets)
            if len(problems) != expected:
                failures += 1
                print(f'FAIL {name}: {len(problems)} violation(s), expected {expected}')
                for p in problems:
                    print('    ' + p)
    for bad, why in [('| folder | may include | Qt Widgets |\n|---|---|---|\n| `a/` | nothing | maybe |\n', 'widgets'),
                     ('| folder | may include | Qt Widgets |\n|---|---|---|\n| `a/` | `b/` | no |\n| `b/` | `a/` | no |\n',
                      'cycle')]:
        with tempfile.TemporaryDirectory() as root:
            os.makedirs(os.path.join(root, 'a'))
            os.makedirs(os.path.join(root, 'b'))
            doc = os.path.join(root, 'layers.md')
            with open(doc, 'w', encoding='utf-8') as f:
                f.write(bad)
            try:
                problems = check_table(read_table(doc), root)
            except TableError as e:
                problems = [str(e)]
            if not problems:
                failures += 1
                print(f'FAIL a table with a bad row ({why}) passed')
    checks = len(SELF_TEST_CASES) + 2
    if program_doc is not None:
        area_checks, area_failures = report_area_test(program_doc)
        checks += area_checks
        failures += area_failures
    print(f'{checks - failures} passed, {failures} failed')
    return 1 if failures else 0


# The report areas of the program's own table: one area may build on another
# only where the table declares it.
REPORT_AREAS_PARENT = 'reports'
REPORT_AREAS_SHARED = ('reports/core', 'reports/common')
DECLARED_AREA_DEPENDENCIES = {('reports/actionplan', 'reports/request')}


def report_area_test(doc):
    """Every include of one report area's header from another, on a tree made
    of the folders of the layer table in doc: only the declared dependencies
    pass. Returns (checks, failures)."""
    layers = read_table(doc)
    areas = sorted(f for f in layers
                   if f.startswith(REPORT_AREAS_PARENT + '/') and f not in REPORT_AREAS_SHARED)
    checks = failures = 0
    if len(areas) < 2:
        print(f'FAIL the layer table of {doc} names fewer than two report areas')
        return 1, 1
    for declared in sorted(DECLARED_AREA_DEPENDENCIES):
        if not all(a in areas for a in declared):
            print(f'FAIL the layer table of {doc} has no report areas {declared[0]}/ and {declared[1]}/')
            return 1, 1
    for own in areas:
        for other in areas:
            if own == other:
                continue
            checks += 1
            with tempfile.TemporaryDirectory() as root:
                for folder in layers:
                    os.makedirs(os.path.join(root, folder), exist_ok=True)
                with open(os.path.join(root, other, 'h.h'), 'w', encoding='utf-8') as f:
                    f.write('')
                with open(os.path.join(root, own, 'x.cpp'), 'w', encoding='utf-8') as f:
                    f.write(f'#include "{other}/h.h"\n')
                problems = check_tree(root, layers, set())
            expected = 0 if (own, other) in DECLARED_AREA_DEPENDENCIES else 1
            if len(problems) != expected:
                failures += 1
                print(f'FAIL {own}/ including {other}/: {len(problems)} violation(s), expected {expected}')
                for p in problems:
                    print('    ' + p)
    return checks, failures


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('--root', default=os.path.dirname(here))
    parser.add_argument('--doc', help='the document with the layer table (default: <root>/docs/architecture.md)')
    parser.add_argument('--widgets-dir', help='the folder of the Qt Widgets headers')
    parser.add_argument('--self-test', action='store_true', help='check the checker on small trees of its own')
    args = parser.parse_args()
    root = os.path.abspath(args.root)
    doc = args.doc or os.path.join(root, 'docs', 'architecture.md')
    if args.self_test:
        return self_test(doc)
    return run(root, doc, args.widgets_dir)


if __name__ == '__main__':
    sys.exit(main())
